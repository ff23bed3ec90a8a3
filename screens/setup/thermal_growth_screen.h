#pragma once
// The thermal growth screen: one thermal growth panel per visit, reached from the side-bar menu
// of the entry screens.
#include <QPointer>

#include "screens/flow/screen.h"
#include "screens/setup/thermal_growth_ui.h"
#include "ui/kit/action_button.h"

class ThermalGrowthScreen : public BasicAlignment::Screen {
public:
    explicit ThermalGrowthScreen(BasicAlignment::ScreenManager* ctx);
    ~ThermalGrowthScreen() override;

    static ThermalGrowthScreen* Instance() { return _instance; }

    // Made on the first call; the entry screens' menu shows it last.
    ActionButton* GetSidebarButton();

    platform::Task<void> EnterState() override;
    void ExitState() override;

    ThermalGrowthUI* Panel() const { return _thermalGrowthUI; }

private:
    static inline ThermalGrowthScreen* _instance = nullptr;
    QPointer<ActionButton> _sidebarButton;
    QPointer<ThermalGrowthUI> _thermalGrowthUI;
};
