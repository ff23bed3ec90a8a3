/*
 * Shows the keypad and the speed camera on entry, and judges the speed once the keypad has written
 * it to the setup. _acceptedRpm links the two: it is taken on entry, replaced by each accepted
 * speed and written back when one is refused.
 */
#include "screens/setup/rpm_screen.h"

#include <QLocale>

#include "alignment/models/measurement_setup.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/entry_refusal.h"
#include "screens/flow/express_flag.h"
#include "screens/setup/setup_stand.h"
#include "screens/setup/num_pad_controller.h"

namespace {

// Uses the system's number format without group separators and at most seven significant digits:
// 1500.5 reads "1500,5" where the comma is the decimal sign.
std::string RpmText(float rpm) {
    QLocale culture;
    culture.setNumberOptions(QLocale::OmitGroupSeparator);
    return culture.toString(static_cast<double>(rpm), 'g', 7).toStdString();
}

}  // namespace

RpmScreen::RpmScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {
    _notice = [this](const std::string& message) { EntryRefusal::Tell(AlignmentCtx(), message); };
}

platform::Task<void> RpmScreen::EnterState() {
    if (auto* setup = MeasurementSetup::Instance()) _acceptedRpm = setup->Rpm();
    _sidebarButtons = _dimensions.SidebarMenu();
    auto life = LifeToken();
    co_await Screen::EnterState();
    // The wait may outlast the screen, so a cancelled token ends the entry before the keypad is
    // shown.
    if (life.IsCancellationRequested()) co_return;
    if (auto* pad = NumPadController::Instance()) pad->Show();
    SetupStand::Current().SetActiveCamera(SetupStand::CameraType::RPM, false);
}

void RpmScreen::ExitState() { _dimensions.LeaveKeypad(this); }

void RpmScreen::HandleRpmTextValueChanged() {
    auto* setup = MeasurementSetup::Instance();
    if (!setup) return;
    // Written as a negation so that a NaN is refused along with 0 and negative speeds.
    if (!(setup->Rpm() > 0.0f)) {
        // No tolerance exists for a standing machine: keep the speed that was in force.
        setup->SetRpm(_acceptedRpm);
        if (_notice) _notice(Internationalization::I18n::Current().setup.RpmNotPositiveMsg);
        return;
    }
    _acceptedRpm = setup->Rpm();
    SetupStand::Current().SetRpmText(RpmText(setup->Rpm()));
    auto* ctx = AlignmentCtx();
    if (!ctx) return;
    // Without a tolerances screen the walk goes back to the setup slot, as in express mode.
    if (ExpressFlag::IsEnabled() || !_tolerancesState) {
        ctx->SwitchSetupScreen();
    } else {
        _tolerancesState->SwitchScreen();
    }
}
