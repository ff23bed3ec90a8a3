/*
 * Carries button sets from the screen flow to the side bar, and presses on the bar back to the
 * flow or to the settings controller. Initialize does all the wiring and finds the bar by type
 * under the root; a button set that arrives while there is no bar is dropped. Singletons are
 * looked up when a press or call-back happens, not kept from the time of wiring.
 */
#include "screens/shell/side_bar_controller.h"

#include "core/log.h"
#include "device/units/facade/devices.h"
#include "ui/kit/screen_flow.h"
#include "screens/shell/settings_modal_controller.h"

namespace {
constexpr const char* LOG = "screens.shell.side_bar";
}

SideBarController::SideBarController(platform::ui::UIDocument* ui, SettingsModalController* settingsModalController)
    : ui(ui), settingsModalController(settingsModalController) {}

SideBarController::SideBarController(platform::ui::Element* root, SettingsModalController* settingsModalController)
    : _root(root), settingsModalController(settingsModalController) {}

SideBarController::~SideBarController() {
    // The subscription captures this, so it must end with the controller.
    if (_sideBarChanged) _sideBarChanged();
    if (_instance == this) _instance = nullptr;
}

void SideBarController::Initialize() {
    _instance = this;
    if (ui) _root = ui->RootVisualElement();
    IScreenFlow* flow = IScreenFlow::Instance();
    // Ends the subscription of an earlier Initialize, so that a repeated call does not deliver
    // each button set twice.
    if (_sideBarChanged) _sideBarChanged();
    if (flow) {
        _sideBarChanged = flow->SideBarChanged().Subscribe([this](const SideBar::Buttons& buttons) { ChangeSideBarMenu(buttons); });
    } else {
        Libraries::Log::Warning(LOG, "No screen flow: the side bar keeps its buttons");
    }
    _sideBar = _root ? _root->Q<SideBar>() : nullptr;
    if (!_sideBar) {
        Libraries::Log::Warning(LOG, "No side bar under the UI root");
        return;
    }
    _sideBar->Initialize(
        [] {
            IScreenFlow* current = IScreenFlow::Instance();
            // The flow may be gone by the time of the press; the press then does nothing.
            if (!current) return;
            if (current->IsSetupScreenCurrent()) current->SwitchInitialScreen();
            else current->SwitchSetupScreen();
        },
        [this] {
            if (settingsModalController) settingsModalController->OpenSettings();
        });
    // The way back home when a lost connection is given up.
    if (auto* devices = DeviceUnits::Devices::Instance()) devices->SetGoToHomeScreen([] {
        // Going through Instance instead of capturing this keeps the call-back harmless once the
        // controller is destroyed, since its destructor clears the instance.
        if (auto* controller = SideBarController::Instance()) controller->GoToHomeScreen();
    });
}

void SideBarController::GoToHomeScreen() {
    if (_homeScreen) {
        _homeScreen();
        return;
    }
    if (auto* flow = IScreenFlow::Instance()) flow->SwitchInitialScreen();
}

void SideBarController::ChangeSideBarMenu(const SideBar::Buttons& buttons) {
    if (_sideBar) _sideBar->ChangeMenu(buttons);
}

SideBarController& InstallSideBarController(platform::scene::SceneObject& object, platform::ui::UIDocument* ui,
                                            SettingsModalController* settingsModalController) {
    return object.AddComponent<SideBarController>(ui, settingsModalController);
}
