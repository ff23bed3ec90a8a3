/*
 * Builds five step buttons, marks one as current and enables them from the state of three models.
 * Installed targets are copied into the buttons at construction, so SetStepTargets has to run
 * before a bar is built to affect it. After BindModel a reaction reads the models through
 * ReadModels and hands the values to UpdateSteps; SetInteractiveSteps runs the same path once by
 * hand. The current mark is separate and moves only through SetActiveStep.
 */
#include "screens/shell/align_steps_container.h"

#include "alignment/measure/measurement.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "core/log.h"
#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Element;
using platform::ui::Length;

namespace {
AlignStepsContainer::StepTargets& Targets() {
    static AlignStepsContainer::StepTargets targets;
    return targets;
}

// A step without a target still gets a handler, which logs a warning on a press. The name is kept
// as a bare pointer, so it must outlive the button; the string literals passed by the constructor
// do.
std::function<void()> Bound(const std::function<void()>& target, const char* name) {
    if (target) return target;
    return [name] { Libraries::Log::Warning("screens.shell.steps", std::string("No target installed for the step ") + name); };
}

Element* Corner(const char* cls) {
    auto* corner = new Element();
    corner->AddToClassList(cls);
    corner->SetPickingMode(platform::ui::PickingMode::Ignore);
    return corner;
}
}  // namespace

// Returns the targets installed before, so a caller can put them back.
AlignStepsContainer::StepTargets AlignStepsContainer::SetStepTargets(StepTargets targets) {
    return std::exchange(Targets(), std::move(targets));
}

AlignStepsContainer::AlignStepsContainer() : AlignStepsContainer(AlignmentSteps::SETUP, StyleResource) {}

AlignStepsContainer::AlignStepsContainer(AlignmentSteps activeState, const QString& styleRes) {
    _isInteractive = true;
    if (auto sheet = platform::ui::StyleSheet::Load(styleRes)) AddStyleSheet(sheet);
    AddToClassList(StyleStepsContainer);
    const StepTargets& targets = Targets();
    _setupStep = new AlignStep("buttons/Dimensions", Bound(targets.Setup, "Setup"), false);
    _measureStep = new AlignStep("buttons/Measure", Bound(targets.Measure, "Measure"), true);
    _resultStep = new AlignStep("buttons/Result", Bound(targets.Result, "Result"), true);
    _liveStep = new AlignStep("buttons/LiveAlignment", Bound(targets.Live, "Live"), true);
    _reportStep = new AlignStep("buttons/Report", Bound(targets.Report, "Report"), true);
    for (auto* step : {_setupStep, _measureStep, _resultStep, _liveStep, _reportStep}) HierarchyAdd(step);
    SetActiveStep(activeState);

    _setupStep->Style().SetBorderRadius(0, 0, 0, 20);
    _setupStep->HierarchyAdd(Corner("union-border-top-left"));
    _reportStep->Style().SetBorderRadius(0, 0, 20, 0);
    _reportStep->Style().Set(platform::ui::StyleProp::BorderRightWidth, 0.0f);
    _reportStep->HierarchyAdd(Corner("union-border-top-right"));
}

AlignStepsContainer::~AlignStepsContainer() { UnBindModel(); }

void AlignStepsContainer::SetActiveStep(AlignmentSteps step) {
    AlignStep* target = nullptr;
    switch (step) {
        case AlignmentSteps::SETUP: target = _setupStep; break;
        case AlignmentSteps::MEASURE: target = _measureStep; break;
        case AlignmentSteps::RESULTS: target = _resultStep; break;
        case AlignmentSteps::LIVE: target = _liveStep; break;
        // The soft-foot check has no step of its own: the mark stays where it is.
        case AlignmentSteps::SOFTFOOT: return;
    }
    if (!target) return;
    if (currentActiveStep) currentActiveStep->RemoveFromClassList(StyleActiveStep);
    target->AddToClassList(StyleActiveStep);
    currentActiveStep = target;
}

// Loading or a non-interactive bar disables everything, Setup included. With setup filled, nothing
// loading and no result selected, Setup and Measure are enabled and the other three are not.
void AlignStepsContainer::UpdateSteps(bool setupFilled, bool loading, bool resultSelected) {
    const bool open = !loading && _isInteractive;
    _setupStep->SetEnabled(open);
    _measureStep->SetEnabled(open && setupFilled);
    for (auto* step : {_resultStep, _liveStep, _reportStep}) step->SetEnabled(open && resultSelected);
}

// A model that does not exist leaves its value false, so a missing measurement counts as not
// loading and a missing setup as not filled.
AlignStepsContainer::Triple AlignStepsContainer::ReadModels() {
    Triple triple;
    if (auto* setup = MeasurementSetup::Instance()) triple.SetupFilled = setup->IsFilled();
    if (auto* measurement = Models::Measurement::Instance()) triple.Loading = measurement->IsLoading();
    if (auto* results = ResultsMeasurement::Instance()) triple.ResultSelected = results->SelectedResult().has_value();
    return triple;
}

void AlignStepsContainer::BindModel() {
    auto* results = ResultsMeasurement::Instance();
    if (!results) {
        Libraries::Log::Warning("screens.shell.steps", "The step bar cannot bind without the results model");
        return;
    }
    // Drops a former binding first, so binding twice leaves one reaction. The early return above
    // comes before this and leaves an existing binding in place.
    UnBindModel();
    _unBindModel = platform::Reaction<Triple>(
        results->Lifetime(), [] { return ReadModels(); },
        [this](const Triple& t) { UpdateSteps(t.SetupFilled, t.Loading, t.ResultSelected); });
}

void AlignStepsContainer::UnBindModel() {
    if (!_unBindModel) return;
    auto undo = std::move(_unBindModel);
    // Cleared before the undo runs, so IsBound is already false by then and a repeated call does
    // nothing.
    _unBindModel = nullptr;
    undo();
}

void AlignStepsContainer::SetInteractiveSteps(bool isInteractive) {
    _isInteractive = isInteractive;
    // Untracked keeps these reads from becoming dependencies of a reaction that may be running the
    // caller.
    const Triple t = platform::Untracked([] { return ReadModels(); });
    UpdateSteps(t.SetupFilled, t.Loading, t.ResultSelected);
}

void AlignStepsContainer::RegisterMarkup() { platform::ui::Markup::Register<AlignStepsContainer>("AlignStepsContainer"); }
