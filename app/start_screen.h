#pragma once
// The first screen of the alignment scene until the home screen takes its place: a plain home
// screen in the screen content (software version, unit link, the units' turn-off). Like the home
// screen it installs no repeated unit commands.
#include "platform/core/task.h"
#include "screens/setup/screen.h"
#include "screens/setup/screen_manager.h"

class ActionButton;

class StartScreen : public BasicAlignment::Screen {
public:
    explicit StartScreen(BasicAlignment::ScreenManager* ctx);

    platform::Task<void> EnterState() override;
    void ExitState() override;

    // Entered and not exited since.
    bool IsShown() const { return _shown; }
    platform::ui::Element* ScreenRoot() const { return _screen; }
    ActionButton* TurnOffButton() const { return _turnOff; }

private:
    void Build(platform::ui::Element* parent);

    platform::ui::Element* _screen = nullptr;
    ActionButton* _turnOff = nullptr;
    bool _shown = false;
};
