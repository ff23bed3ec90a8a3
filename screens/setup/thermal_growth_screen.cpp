#include "screens/setup/thermal_growth_screen.h"

#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"

ThermalGrowthScreen::ThermalGrowthScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {}

ThermalGrowthScreen::~ThermalGrowthScreen() {
    delete _thermalGrowthUI.data();
    delete _sidebarButton.data();
}

void ThermalGrowthScreen::SetDimensionsScreen(BasicAlignment::DimensionsScreen* screen) {
    _dimensions.Set(screen);
    if (screen) screen->SetThermalButton(GetSidebarButton());
}

ActionButton* ThermalGrowthScreen::GetSidebarButton() {
    if (!_sidebarButton) {
        _sidebarButton = new ActionButton(
            [this] { SwitchScreen(); },
            QString::fromStdString(Internationalization::I18n::Current().setup.sideBarSetup.ThermalBtn),
            ActionButton::Color::Blue, true, {}, "temperature");
    }
    return _sidebarButton;
}

platform::Task<void> ThermalGrowthScreen::EnterState() {
    _sidebarButtons = _dimensions.SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    if (life.IsCancellationRequested()) co_return;
    _thermalGrowthUI = new ThermalGrowthUI();
    if (auto* ctx = AlignmentCtx(); ctx && ctx->ScreenContentUI()) ctx->ScreenContentUI()->Add(_thermalGrowthUI);
    _thermalGrowthUI->Show();
}

void ThermalGrowthScreen::ExitState() {
    if (!_thermalGrowthUI) return;
    QPointer<ThermalGrowthUI> leaving = _thermalGrowthUI;
    _thermalGrowthUI.clear();
    platform::Forget(platform::Spawn([leaving]() -> platform::Task<void> {
                         co_await leaving->Hide();
                         if (leaving) {
                             leaving->RemoveFromHierarchy();
                             delete leaving.data();
                         }
                     }),
                     "thermal growth hide");
}
