/*
 * Runs the geometry scene's screen changes around the shared screen manager. Awake finds the side
 * bar in the document and wires its Home button to OnHome, which goes back in two stages: first to
 * the setup screen, then out of the mode. Every screen change that reaches OnChangeScreenType is
 * passed on to the step bar.
 */
#include "geometry/screens/geometry_screen_manager.h"

#include "device/units/facade/devices.h"
#include "device/units/facade/mock_devices.h"
#include "geometry/screens/align_steps.h"
#include "geometry/screens/list_measurement.h"

namespace Geometry {

ScreenManager::ScreenManager(platform::ui::UIDocument* uiDocument, float transitionDurationSeconds)
    : Base(uiDocument, false, transitionDurationSeconds) {
    _instance = this;
    _firstScreenEnterOnStart = true;
}

ScreenManager::~ScreenManager() {
    // If a newer manager has already registered itself, destroying this one leaves that
    // registration alone.
    if (_instance == this) _instance = nullptr;
}

std::function<void()>& ScreenManager::LeaveGeometryMode() {
    static std::function<void()> leave;
    return leave;
}

void ScreenManager::Awake() {
    Base::Awake();
    if (!UiDocument() || !UiDocument()->RootVisualElement()) return;
    for (auto* e : UiDocument()->RootVisualElement()->QueryAll<platform::ui::Element>()) {
        // The side bar is found by its interface, and the first match is the one used.
        if (auto* bar = dynamic_cast<Libraries::IScreenSideBar*>(e)) {
            bar->Initialize([this] { OnHome(); },
                            [] { platform::Log::Info(Libraries::screen_manager_detail::LOG_CATEGORY, "Settings pressed"); });
            break;
        }
    }
}

void ScreenManager::OnHome() {
    if (!IsActive(ScreenType::Setup)) {
        SetActive(ScreenType::Setup);
        return;
    }
    if (auto* devices = DeviceUnits::Devices::Instance(); devices && devices->MockDevices()) {
        devices->MockDevices()->EnableRotation();
    }
    // A callback that has been set takes the place of loading the scene; without one, the scene is
    // loaded only if it is registered.
    if (auto& leave = LeaveGeometryMode()) {
        leave();
    } else if (Object().Manager().IsRegistered(ALIGNMENT_SCENE)) {
        Object().Manager().LoadScene(ALIGNMENT_SCENE);
    }
}

std::vector<QPointer<ScreenManager::FlowingScreenUI>> ScreenManager::FlowingScreenUIs() {
    return {QPointer<FlowingScreenUI>(new ListMeasurement())};
}

void ScreenManager::OnChangeScreenType(ScreenType newScreenType) {
    // Looked up at the first change that finds a document and then kept. The QPointer turns null
    // when the bar is deleted, so the next change searches again.
    if (!_alignStepsContainer && UiDocument() && UiDocument()->RootVisualElement()) {
        _alignStepsContainer = UiDocument()->RootVisualElement()->Q<AlignSteps>();
    }
    if (_alignStepsContainer) _alignStepsContainer->SetActiveStep(newScreenType);
}

}  // namespace Geometry
