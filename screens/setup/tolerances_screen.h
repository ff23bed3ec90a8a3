#pragma once
// The screen of the tolerance choice: one tolerances panel per visit over the speed camera.
#include "platform/qt/owned_element.h"
#include "screens/flow/screen.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/tolerances_ui.h"

class TolerancesScreen : public BasicAlignment::Screen {
public:
    explicit TolerancesScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {}

    // The side-bar menu it shares with the other entry screens.
    void SetDimensionsScreen(BasicAlignment::DimensionsScreen* screen) { _dimensions.Set(screen); }

    platform::Task<void> EnterState() override;
    void ExitState() override;

    TolerancesUI* Panel() const { return _tolerancesUI; }

private:
    BasicAlignment::EntryScreensLink _dimensions;
    platform::ui::OwnedElement<TolerancesUI> _tolerancesUI;
};
