/*
 * Opens the shared keypad on the coupling view and, once a value is confirmed, writes it on the
 * stand and returns to setup. The menu and the rule for hiding the keypad are borrowed from the
 * dimensions screen.
 */
#include "screens/setup/coupling_screen.h"

#include "alignment/models/measurement_setup.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/setup_stand.h"
#include "screens/setup/num_pad_controller.h"

CouplingScreen::CouplingScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {}

platform::Task<void> CouplingScreen::EnterState() {
    _sidebarButtons = _dimensions.SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    // Leaving during the wait must not bring the keypad back up.
    if (life.IsCancellationRequested()) co_return;
    if (auto* pad = NumPadController::Instance()) pad->Show();
    SetupStand::Current().SetActiveCamera(SetupStand::CameraType::Coupling, false);
}

void CouplingScreen::ExitState() { _dimensions.LeaveKeypad(this); }

void CouplingScreen::HandleCouplingTextValueChanged() {
    if (auto* setup = MeasurementSetup::Instance()) SetupStand::Current().SetCouplingText(setup->FormatCoupling());
    if (auto* ctx = AlignmentCtx()) ctx->SwitchSetupScreen();
}
