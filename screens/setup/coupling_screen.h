#pragma once
// Takes the coupling diameter with the keypad through the coupling camera, then returns to the
// setup slot.
#include "screens/flow/screen.h"
#include "screens/setup/dimensions_screen.h"

class CouplingScreen : public BasicAlignment::Screen {
public:
    explicit CouplingScreen(BasicAlignment::ScreenManager* ctx);

    // The menu and the keypad it shares with the other entry screens.
    void SetDimensionsScreen(BasicAlignment::DimensionsScreen* screen) { _dimensions.Set(screen); }

    platform::Task<void> EnterState() override;
    void ExitState() override;
    // After the keypad stored the confirmed diameter.
    void HandleCouplingTextValueChanged();

private:
    BasicAlignment::EntryScreensLink _dimensions;
};
