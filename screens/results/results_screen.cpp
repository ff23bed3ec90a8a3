/*
 * Runs one visit to the result page: it fills the side bar, sends the result's values to the
 * units' displays, builds the content and hides the 3D stand behind it. EnterState() starts the
 * slow steps without waiting for them. These steps share the token in _visit: each keeps the token
 * it was started with and stops when the member holds another one. ExitState() swaps the token
 * first, hands the content to a hide that ends on its own, shows the stand again and queues the
 * blank record.
 */
#include "screens/results/results_screen.h"

#include "alignment/math/machine_view.h"
#include "alignment/measure_live/view_settings.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_setup.h"
#include "ui/kit/action_button.h"

namespace {

// Set in Awake() and cleared by OnDestroy() or the destructor, whichever comes first. Both compare
// with this before clearing, so the end of an old screen does not wipe the pointer to a newer one.
ResultsScreen* g_instance = nullptr;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ResultsScreen::ResultsScreen(BasicAlignment::ScreenManager* ctx, References references)
    : Screen(ctx, AlignmentSteps::RESULTS), _refs(std::move(references)) {}

ResultsScreen::~ResultsScreen() {
    if (g_instance == this) g_instance = nullptr;
}

ResultsScreen* ResultsScreen::Instance() { return g_instance; }

void ResultsScreen::Awake() { g_instance = this; }

void ResultsScreen::OnDestroy() {
    if (g_instance == this) g_instance = nullptr;
}

DeviceLink::LCDConfig ResultsScreen::EntryDisplayRecord(const ResultMeasurement& result) {
    DeviceLink::LCDConfig record;
    record.ScreenType = DeviceLink::LCDScreenType::Result;
    record.HorizontalOffset = result.HorizontalOffset;
    record.HorizontalAngle = result.HorizontalFissure;
    record.VerticalOffset = result.VerticalOffset;
    record.VerticalAngle = result.VerticalFissure;
    return record;
}

void ResultsScreen::BuildSidebar() {
    using Color = ActionButton::Color;
    // Deletes the buttons of the previous visit. The guarded pointers _liveButton and
    // _virtualAlignmentButton turn null with them and are set again below, and _sidebarButtons is
    // replaced as a whole at the end.
    _ownedButtons.clear();
    const auto& texts = Internationalization::I18n::Current();
    auto make = [this](std::function<void()> click, const std::string& text, const QString& icon) {
        auto button = std::make_unique<ActionButton>(std::move(click), Q(text), Color::Blue, true, QString(), icon,
                                                     "buttons/");
        ActionButton* raw = button.get();
        _ownedButtons.push_back(std::move(button));
        return raw;
    };
    BasicAlignment::ScreenManager* manager = AlignmentCtx();
    ActionButton* back = make(
        [this, manager] {
            if (manager && _refs.MeasurementScreen)
                platform::Forget(manager->SwitchState(_refs.MeasurementScreen), "results back");
        },
        texts.common.sideBarCommon.BackBtn, "Back");
    // The target is read from _refs on the click, not now, so a live screen given later through
    // SetLiveScreen() is still found. Without one the click does nothing.
    _liveButton = make(
        [this, manager] {
            if (manager && _refs.LiveScreen) platform::Forget(manager->SwitchState(_refs.LiveScreen), "results live");
        },
        texts.result.sideBarResult.LiveAlignmentBtn, "LiveAlignment");
    // Between visits, or before the content is built, _resultsUI is empty and the click has no
    // effect.
    _virtualAlignmentButton = make(
        [this] {
            if (_resultsUI) _resultsUI->ToggleVirtualAlignment();
        },
        texts.result.sideBarResult.VirtualAlignmentBtn, "flatness-icon");
    _sidebarButtons = {back, _liveButton, _virtualAlignmentButton};
    if (_refs.ReportButton) {
        if (ActionButton* report = _refs.ReportButton()) _sidebarButtons.push_back(report);
    }
}

void ResultsScreen::QueueDisplayRecord(const DeviceLink::LCDConfig& record) {
    _queuedDisplayRecords.push_back(record);
    auto command = std::make_shared<DeviceUnits::DevicesService::SetLCDConfigCommand>(record);
    platform::Forget(DeviceLink::CommandsExecutionLoop::Instance().AddOneTimeCallCommand(command), "display record");
}

void ResultsScreen::SetStandVisible(bool visible) {
    if (auto* stand = MeasuringStandView::FindInstance()) stand->SetActiveView(visible);
}

platform::Task<void> ResultsScreen::EnterState() {
    auto visit = std::make_shared<int>(0);
    // The token is replaced before the first wait, so delayed steps of an earlier visit already
    // see a different one.
    _visit = visit;
    BuildSidebar();
    co_await Screen::EnterState();
    // The screen may have been left, or entered again, while the base class was entering. Going on
    // would build content for a visit that is over.
    if (_visit != visit) co_return;
    if (auto* stand = MeasuringStandView::FindInstance()) {
        stand->CameraControl().SetActiveCamera(MeasuringStandView::Cameras::Type::Measurement, false);
        // The step bar comes here from the setup's entry screens too, which keep the setup labels
        // and their dimension lines on the stand: they would show through the results.
        stand->SetupControl().HideUI();
    }
    auto* results = ResultsMeasurement::Instance();
    // Without a selected result the visit ends here: the side bar is in place, the stand stays
    // visible and no entry record is sent.
    if (!results || !results->SelectedResult()) co_return;
    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
    QueueDisplayRecord(EntryDisplayRecord(*results->SelectedResult()));
    platform::Forget(BuildContent(visit), "results content");
    platform::Forget(HideStandLater(visit), "results stand");
}

// Gives an error, not an exception, when the setup, the settings or a selected tolerance is
// absent. ResultsUI then leaves its pictures where they are.
ResultsUI::MachineView ResultsScreen::MachineViewOf(const ResultMeasurement& shown) {
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    auto* tolerances = Models::Tolerances::Instance();
    if (!setup || !settings || !tolerances || !tolerances->SelectedTolerance())
        return ResultsUI::MachineView::Err(std::make_shared<Libraries::Failure>("ResultsScreen", "no setup"));
    const auto& tolerance = *tolerances->SelectedTolerance();
    const ArvixOpticAlgorithms::AcceptableLimits limits{tolerance.AcceptableOffset, tolerance.AcceptableFissure()};
    return ArvixOpticAlgorithms::CalculateMachineViewResult(shown.ToMeasurementResult(),
                                                            setup->ToEquipmentParameters(settings->UnitType()), limits);
}

// A missing selection and a failed calculation both come back as none, and the failure's reason is
// dropped. The fields then keep the numbers they had.
std::optional<std::vector<FootCorrections>> ResultsScreen::SelectedResultCorrections() {
    auto* store = ResultsMeasurement::Instance();
    if (!store || !store->SelectedResult()) return std::nullopt;
    std::vector<FootCorrections> value;
    Libraries::FailurePtr error;
    if (!store->CurrentCorrections().TryPick(value, error)) return std::nullopt;
    return value;
}

platform::Task<void> ResultsScreen::BuildContent(std::shared_ptr<int> visit) {
    auto* results = ResultsMeasurement::Instance();
    if (!results || !results->SelectedResult()) co_return;
    const ResultMeasurement result = *results->SelectedResult();
    const auto* view = ViewSettings::Instance();
    const auto* settings = Models::Settings::Instance();
    const bool spacer = settings && settings->CouplingType() == Models::CouplingType::SpacerShaft;
    QPointer<ResultsUI> content = new ResultsUI(result, &ResultsScreen::MachineViewOf, &ResultsScreen::SelectedResultCorrections, view && view->IsTurnedAround(),
                                                spacer, _liveButton, _virtualAlignmentButton, ResultsUI::StyleResource,
                                                _refs.Pictures);
    // The screen owns it until its exit hands it to the hide.
    _resultsUI.Reset(content);
    const platform::CancellationToken life = LifeToken();
    // The content is already owned by _resultsUI but gets its parent one frame later. During
    // either wait it may be deleted or the visit may end, so both are checked after each wait.
    co_await platform::NextFrame(life);
    if (!content || _visit != visit) co_return;
    if (_refs.ScreenContent) _refs.ScreenContent->HierarchyAdd(content);
    // The rows enter the tree at their hidden offset; Show() clears it after this pause.
    co_await platform::Delay(ShowContentDelayMs, life);
    if (content && _visit == visit) platform::Forget(content->Show(), "results show");
}

platform::Task<void> ResultsScreen::HideStandLater(std::shared_ptr<int> visit) {
    const platform::CancellationToken life = LifeToken();
    co_await platform::Delay(HideStandDelayMs, life);
    // Guards against a quick exit. Leaving after 400 ms makes the stand visible at once; when this
    // step wakes at 600 ms the token differs and the stand stays visible.
    if (_visit == visit) SetStandVisible(false);
}

platform::Task<void> ResultsScreen::HideContent(QPointer<ResultsUI> content) {
    // The hide owns the leaving content from here on.
    platform::ui::OwnedElement<ResultsUI> leaving(content.data());
    if (!leaving) co_return;
    // The owner lives in this coroutine's frame, so the content lasts until its hide has finished
    // and goes when the frame ends.
    co_await leaving->Hide();
}

// The token changes first, so that no pending step adds content or hides the stand after this
// point. Release() empties _resultsUI, which lets the next visit set its own content while the old
// one is still leaving.
void ResultsScreen::ExitState() {
    _visit = std::make_shared<int>(0);
    if (_resultsUI) platform::Forget(HideContent(_resultsUI.Release()), "results hide");
    SetStandVisible(true);
    QueueDisplayRecord(ExitDisplayRecord());
}
