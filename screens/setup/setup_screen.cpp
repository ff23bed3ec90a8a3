/*
 * Runs the setup slot: it offers the side-bar buttons that lead to the other screens, shows the
 * base-bound switch when the stand has feet, and prepares camera, labels and device on entry.
 * MakeButtons runs before the side-bar list is filled, and the list before the base entry step.
 * Whatever changes the base bounds ends in UpdateSidebarButtonAvailability, which decides whether
 * soft foot and measuring can be started. On exit the switch and the labels are hidden by tasks
 * that the screen does not wait for.
 */
#include "screens/setup/setup_screen.h"

#include <QPointer>

#include "alignment/models/measurement_setup.h"
#include "core/l10n/i18n.h"
#include "device/link/lcd_config.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/devices_service.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/base_bound_switch.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/setup_stand.h"
#include "screens/stand/turn_around_button.h"
#include "ui/kit/action_button.h"
#include "screens/setup/dimension_field_tabs_controller.h"

namespace BasicAlignment {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

const auto& SideBarTexts() { return Internationalization::I18n::Current().setup.sideBarSetup; }

}  // namespace

// The shared turn-around button, as the view settings see it.
class SetupScreen::TurnAroundSlot : public ViewSettings::ITurnAroundButton {
public:
    explicit TurnAroundSlot(ActionButton* button) : Button(button) {}
    // The view settings hold a plain pointer to this slot, so it is withdrawn here, unless another
    // button has been registered since.
    ~TurnAroundSlot() override {
        auto* view = ViewSettings::Instance();
        if (view && view->TurnAroundButton() == this) view->SetTurnAroundButton(nullptr);
    }
    void SetEnabled(bool enabled) override {
        if (Button) Button->SetEnabled(enabled);
    }
    platform::ui::OwnedElement<ActionButton> Button;
};

// One set of services for the whole program, created on first use; the returned reference lets a
// caller fill it in.
SetupScreen::Services& SetupScreen::AppServices() {
    static Services services;
    return services;
}

SetupScreen::SetupScreen(ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {
    // The first screen created stays the instance; a further one does not replace it.
    if (!_instance) _instance = this;
}

namespace {
// The stand's own turn-around button, when the 3D world installed one.
::TurnAroundButton* InstalledTurnAround() {
    auto* view = ViewSettings::Instance();
    // The cast tells the stand's button from this screen's own TurnAroundSlot, for which it gives
    // null.
    return view ? dynamic_cast<::TurnAroundButton*>(view->TurnAroundButton()) : nullptr;
}
}  // namespace

SetupScreen::~SetupScreen() {
    if (_instance == this) _instance = nullptr;
    // The handler installed by MakeButtons captures this screen and would outlive it on the
    // stand's button.
    if (auto* installed = InstalledTurnAround()) installed->SetOnToggled({});
}

ActionButton* SetupScreen::TurnAroundButton() const {
    if (_turnAround) return _turnAround->Button.Get();
    auto* installed = InstalledTurnAround();
    return installed ? installed->Button() : nullptr;
}

// Runs on each entry but creates just what is missing, so existing buttons are reused. The
// soft-foot button is the exception: it is dropped when the stand has no feet.
void SetupScreen::MakeButtons() {
    auto& stand = SetupStand::Current();
    const auto& texts = SideBarTexts();
    if (stand.FeetAvailable()) {
        if (!_softFootButton) {
            _softFootButton.Reset(new ActionButton(
                [this] {
                    if (_softFootScreen) _softFootScreen->SwitchScreen();
                },
                Text(texts.SoftFootBtn), ActionButton::Color::Blue, true, "soft-foot-btn", "SoftFoot"));
        }
    } else {
        _softFootButton.Reset();
    }
    if (!_dimensionsButton) {
        _dimensionsButton.Reset(new ActionButton(
            [this] {
                auto* ctx = AlignmentCtx();
                // The check comes before the field is chosen, so a click during a transition does
                // not move the active field. The field is then set ahead of the switch, and the
                // dimensions screen opens on it.
                if (!ctx || ctx->IsTransition() || !_dimensionsScreen) return;
                _dimensionsScreen->SetFirstUnFilledField();
                _dimensionsScreen->SwitchScreen();
            },
            Text(texts.DimensionsBtn), ActionButton::Color::Blue, true, {}, "Dimensions"));
    }
    if (!_measureButton) {
        _measureButton.Reset(new ActionButton(
            [this] {
                if (_measurementScreen) _measurementScreen->SwitchScreen();
            },
            Text(texts.MeasureBtn), ActionButton::Color::Blue, true, {}, "Measure"));
    }
    auto* view = ViewSettings::Instance();
    // The stand's button turns the scene; the base-bound switch follows it.
    if (auto* installed = InstalledTurnAround()) {
        installed->SetOnToggled([this](bool turned) {
            if (_baseBoundSwitch) _baseBoundSwitch->TurnAround(turned);
        });
    }
    // The own button is a fallback for when none is registered. On a later entry the slot from the
    // first one is still registered, so no second is made.
    if (view && !view->TurnAroundButton()) {
        auto* button = new ActionButton([this] { OnTurnAroundClicked(); }, Text(texts.TurnAroundBtn),
                                        ActionButton::Color::Blue, true, {}, "TurnAround");
        _turnAround = std::make_unique<TurnAroundSlot>(button);
        view->SetTurnAroundButton(_turnAround.get());
    }
}

void SetupScreen::OnTurnAroundClicked() {
    auto* view = ViewSettings::Instance();
    if (!view) return;
    // The toggle flips the flag before its first wait.
    platform::Forget(view->ToggleTurnAround(), "turn around");
    // Reads the flag after the toggle has started, so the switch gets the new side although the
    // turning itself may still be running.
    if (_baseBoundSwitch) _baseBoundSwitch->TurnAround(view->IsTurnedAround());
}

platform::Task<void> SetupScreen::EnterState() {
    auto& stand = SetupStand::Current();
    auto* setup = MeasurementSetup::Instance();
    MakeButtons();
    auto* view = ViewSettings::Instance();
    if (stand.FeetAvailable() && setup) {
        // A new switch is made on each entry because ExitState gives the old one away. It starts
        // with the stored customization flag and the side the scene is turned to.
        _baseBoundSwitch.Reset(new BaseBoundSwitch(
            setup->BaseBound().CustomizationEnabled, [this](bool value) { ToggleBaseBoundEnabled(value); },
            [this](int foot, bool locked) { UpdateSidebarButtonAvailability(foot, locked); },
            view && view->IsTurnedAround()));
        if (auto* ctx = AlignmentCtx(); ctx && ctx->ScreenContentUI()) ctx->ScreenContentUI()->Add(_baseBoundSwitch);
        _baseBoundSwitch->Show();
    }
    _sidebarButtons.clear();
    // This order is the order of the buttons in the list; the ones that do not exist are left out.
    for (auto* button : {_dimensionsButton.Get(), _softFootButton.Get(), _measureButton.Get(), TurnAroundButton()}) {
        if (button) _sidebarButtons.push_back(button);
    }
    auto life = LifeToken();
    co_await Screen::EnterState();
    // The screen can be left during the wait, so nothing below may run on a cancelled token. The
    // same check follows the LCD command.
    if (life.IsCancellationRequested()) co_return;
    if (auto* tabs = DimensionFieldTabsController::Instance()) tabs->CreateUI();
    UpdateSidebarButtonAvailability();
    // The picture turns the setup camera to the side view and waits for the blend made live below.
    if (auto& image = AppServices().CreateSetupImage) image();
    // The stand is fetched again because the current one may have changed during the wait.
    auto& current = SetupStand::Current();
    current.SetActiveCamera(SetupStand::CameraType::Setup, false);
    current.ShowUI();
    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
    co_await DeviceUnits::DevicesService::RunSetLCDConfigCommand(DeviceLink::LCDConfig{});
    if (life.IsCancellationRequested()) co_return;
    // A distance of 0 counts as not yet measured and triggers the query; any other value, say 250,
    // is kept and the meters are not asked.
    if (auto* model = MeasurementSetup::Instance(); model && model->Dimensions().GetField(DimensionsFields::BetweenUnits) == 0) {
        // The unit operations write the reading into the dimensions; a failure leaves the 0.
        platform::Forget(DeviceUnits::DevicesService::RunGetDistanceCommand(true, false), "distance query");
    }
}

void SetupScreen::ExitState() {
    // Release hands the switch over to the hiding task, so a quick return to this screen can
    // create a new one while the old one is still leaving.
    if (_baseBoundSwitch) platform::Forget(RemoveSwitchAfterHide(_baseBoundSwitch.Release()), "base-bound switch hide");
    auto* ctx = AlignmentCtx();
    auto* next = ctx ? ctx->NextState() : nullptr;
    if (_dimensionsScreen && _dimensionsScreen->KeepsSetupLabels(next)) return;
    // The task holds the token and not the screen, and looks the stand up after the 50 ms, so it
    // uses no member of a screen that may be gone by then.
    platform::Forget(platform::Spawn([life = LifeToken()]() -> platform::Task<void> {
                         co_await platform::Delay(50, life);
                         SetupStand::Current().HideUI();
                     }),
                     "setup labels hide");
}

platform::Task<void> SetupScreen::RemoveSwitchAfterHide(BaseBoundSwitch* baseBoundSwitch) {
    // The hide owns the leaving switch from here on.
    platform::ui::OwnedElement<BaseBoundSwitch> leaving(baseBoundSwitch);
    co_await leaving->Hide();
    // The switch may have been destroyed along with its tree while it was hiding, so it is checked
    // again before removal.
    if (leaving) leaving->RemoveFromHierarchy();
}

void SetupScreen::UpdateState() { SetupStand::Current().RotateByControls(); }

void SetupScreen::ToggleBaseBoundEnabled(bool value) {
    // The stand takes the new setting first; the tabs and the buttons are refreshed after it so
    // that they reflect the change.
    SetupStand::Current().ToggleCustomizationBaseBound(value);
    if (auto* tabs = DimensionFieldTabsController::Instance()) tabs->CreateUI();
    UpdateSidebarButtonAvailability();
}

// Both buttons need a filled setup. With a switch present, customized base bounds must also be
// valid: a filled setup with customization on and invalid bounds disables them, and turning
// customization off enables them again. Without a switch the bounds are not looked at.
void SetupScreen::UpdateSidebarButtonAvailability() {
    auto* setup = MeasurementSetup::Instance();
    bool ready = setup && setup->IsFilled();
    if (ready && _baseBoundSwitch) {
        const auto& baseBound = setup->BaseBound();
        ready = !baseBound.CustomizationEnabled || baseBound.IsValid();
    }
    if (_softFootButton) _softFootButton->SetEnabled(ready);
    if (_measureButton) _measureButton->SetEnabled(ready);
}

// Fits the switch's callback; the foot and its lock state are ignored because the rule is worked
// out afresh from the whole setup.
void SetupScreen::UpdateSidebarButtonAvailability(int, bool) { UpdateSidebarButtonAvailability(); }

}  // namespace BasicAlignment
