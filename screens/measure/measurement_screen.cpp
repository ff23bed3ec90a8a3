#include "screens/measure/measurement_screen.h"

#include "alignment/measure/measurement.h"
#include "alignment/models/results_measurement.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/awaitables.h"
#include "screens/setup/screen_manager.h"
#include "screens/setup/stand/heads_view.h"
#include "screens/setup/stand/measuring_stand_view.h"
#include "screens/setup/stand/stand_setup.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/side_bar.h"
#include "ui/visuals/measuring_information_view.h"

using platform::ui::Display;

namespace BasicAlignment {

MeasurementScreen* MeasurementScreen::_instance = nullptr;

namespace {
QString ToQ(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

MeasurementScreen::MeasurementScreen(ScreenManager* ctx, AlignmentSteps step) : Screen(ctx, step) {}

MeasurementScreen::~MeasurementScreen() {
    *_alive = false;
    CancelVisualTransition();
    for (auto& dispose : _unBinds) dispose();
    _unBinds.clear();
    if (_instance == this) _instance = nullptr;
    for (auto& button : _ownedButtons) {
        if (!button) continue;
        if (button->Parent()) button->RemoveFromHierarchy();
        delete button.data();
    }
    if (_resultsTable && !_resultsTable->Parent()) delete _resultsTable.data();
    if (_measurementUIScreen && !_measurementUIScreen->Parent()) delete _measurementUIScreen.data();
}

MeasurementScreen* MeasurementScreen::Instance() { return _instance; }

void MeasurementScreen::Awake() {
    _instance = this;
    _measuringInformationView = MeasuringInformationView::Instance();
    if (auto* ctx = AlignmentCtx()) _screenContent = ctx->ScreenContentUI();
    EnsureMeasurementUI();
}

void MeasurementScreen::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void MeasurementScreen::EnsureMeasurementUI() {
    if (!_measurementUIScreen) _measurementUIScreen = new MeasurementUI();
    if (!_measurementUIScreen->Parent() && _screenContent) {
        _measurementUIScreen->Style().SetDisplay(Display::None);
        _screenContent->Add(_measurementUIScreen);
    }
}

void MeasurementScreen::ReleaseOldButtons() {
    std::vector<QPointer<ActionButton>> kept;
    for (auto& button : _ownedButtons) {
        if (!button) continue;
        // Still in the side bar (a pinned set or a switch under way): the bar lets it go later.
        if (button->Parent()) kept.push_back(button);
        else delete button.data();
    }
    _ownedButtons = std::move(kept);
}

platform::Task<void> MeasurementScreen::EnterState() {
    auto alive = _alive;
    _measuringInformationView = MeasuringInformationView::Instance();
    ReleaseOldButtons();
    const auto& texts = Internationalization::I18n::Current();
    using Color = ActionButton::Color;
    _backButton = new ActionButton([this] { HandleBackButtonClick(); }, ToQ(texts.common.sideBarCommon.BackBtn), Color::Blue, true,
                                   {}, "Back");
    _resultsButton = new ActionButton([this] { OpenResultsScreen(); }, ToQ(texts.measurement.sideBarMeasurement.ResultBtn),
                                      Color::Blue, false, {}, "Result");
    _tablesButton = new ActionButton([this] { ToggleResultsTable(); }, ToQ(texts.measurement.sideBarMeasurement.TableBtn),
                                     Color::Blue, false, {}, "Tables");
    auto* results = ResultsMeasurement::Instance();
    _tableButton = new Badget<ActionButton>(
        _tablesButton.data(), [](ActionButton* b) { return b->ChildAt(0) ? b->ChildAt(0) : b; },
        results ? results->NumberOfAllResults() : 0);
    _ownedButtons.insert(_ownedButtons.end(), {_backButton, _resultsButton, _tablesButton});
    _sidebarButtons = {_backButton, _resultsButton, _tablesButton};

    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
    SetStateCommands(Commands{std::make_shared<DeviceUnits::DevicesService::MeasureCommand>(MEASURE_QUERY_PERIOD_MS, false)},
                     true);
    co_await Screen::EnterState();
    if (!*alive) co_return;

    if (auto* stand = MeasuringStandView::Instance()) {
        // The setup labels and their dimension lines would cover the units being turned.
        stand->SetupControl().HideUI();
        stand->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::Measurement, false);
    }
    _isNavigatingAway = false;
    _isResultsTableRequested = false;
    platform::Forget(ShowMeasurementUI(RestartVisualTransition()), "MeasurementScreen.ShowMeasurementUI");

    auto life = LifeToken();
    for (int i = 0; i < SETTLE_FRAMES; ++i) co_await platform::NextFrame(life);
    if (!*alive || _isNavigatingAway) co_return;
    if (auto* measurement = Models::Measurement::Instance()) measurement->Reset();
    AnimateSceneOnEnter();
    for (int i = 0; i < SETTLE_FRAMES; ++i) co_await platform::NextFrame(life);
    if (!*alive || _isNavigatingAway) co_return;
    BindModels();
}

void MeasurementScreen::BindModels() {
    auto* measurement = Models::Measurement::Instance();
    auto* results = ResultsMeasurement::Instance();
    if (auto* heads = HeadsView::Instance()) {
        heads->BindRotationHeadsToDevices();
        _unBinds.push_back([] {
            if (auto* h = HeadsView::Instance()) h->UnBindRotationHeadsToDevices();
        });
    }
    // The overlay follows the method, the completed steps and the heads itself while bound.
    if (auto* view = MeasuringInformationView::Instance()) {
        view->BindModels();
        _unBinds.push_back([] {
            if (auto* v = MeasuringInformationView::Instance()) v->Unbind();
        });
    }
    if (!results || !measurement) return;
    _sideBarRuns = 0;
    _unBinds.push_back(platform::Autorun(results->Lifetime(), [this, results, measurement] {
        const int count = results->NumberOfAllResults();
        const bool loading = measurement->IsLoading();
        const bool hasSelected = results->SelectedResult().has_value();
        if (_sideBarRuns++ > 0) {
            if (auto* home = SideBar::HomeButton()) home->SetEnabled(!loading);
        }
        if (_backButton) _backButton->SetEnabled(!loading);
        if (_resultsButton) _resultsButton->SetEnabled(!loading && hasSelected);
        if (_tablesButton) _tablesButton->SetEnabled(count > 0 && !loading);
        if (_tableButton && _tablesButton) _tableButton->SetNumber(count);
    }));
}

void MeasurementScreen::ExitState() {
    AnimateSceneOnExit();
    auto binds = std::move(_unBinds);
    _unBinds.clear();
    for (auto& dispose : binds) dispose();
    if (auto* home = SideBar::HomeButton()) home->SetEnabled(true);
    _isNavigatingAway = true;
    _isResultsTableRequested = false;
    auto token = RestartVisualTransition();
    platform::Forget(HideResultsTable(token, false), "MeasurementScreen.HideResultsTable");
    platform::Forget(HideMeasurementUI(token), "MeasurementScreen.HideMeasurementUI");
}

void MeasurementScreen::AnimateSceneOnEnter() {
    if (auto* stand = MeasuringStandView::Instance()) stand->SetTransparentMotor(true);
    if (auto* view = MeasuringInformationView::Instance()) view->Show();
}

void MeasurementScreen::AnimateSceneOnExit() {
    if (auto* stand = MeasuringStandView::Instance()) stand->SetTransparentMotor(false);
    if (auto* view = MeasuringInformationView::Instance()) view->Hide();
    if (auto* heads = HeadsView::Instance()) heads->HidePointerHeads();
}

void MeasurementScreen::NavigateTo(Screen* next) {
    auto* ctx = AlignmentCtx();
    if (_isNavigatingAway || !ctx || ctx->IsTransition() || !next) return;
    _isNavigatingAway = true;
    _isResultsTableRequested = false;
    platform::Forget(ctx->SwitchState(next), "MeasurementScreen.NavigateTo");
}

void MeasurementScreen::HandleBackButtonClick() {
    if (_isResultsTableRequested) {
        _isResultsTableRequested = false;
        platform::Forget(HideResultsTable(RestartVisualTransition(), true), "MeasurementScreen.HideResultsTable");
        return;
    }
    NavigateTo(_alignmentSetupState.Get());
}

void MeasurementScreen::OpenResultsScreen() { NavigateTo(_resultsScreen.Get()); }

void MeasurementScreen::ToggleResultsTable() {
    auto* ctx = AlignmentCtx();
    if (_isNavigatingAway || (ctx && ctx->IsTransition())) return;
    _isResultsTableRequested = !_isResultsTableRequested;
    auto token = RestartVisualTransition();
    if (_isResultsTableRequested) platform::Forget(ShowResultsTable(token), "MeasurementScreen.ShowResultsTable");
    else platform::Forget(HideResultsTable(token, true), "MeasurementScreen.HideResultsTable");
}

void MeasurementScreen::SwitchScreenWithControl() {
    if (auto* results = ResultsMeasurement::Instance()) results->SetPhase(ResultsMeasurement::PhaseType::Control);
    SwitchScreen();
}

void MeasurementScreen::CancelVisualTransition() {
    if (!_visualTransitionCts) return;
    _visualTransitionCts->Cancel();
    _visualTransitionCts.reset();
}

platform::CancellationToken MeasurementScreen::RestartVisualTransition() {
    CancelVisualTransition();
    _visualTransitionCts = std::make_unique<platform::CancellationTokenSource>();
    return _visualTransitionCts->Token();
}

platform::Task<void> MeasurementScreen::ShowMeasurementUI(platform::CancellationToken token) {
    auto alive = _alive;
    co_await MeasurementUIWarmup::WarmupAsync();
    if (!*alive || token.IsCancellationRequested()) co_return;
    EnsureMeasurementUI();
    co_await platform::Delay(SHOW_CONTROLS_DELAY_MS, token);
    if (!*alive || !_measurementUIScreen) co_return;
    _measurementUIScreen->Style().SetDisplay(Display::Flex);
    platform::Forget(_measurementUIScreen->FadeIn(), "MeasurementUI.FadeIn");
}

platform::Task<void> MeasurementScreen::HideMeasurementUI(platform::CancellationToken token) {
    QPointer<MeasurementUI> ui = _measurementUIScreen;
    if (!ui) co_return;
    if (ui->Resolved().GetDisplay() == Display::None && !ui->IsActive()) co_return;
    co_await ui->FadeOut();
    if (!ui || token.IsCancellationRequested()) co_return;
    ui->Style().SetDisplay(Display::None);
}

platform::Task<void> MeasurementScreen::ShowResultsTable(platform::CancellationToken token) {
    if (_resultsTable && _resultsTable->IsAttached()) co_return;
    auto alive = _alive;
    platform::Forget(HideMeasurementUI(token), "MeasurementScreen.HideMeasurementUI");
    if (auto* overlay = BlurredOverlay::Instance()) {
        const QString hash("Measurement");
        auto blur = overlay->Show(hash);
        co_await blur;
    }
    if (!*alive || token.IsCancellationRequested()) co_return;
    co_await platform::Delay(SHOW_TABLE_DELAY_MS, token);
    if (!*alive || !_screenContent) co_return;
    _resultsTable = new MeasurementTable();
    _screenContent->Add(_resultsTable);
    _resultsTable->Show();
}

platform::Task<void> MeasurementScreen::HideResultsTable(platform::CancellationToken token, bool showMeasurementUI) {
    auto alive = _alive;
    if (auto* overlay = BlurredOverlay::Instance()) platform::Forget(overlay->Hide(), "BlurredOverlay.Hide");
    if (_resultsTable) {
        QPointer<MeasurementTable> table = _resultsTable;
        _resultsTable = nullptr;
        if (table->IsAttached()) {
            co_await table->Hide();
            if (table && table->Parent()) {
                table->RemoveFromHierarchy();
                table->deleteLater();
            }
        } else {
            delete table.data();
        }
    }
    if (!*alive) co_return;
    if (showMeasurementUI && !token.IsCancellationRequested())
        platform::Forget(ShowMeasurementUI(token), "MeasurementScreen.ShowMeasurementUI");
}

}  // namespace BasicAlignment
