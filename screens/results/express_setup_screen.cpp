#include "screens/results/express_setup_screen.h"

#include "alignment/measure/measurement.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"
#include "screens/setup/screen_manager.h"
#include "screens/setup/stand/measuring_stand_view.h"

ContinueButton::ContinueButton(std::function<void()> onClick)
    : ActionButton(std::move(onClick), QString::fromStdString(Internationalization::I18n::Current().common.ContinueBtn),
                   Color::Green, true, "continue-button", "start-icon-btn", "") {
    // Outside the side bar no container gives it the action button's own sheet.
    if (auto sheet = platform::ui::StyleSheet::Load("ActionButton")) AddStyleSheet(sheet);
    if (auto sheet = platform::ui::StyleSheet::Load("ContinueButton")) AddStyleSheet(sheet);
}

void ContinueButton::Show() {
    QPointer<ContinueButton> self(this);
    Schedule()
        .Execute([self] {
            if (self) self->AddToClassList("continue-button--active");
        })
        ->StartingIn(ShowDelayMs);
}

platform::Task<void> ContinueButton::Hide() {
    RemoveFromClassList("continue-button--active");
    co_await platform::Delay(HideMs);
}

ExpressSetupScreen::ExpressSetupScreen(BasicAlignment::ScreenManager* ctx, References references)
    : Screen(ctx, AlignmentSteps::SETUP), _refs(references) {}

ExpressSetupScreen::~ExpressSetupScreen() {
    if (_continueButton) delete _continueButton.data();
}

platform::Task<void> ExpressSetupScreen::EnterState() {
    if (auto* stand = MeasuringStandView::FindInstance())
        stand->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::ExpressSetup, false);
    if (!_continueButton) {
        BasicAlignment::ScreenManager* manager = AlignmentCtx();
        Screen* measurement = _refs.Measurement;
        _continueButton = new ContinueButton([manager, measurement] {
            if (manager && measurement) platform::Forget(manager->SwitchState(measurement), "express continue");
        });
        if (_refs.ScreenContent) _refs.ScreenContent->HierarchyAdd(_continueButton);
    }
    _continueButton->Show();
    co_await Screen::EnterState();
    if (auto* measurement = Models::Measurement::Instance()) measurement->SetMethod(MeasurementMethodType::MirelSpin);
    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
}

void ExpressSetupScreen::ExitState() {
    if (!_continueButton) return;
    QPointer<ContinueButton> button = _continueButton;
    _continueButton = nullptr;
    platform::Forget(platform::Spawn([button]() -> platform::Task<void> {
                         if (!button) co_return;
                         auto hide = button->Hide();
                         co_await hide;
                         if (button) delete button.data();
                     }),
                     "express continue hide");
}
