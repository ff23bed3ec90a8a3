#pragma once
// The alignment scene's screen state machine as the shell's controllers (side bar, step bar,
// settings) and the start-up see it. The state machine itself lives above the kit and implements
// this; the app installs it as the instance.
#include <vector>

#include "platform/core/event.h"

class ActionButton;

enum class AlignmentSteps { SETUP = 0, SOFTFOOT = 1, MEASURE = 2, RESULTS = 3, LIVE = 4 };

class IScreenFlow {
public:
    virtual ~IScreenFlow() = default;

    // Raised with the entered screen's side-bar buttons, or with the pinned set.
    virtual platform::Event<const std::vector<ActionButton*>&>& SideBarChanged() = 0;
    // Raised with the entered screen's alignment step, right after SideBarChanged.
    virtual platform::Event<AlignmentSteps>& CurrentStepNotifier() = 0;
    // True while the current screen is the one in the setup slot.
    virtual bool IsSetupScreenCurrent() const = 0;
    // Not awaited; ignored while a switch runs unless a side-bar set is pinned.
    virtual void SwitchInitialScreen() = 0;
    virtual void SwitchSetupScreen() = 0;

    static IScreenFlow* Instance() { return _instance; }
    static void SetInstance(IScreenFlow* flow) { _instance = flow; }

private:
    static inline IScreenFlow* _instance = nullptr;
};

// The screen state machine as the start-up sees it.
class IAlignmentStateMachine {
public:
    virtual ~IAlignmentStateMachine() = default;
    // Makes the first screen current, awaits its entry, then runs the unit command loop for the
    // life of the scene. Not awaited.
    virtual void EnterInitialState() = 0;
};
