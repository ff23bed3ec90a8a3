#pragma once
// What the setup slot holds until the setup screen exists: the 3D stand with the side bar (its
// Home button goes back to the home screen) and a line saying which job started.
#include "platform/core/task.h"
#include "platform/qt/text_element.h"
#include "screens/setup/screen.h"
#include "screens/setup/screen_manager.h"

class SetupSlotScreen : public BasicAlignment::Screen {
public:
    explicit SetupSlotScreen(BasicAlignment::ScreenManager* ctx);

    platform::Task<void> EnterState() override;
    void ExitState() override;

    // Entered and not exited since.
    bool IsShown() const { return _shown; }
    platform::ui::Element* ScreenRoot() const { return _screen; }
    platform::ui::Label* JobLine() const { return _job; }

private:
    void Build(platform::ui::Element* parent);

    platform::ui::Element* _screen = nullptr;
    platform::ui::Label* _job = nullptr;
    bool _shown = false;
};
