#pragma once
// The thermal growth screen: one thermal growth panel per visit, reached from the side-bar menu
// of the entry screens.
#include "platform/qt/owned_element.h"
#include "screens/flow/screen.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/thermal_growth_ui.h"
#include "ui/kit/action_button.h"

class ThermalGrowthScreen : public BasicAlignment::Screen {
public:
    explicit ThermalGrowthScreen(BasicAlignment::ScreenManager* ctx);

    // Made on the first call; the entry screens' menu shows it last.
    ActionButton* GetSidebarButton();
    // Registers this screen's button in the dimensions screen's menu, and shows that menu.
    void SetDimensionsScreen(BasicAlignment::DimensionsScreen* screen);

    platform::Task<void> EnterState() override;
    void ExitState() override;

    ThermalGrowthUI* Panel() const { return _thermalGrowthUI; }

private:
    BasicAlignment::EntryScreensLink _dimensions;
    platform::ui::OwnedElement<ActionButton> _sidebarButton;
    platform::ui::OwnedElement<ThermalGrowthUI> _thermalGrowthUI;
};
