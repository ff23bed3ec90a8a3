#pragma once
// A screen flow that records the switches asked of it and lets a test publish screen entries.
#include <vector>

#include "ui/kit/screen_flow.h"

namespace ui_test {

class FakeScreenFlow : public IScreenFlow {
public:
    enum class Switch { Initial, Setup };

    FakeScreenFlow() : _previous(IScreenFlow::Instance()) { IScreenFlow::SetInstance(this); }
    ~FakeScreenFlow() override { IScreenFlow::SetInstance(_previous); }

    platform::Event<const std::vector<ActionButton*>&>& SideBarChanged() override { return _sideBarChanged; }
    platform::Event<AlignmentSteps>& CurrentStepNotifier() override { return _step; }
    bool IsSetupScreenCurrent() const override { return SetupCurrent; }
    void SwitchInitialScreen() override { Switches.push_back(Switch::Initial); }
    void SwitchSetupScreen() override { Switches.push_back(Switch::Setup); }

    // A screen entry: its buttons, then its step.
    void Enter(const std::vector<ActionButton*>& buttons, AlignmentSteps step) {
        _sideBarChanged.Invoke(buttons);
        _step.Invoke(step);
    }

    bool SetupCurrent = false;
    std::vector<Switch> Switches;

private:
    IScreenFlow* _previous;
    platform::Event<const std::vector<ActionButton*>&> _sideBarChanged;
    platform::Event<AlignmentSteps> _step;
};

}  // namespace ui_test
