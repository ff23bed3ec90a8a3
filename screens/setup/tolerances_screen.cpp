/*
 * Gives each visit its own tolerances panel and lets that panel outlive the visit while it moves
 * out. Entering creates the panel, adds it to the content area and shows it, then switches the
 * camera one frame later.
 */
#include "screens/setup/tolerances_screen.h"

#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/setup_stand.h"

platform::Task<void> TolerancesScreen::EnterState() {
    _sidebarButtons = _dimensions.SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    // The visit may end while the base class is entering; no panel is created then.
    if (life.IsCancellationRequested()) co_return;
    _tolerancesUI.Reset(new TolerancesUI());
    if (auto* ctx = AlignmentCtx(); ctx && ctx->ScreenContentUI()) ctx->ScreenContentUI()->Add(_tolerancesUI);
    _tolerancesUI->Show();
    co_await platform::NextFrame(life);
    SetupStand::Current().SetActiveCamera(SetupStand::CameraType::RPM, false);
}

void TolerancesScreen::ExitState() {
    if (!_tolerancesUI) return;
    // Releasing empties the member at once, so a new visit can create its panel while the old one
    // is still leaving.
    platform::Forget(platform::Spawn([panel = QPointer<TolerancesUI>(_tolerancesUI.Release())]() -> platform::Task<void> {
                         // The hide owns the leaving panel from here on.
                         platform::ui::OwnedElement<TolerancesUI> leaving(panel.data());
                         co_await leaving->Hide(true);
                         // Checked again, since the tree may have deleted the panel during the
                         // wait.
                         if (leaving) leaving->RemoveFromHierarchy();
                     }),
                     "tolerances panel hide");
}
