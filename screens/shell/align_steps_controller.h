/*
 * Declares a controller that gets its root either from a UI document, read on Initialize, or
 * directly as an element. Root and bar are held through weak pointers, because the element tree
 * may delete them first; the lookups and calls test them for null.
 */
#pragma once
// Marks the step of every entered screen on the step bar and starts the step bar's enabling rules.
#include <QPointer>

#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/ui_document.h"
#include "screens/shell/align_steps_container.h"
#include "ui/kit/ui_controller.h"

class AlignStepsController : public UIController {
public:
    static constexpr int BIND_DELAY_MS = 100;
    // With 100 ms before each look, 30 looks give the bar about 3 seconds to appear.
    static constexpr int BIND_ATTEMPTS = 30;

    explicit AlignStepsController(platform::ui::UIDocument* ui);
    explicit AlignStepsController(platform::ui::Element* root);
    ~AlignStepsController() override;

    static AlignStepsController* Instance() { return _instance; }

    void Initialize() override;
    void ChangeActiveStep(AlignmentSteps step);
    void SetInteractiveSteps(bool isInteractive);

    AlignStepsContainer* StepsContainer() const { return _stepsContainer; }

private:
    platform::Task<void> BindLater();

    static inline AlignStepsController* _instance = nullptr;
    platform::ui::UIDocument* _ui = nullptr;
    QPointer<platform::ui::Element> _root;
    QPointer<AlignStepsContainer> _stepsContainer;
    platform::Unsubscribe _stepSubscription;
    // Shared with the polling task, which may outlive the controller.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

AlignStepsController& InstallAlignStepsController(platform::scene::SceneObject& object, platform::ui::UIDocument* ui);
