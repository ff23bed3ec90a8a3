#include "screens/setup/coupling_screen.h"

#include "alignment/models/measurement_setup.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/setup_stand.h"
#include "screens/setup/num_pad_controller.h"

using BasicAlignment::DimensionsScreen;

CouplingScreen::CouplingScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {
    if (!_instance) _instance = this;
}

CouplingScreen::~CouplingScreen() {
    if (_instance == this) _instance = nullptr;
}

platform::Task<void> CouplingScreen::EnterState() {
    _sidebarButtons = DimensionsScreen::SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    if (life.IsCancellationRequested()) co_return;
    if (auto* pad = NumPadController::Instance()) pad->Show();
    SetupStand::Current().SetActiveCamera(SetupStand::CameraType::Coupling, false);
}

void CouplingScreen::ExitState() {
    auto* ctx = AlignmentCtx();
    auto* next = ctx ? ctx->NextState() : nullptr;
    auto* dimensions = DimensionsScreen::Instance();
    const bool keepPad = next && dimensions && (next == dimensions || next == dimensions->RpmState());
    if (!keepPad) {
        if (auto* pad = NumPadController::Instance()) pad->Hide();
    }
}

void CouplingScreen::HandleCouplingTextValueChanged() {
    if (auto* setup = MeasurementSetup::Instance()) SetupStand::Current().SetCouplingText(setup->FormatCoupling());
    if (auto* ctx = AlignmentCtx()) ctx->SwitchSetupScreen();
}
