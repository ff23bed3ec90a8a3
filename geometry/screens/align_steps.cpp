/*
 * Builds the four steps, marks the active one and switches them on or off from the state of the
 * models. GetStateSteps gathers four flags from the setup, measurement and result models, and
 * UpdateSteps turns them into enabled or disabled buttons. BindModel joins the two with a reaction
 * that lasts until UnBindModel or the destructor ends it. A press only asks the screen manager for
 * a screen through SwitchTo; the mark moves when SetActiveStep is called.
 */
#include "geometry/screens/align_steps.h"

#include <stdexcept>

#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "platform/qt/resources.h"

namespace Geometry {

AlignStep::AlignStep(const QString& iconName, std::function<void()> onClick, bool disabled) : Button(std::move(onClick)) {
    AddToClassList(StyleStep);
    _icon = new platform::ui::Image();
    _icon->AddToClassList(StyleStepIcon);
    // The icon lies over the button and must let presses through to it.
    _icon->SetPickingMode(platform::ui::PickingMode::Ignore);
    _icon->SetTexture(platform::ui::Resources::LoadTexture(iconName));
    Add(_icon);
    SetStepEnabled(!disabled);
}

void AlignStep::SetStepEnabled(bool enabled) {
    SetEnabled(enabled);
    EnableInClassList(StyleStepDisabled, !enabled);
}

AlignSteps::AlignSteps(ScreenType activeStep) {
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet(StyleResource)) AddStyleSheet(sheet);
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet(OwnStyleResource)) AddStyleSheet(sheet);
    AddToClassList(StyleStepsContainer);
    // Only Setup starts enabled; the others wait for the first UpdateSteps, which BindModel or
    // SetInteractiveSteps brings.
    _setupStep = new AlignStep("buttons/Dimensions", [] { SwitchTo(ScreenType::Setup); }, false);
    _measureStep = new AlignStep("buttons/measure-geometry", [] { SwitchTo(ScreenType::Measurement); }, true);
    _resultStep = new AlignStep("buttons/result-geometry", [] { SwitchTo(ScreenType::Result); }, true);
    _reportStep = new AlignStep("buttons/Report", [] { SwitchTo(ScreenType::Report); }, true);
    auto* left = new platform::ui::Element();
    left->AddToClassList("union-border-top-left");
    left->SetPickingMode(platform::ui::PickingMode::Ignore);
    _setupStep->Add(left);
    auto* right = new platform::ui::Element();
    right->AddToClassList("union-border-top-right");
    right->SetPickingMode(platform::ui::PickingMode::Ignore);
    _reportStep->Add(right);
    _setupStep->Style().SetBorderRadius(0, 0, 0, 20);
    _reportStep->Style().SetBorderRadius(0, 0, 20, 0);
    _reportStep->Style().Set(platform::ui::StyleProp::BorderRightWidth, 0.0f);
    for (auto* step : {_setupStep, _measureStep, _resultStep, _reportStep}) Add(step);
    SetActiveStep(activeStep);
    _hasReportScreen = HasScreen(ScreenType::Report);
}

AlignSteps::~AlignSteps() { UnBindModel(); }

void AlignSteps::SetActiveStep(ScreenType type) {
    AlignStep* step = nullptr;
    switch (type) {
        case ScreenType::Setup:
        // Entering the spacings is part of the setup, so both screens share one step.
        case ScreenType::Dimensions: step = _setupStep; break;
        case ScreenType::Measurement: step = _measureStep; break;
        case ScreenType::Result: step = _resultStep; break;
        case ScreenType::Report: step = _reportStep; break;
    }
    // Thrown before the mark is touched, so after a bad value the old step stays marked.
    if (!step) throw std::invalid_argument(std::to_string(static_cast<int>(type)) + " is not implemented in AlignStepsContainer");
    if (currentActiveStep) currentActiveStep->RemoveFromClassList(StyleActiveStep);
    step->AddToClassList(StyleActiveStep);
    currentActiveStep = step;
}

bool AlignSteps::HasScreen(ScreenType type) {
    auto* manager = ScreenManager::Instance();
    if (!manager) return false;
    for (auto* child : manager->Object().Children()) {
        auto* screen = child->GetComponent<ScreenManager::Screen>();
        if (screen && screen->ScreenType() == type) return true;
    }
    return false;
}

void AlignSteps::SwitchTo(ScreenType type) {
    // A screen the scene does not have is ignored. HasScreen is false without a manager, so
    // Instance() is not null here.
    if (HasScreen(type)) ScreenManager::Instance()->SetActive(type);
}

AlignSteps::State AlignSteps::GetStateSteps() {
    auto* setup = SetupModel::Instance();
    auto* measurement = MeasurementModel::Instance();
    auto* result = ResultModel::Instance();
    // The order must match the names unpacked in UpdateSteps. A model that is not there counts as
    // false, which keeps its step disabled.
    return {setup && setup->IsDimensionsFilled(), measurement && measurement->MeasuringProgress() > 0,
            measurement && measurement->IsResultAvailable(), result && result->Result() != nullptr};
}

void AlignSteps::BindModel() {
    if (_unBindModel) return;
    // Asked again here because the screens may have been added since the constructor ran.
    _hasReportScreen = HasScreen(ScreenType::Report);
    if (auto* result = ResultModel::Instance()) {
        // The reaction is tied to the result model's lifetime. Without that model nothing is
        // bound, so a later BindModel tries again.
        _unBindModel = platform::Reaction<State>(
            result->Lifetime(), [] { return GetStateSteps(); }, [this](const State& s) { UpdateSteps(s); }, true);
    }
    UpdateSteps(GetStateSteps());
}

void AlignSteps::UnBindModel() {
    if (!_unBindModel) return;
    // Moved out and cleared before the call, so a nested UnBindModel returns at once and the undo
    // runs once.
    auto undo = std::move(_unBindModel);
    _unBindModel = nullptr;
    undo();
}

void AlignSteps::UpdateSteps(const State& state) {
    const auto [dimensionsFilled, measuring, resultAvailable, resultPresent] = state;
    // Locking wins over the other flags: with the spacings filled and a point being measured, all
    // four steps are off, Setup included.
    const bool locked = measuring || !_isInteractive;
    _setupStep->SetStepEnabled(!locked);
    _measureStep->SetStepEnabled(dimensionsFilled && !locked);
    _resultStep->SetStepEnabled(resultAvailable && !locked);
    _reportStep->SetStepEnabled(resultPresent && !locked && _hasReportScreen);
}

void AlignSteps::SetInteractiveSteps(bool isInteractive) {
    _isInteractive = isInteractive;
    // The interactive flag is not part of State, so the reaction would not notice its change and
    // the steps are updated by hand.
    UpdateSteps(GetStateSteps());
}

}  // namespace Geometry
