#include "screens/setup/tolerances_screen.h"

#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/setup_stand.h"

TolerancesScreen::~TolerancesScreen() { delete _tolerancesUI.data(); }

platform::Task<void> TolerancesScreen::EnterState() {
    _sidebarButtons = _dimensions.SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    if (life.IsCancellationRequested()) co_return;
    _tolerancesUI = new TolerancesUI();
    if (auto* ctx = AlignmentCtx(); ctx && ctx->ScreenContentUI()) ctx->ScreenContentUI()->Add(_tolerancesUI);
    _tolerancesUI->Show();
    co_await platform::NextFrame(life);
    SetupStand::Current().SetActiveCamera(SetupStand::CameraType::RPM, false);
}

void TolerancesScreen::ExitState() {
    if (!_tolerancesUI) return;
    QPointer<TolerancesUI> leaving = _tolerancesUI;
    _tolerancesUI.clear();
    platform::Forget(platform::Spawn([leaving]() -> platform::Task<void> {
                         co_await leaving->Hide(true);
                         if (leaving) {
                             leaving->RemoveFromHierarchy();
                             delete leaving.data();
                         }
                     }),
                     "tolerances panel hide");
}
