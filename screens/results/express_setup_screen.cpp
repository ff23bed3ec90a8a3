/*
 * Lays the Continue and distance buttons over the stand on entry, switches the job to the
 * continuous method, and clears both buttons away on exit. Entry creates a button only when its
 * member is empty. Exit moves each button out of its member into a detached coroutine that plays
 * the hide and then drops it, so a quick return builds new buttons while the old ones are still
 * leaving.
 */
#include "screens/results/express_setup_screen.h"

#include <algorithm>

#include "alignment/measure/measurement.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/results/express_service.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_setup.h"
#include "screens/setup/dimension_field_tabs_controller.h"
#include "screens/setup/dimensions_screen.h"

ContinueButton::ContinueButton(std::function<void()> onClick)
    : ActionButton(std::move(onClick), QString::fromStdString(Internationalization::I18n::Current().common.ContinueBtn),
                   Color::Green, true, "continue-button", "start-icon-btn", "") {
    // Its own placement over the icon button's look, which no side bar lends it here.
    for (const char* name : {"ActionButton", "ContinueButton"})
        if (auto sheet = platform::ui::StyleSheet::Load(name)) AddStyleSheet(sheet);
}

void ContinueButton::Show() {
    // The scheduled call runs ShowDelayMs later, when the button may already be deleted; the
    // guarded pointer is then null and the call does nothing.
    QPointer<ContinueButton> self(this);
    Schedule()
        .Execute([self] {
            if (self) self->AddToClassList("continue-button--active");
        })
        ->StartingIn(ShowDelayMs);
}

// Takes the active class off at once and then only waits for the transition. It does not delete
// the button, so the caller must keep it alive until the task ends.
platform::Task<void> ContinueButton::Hide() {
    RemoveFromClassList("continue-button--active");
    co_await platform::Delay(HideMs);
}

ExpressSetupScreen::ExpressSetupScreen(BasicAlignment::ScreenManager* ctx, References references)
    : Screen(ctx, AlignmentSteps::SETUP), _refs(references) {}

ExpressSetupScreen::~ExpressSetupScreen() = default;

platform::Task<void> ExpressSetupScreen::EnterState() {
    if (auto* stand = MeasuringStandView::FindInstance())
        stand->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::ExpressSetup, false);
    if (auto* stand = MeasuringStandView::FindInstance()) stand->SetupControl().ShowUI();
    // The short job's two fields: the tab row is rebuilt for them.
    if (auto* tabs = DimensionFieldTabsController::Instance()) tabs->CreateUI();
    if (!_continueButton) {
        // The click handler captures these two pointers instead of the screen, because a leaving
        // button outlives its place in the member by HideMs.
        BasicAlignment::ScreenManager* manager = AlignmentCtx();
        Screen* measurement = _refs.Measurement;
        _continueButton.Reset(new ContinueButton([manager, measurement] {
            if (manager && measurement) platform::Forget(manager->SwitchState(measurement), "express continue");
        }));
        if (_refs.ScreenContent) _refs.ScreenContent->HierarchyAdd(_continueButton);
    }
    _continueButton->Show();
    if (!_updateMirelDistanceBtn) {
        _updateMirelDistanceBtn.Reset(new UpdateMirelDistanceBtn(&BasicAlignment::DimensionsScreen::RequestUnitsDistance));
        if (_refs.ScreenContent) _refs.ScreenContent->HierarchyAdd(_updateMirelDistanceBtn);
    }
    _updateMirelDistanceBtn->Show();
    // The buttons are told to show before this wait, so they do not depend on the base entry
    // finishing; the method and the command loop follow it.
    co_await Screen::EnterState();
    if (auto* measurement = Models::Measurement::Instance()) measurement->SetMethod(MeasurementMethodType::MirelSpin);
    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
}

void ExpressSetupScreen::ExitState() {
    // The entry screens of the two distances and the labels keep the 3D labels; everywhere else
    // they would cover the machines.
    BasicAlignment::ScreenManager* manager = AlignmentCtx();
    const auto& entries = ExpressService::EntryScreens();
    Screen* next = manager ? manager->NextState() : nullptr;
    // A null next screen, as when there is no manager, is not in the list either, so the labels
    // are hidden then too.
    if (std::find(entries.begin(), entries.end(), next) == entries.end()) {
        const platform::CancellationToken life = LifeToken();
        platform::Forget(platform::Spawn([life]() -> platform::Task<void> {
                             co_await platform::Delay(HideLabelsDelayMs, life);
                             if (auto* stand = MeasuringStandView::FindInstance()) stand->SetupControl().HideUI();
                         }),
                         "express labels hide");
    }
    // Each hide owns its leaving button from here on.
    if (_updateMirelDistanceBtn) {
        // Release empties the member, which is what makes the next EnterState build a new button.
        platform::Forget(platform::Spawn([distance = QPointer<UpdateMirelDistanceBtn>(
                                              _updateMirelDistanceBtn.Release())]() -> platform::Task<void> {
                             platform::ui::OwnedElement<UpdateMirelDistanceBtn> leaving(distance.data());
                             if (!leaving) co_return;
                             co_await leaving->Hide();
                         }),
                         "express distance hide");
    }
    // Leaves the whole method, so an exit step that does not concern the Continue button has to
    // stand above this line.
    if (!_continueButton) return;
    platform::Forget(platform::Spawn([button = QPointer<ContinueButton>(_continueButton.Release())]() -> platform::Task<void> {
                         platform::ui::OwnedElement<ContinueButton> leaving(button.data());
                         if (!leaving) co_return;
                         co_await leaving->Hide();
                     }),
                     "express continue hide");
}
