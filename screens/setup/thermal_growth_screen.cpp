/*
 * Gives each visit a fresh thermal growth panel and takes it down on exit. EnterState creates the
 * panel, adds it to the screen content and shows it; ExitState hands it to a separate task that
 * hides and removes it. The sidebar button is kept between visits.
 */
#include "screens/setup/thermal_growth_screen.h"

#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"

ThermalGrowthScreen::ThermalGrowthScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {}

void ThermalGrowthScreen::SetDimensionsScreen(BasicAlignment::DimensionsScreen* screen) {
    _dimensions.Set(screen);
    if (screen) screen->SetThermalButton(GetSidebarButton());
}

ActionButton* ThermalGrowthScreen::GetSidebarButton() {
    if (!_sidebarButton) {
        _sidebarButton.Reset(new ActionButton(
            [this] { SwitchScreen(); },
            QString::fromStdString(Internationalization::I18n::Current().setup.sideBarSetup.ThermalBtn),
            ActionButton::Color::Blue, true, {}, "temperature"));
    }
    return _sidebarButton;
}

platform::Task<void> ThermalGrowthScreen::EnterState() {
    _sidebarButtons = _dimensions.SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    // If the visit is cancelled during the base entry, no panel is made; ExitState would already
    // have run and could not remove it.
    if (life.IsCancellationRequested()) co_return;
    _thermalGrowthUI.Reset(new ThermalGrowthUI());
    if (auto* ctx = AlignmentCtx(); ctx && ctx->ScreenContentUI()) ctx->ScreenContentUI()->Add(_thermalGrowthUI);
    _thermalGrowthUI->Show();
}

void ThermalGrowthScreen::ExitState() {
    if (!_thermalGrowthUI) return;
    // Release empties the member at once, so a new visit can make its own panel while the old one
    // is still hiding.
    platform::Forget(platform::Spawn([panel = QPointer<ThermalGrowthUI>(_thermalGrowthUI.Release())]() -> platform::Task<void> {
                         // The hide owns the leaving panel from here on.
                         platform::ui::OwnedElement<ThermalGrowthUI> leaving(panel.data());
                         co_await leaving->Hide();
                         // The panel may have been destroyed during the wait.
                         if (leaving) leaving->RemoveFromHierarchy();
                     }),
                     "thermal growth hide");
}
