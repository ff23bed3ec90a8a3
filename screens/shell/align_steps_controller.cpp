/*
 * Connects the screen flow to the step bar: each step the flow announces is marked on the bar, and
 * the bar's model binding is started once the bar can be found. Initialize subscribes first and
 * then starts a polling task that looks the bar up by type under the root. ChangeActiveStep does
 * the same lookup itself, so a step announced before the polling succeeds can still be marked.
 */
#include "screens/shell/align_steps_controller.h"

#include "core/log.h"
#include "platform/core/awaitables.h"

AlignStepsController::AlignStepsController(platform::ui::UIDocument* ui) : _ui(ui) {}

AlignStepsController::AlignStepsController(platform::ui::Element* root) : _root(root) {}

AlignStepsController::~AlignStepsController() {
    *_alive = false;
    if (_stepSubscription) _stepSubscription();
    if (_stepsContainer) _stepsContainer->UnBindModel();
    // A newer controller that has already taken over the instance stays registered.
    if (_instance == this) _instance = nullptr;
}

void AlignStepsController::Initialize() {
    _instance = this;
    if (_ui) _root = _ui->RootVisualElement();
    // A repeated Initialize drops the earlier subscription, so one step is not handled twice.
    if (_stepSubscription) _stepSubscription();
    if (auto* flow = IScreenFlow::Instance()) {
        _stepSubscription = flow->CurrentStepNotifier().Subscribe([this](AlignmentSteps step) { ChangeActiveStep(step); });
    } else {
        Libraries::Log::Warning("screens.shell.steps", "No screen flow: the step bar marks no step");
    }
    platform::Forget(BindLater(), "AlignStepsController binding");
}

platform::Task<void> AlignStepsController::BindLater() {
    auto alive = _alive;
    // The top bar builds its step bar a frame after the unit model exists, which may be later
    // than the first delay when start-up is slow: look again a few times before giving up.
    for (int attempt = 0; attempt < BIND_ATTEMPTS; ++attempt) {
        co_await platform::Delay(BIND_DELAY_MS);
        if (!*alive) co_return;
        _stepsContainer = _root ? _root->Q<AlignStepsContainer>() : nullptr;
        if (_stepsContainer) break;
    }
    if (_stepsContainer) _stepsContainer->BindModel();
    else Libraries::Log::Warning("screens.shell.steps", "No step bar under the UI root");
}

void AlignStepsController::ChangeActiveStep(AlignmentSteps step) {
    if (!_stepsContainer && _root) _stepsContainer = _root->Q<AlignStepsContainer>();
    if (!_stepsContainer) return;
    _stepsContainer->SetActiveStep(step);
}

void AlignStepsController::SetInteractiveSteps(bool isInteractive) {
    if (_stepsContainer) _stepsContainer->SetInteractiveSteps(isInteractive);
}

AlignStepsController& InstallAlignStepsController(platform::scene::SceneObject& object, platform::ui::UIDocument* ui) {
    return object.AddComponent<AlignStepsController>(ui);
}
