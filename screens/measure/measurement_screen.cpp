/*
 * Runs the measuring step: its side bar buttons, the gauge overlay, the measuring UI and the
 * results table over it. Entering sets the device commands, camera and buttons, lets some frames
 * pass, resets the measurement and only then binds the models. Each binding leaves an undo
 * function in one list, which leaving the screen or destroying it runs. The tasks that show and
 * hide the UI and the table take their token from one source, so a newer transition cancels the
 * older, and they check a shared alive flag after waiting. A repeating job keeps the gauges at the
 * height of the coupling in the 3D scene, pauses once nothing moves and is woken by camera, root
 * and size changes.
 */
#include "screens/measure/measurement_screen.h"

#include "alignment/measure/measurement.h"
#include "alignment/models/results_measurement.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/awaitables.h"
#include "platform/qt/panel.h"
#include "platform/qt/ui_events.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_setup.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/side_bar.h"
#include "ui/visuals/measuring_information_view.h"

#include <algorithm>
#include <cmath>

using platform::ui::Display;
using platform::ui::Element;
using platform::ui::Length;
using platform::ui::Translate;

namespace BasicAlignment {

MeasurementScreen* MeasurementScreen::_instance = nullptr;

namespace {
QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// One following step every 16 ms; the 30 still steps below therefore come to about half a second
// (480 ms).
constexpr int64_t FOLLOW_FRAME_MS = 16;
// Frames without a move, outside a camera blend, before the following stops.
constexpr int FOLLOW_STILL_FRAMES = 30;

// The overlay's own gauges, the root of its layout document, while they are on screen (the
// engineering view hosts a copy of its own).
Element* OverlayGauges(bool shownOnly = true) {
    // With shownOnly false, gauges that are not on screen yet are found too, which lets the
    // following start before the overlay appears.
    auto* overlay = MeasuringInformationView::Instance();
    if (!overlay || (shownOnly && !overlay->Object().ActiveSelf())) return nullptr;
    auto* root = dynamic_cast<platform::ui::Panel*>(overlay->ActiveRoot());
    if (!root || (shownOnly && !root->isVisible())) return nullptr;
    auto* gauges = root->Q<Element>("MeasuringInformation");
    // Gauges without the sector count as missing, because PlaceOverlayAtCoupling uses the sector
    // without a check of its own.
    return gauges && gauges->Q<Element>("MeasuringSector") ? gauges : nullptr;
}
}  // namespace

MeasurementScreen::MeasurementScreen(ScreenManager* ctx, AlignmentSteps step) : Screen(ctx, step) {}

MeasurementScreen::~MeasurementScreen() {
    *_alive = false;
    // The alive flag is already down here, so a task that resumes from now on sees it and leaves
    // the members alone.
    CancelVisualTransition();
    // The bindings go before the buttons, since the autorun among them sets the buttons' state.
    for (auto& dispose : _unBinds) dispose();
    _unBinds.clear();
    if (_instance == this) _instance = nullptr;
    _ownedButtons.clear();
    // The table and the measuring UI in the screen content go with it.
    _resultsTable.ResetUnlessAttached();
    _measurementUIScreen.ResetUnlessAttached();
}

MeasurementScreen* MeasurementScreen::Instance() { return _instance; }

void MeasurementScreen::Awake() {
    _instance = this;
    _measuringInformationView = MeasuringInformationView::Instance();
    // Needed before EnsureMeasurementUI, which can attach the UI only when the screen content is
    // known.
    if (auto* ctx = AlignmentCtx()) _screenContent = ctx->ScreenContentUI();
    EnsureMeasurementUI();
}

void MeasurementScreen::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// Can be called repeatedly: it creates the UI once and attaches it only while it has no parent. A
// newly attached UI stays hidden until ShowMeasurementUI displays it.
void MeasurementScreen::EnsureMeasurementUI() {
    if (!_measurementUIScreen) _measurementUIScreen.Reset(new MeasurementUI());
    if (!_measurementUIScreen->Parent() && _screenContent) {
        _measurementUIScreen->Style().SetDisplay(Display::None);
        _screenContent->Add(_measurementUIScreen);
    }
}

void MeasurementScreen::ReleaseOldButtons() {
    // Still in the side bar (a pinned set or a switch under way): the bar lets it go later.
    std::erase_if(_ownedButtons, [](const platform::ui::OwnedElement<ActionButton>& button) {
        return !button || !button->Parent();
    });
}

platform::Task<void> MeasurementScreen::EnterState() {
    // The coroutine holds its own share of the flag, so it can still be read after the screen is
    // gone. Members may be touched after a wait only once it has been checked.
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
    // The callback gives the badge the button's first child to work on, or the button itself when
    // it has no child.
    _tableButton = new Badget<ActionButton>(
        _tablesButton.data(), [](ActionButton* b) { return b->ChildAt(0) ? b->ChildAt(0) : b; },
        results ? results->NumberOfAllResults() : 0);
    // New buttons are made on every entry. The owned list keeps the earlier ones too while they
    // are still in the side bar; ReleaseOldButtons drops those without a parent at the next entry.
    for (ActionButton* button : {_backButton.data(), _resultsButton.data(), _tablesButton.data()}) {
        _ownedButtons.emplace_back(button);
    }
    _sidebarButtons = {_backButton, _resultsButton, _tablesButton};
    if (results && !results->IsPrimary() && _reportButton) {
        if (ActionButton* report = _reportButton()) _sidebarButtons.push_back(report);
    }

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
    // Cleared before the frame waits below, which take a true value afterwards as the sign that
    // the screen is being left and stop the entry.
    _isNavigatingAway = false;
    _isResultsTableRequested = false;
    // Not awaited: the UI's warm-up, delay and fade run alongside the frame waits below.
    platform::Forget(ShowMeasurementUI(RestartVisualTransition()), "MeasurementScreen.ShowMeasurementUI");

    auto life = LifeToken();
    for (int i = 0; i < SETTLE_FRAMES; ++i) co_await platform::NextFrame(life);
    if (!*alive || _isNavigatingAway) co_return;
    // The reset comes before BindModels, so the bindings start on a measurement that has been
    // reset.
    if (auto* measurement = Models::Measurement::Instance()) measurement->Reset();
    AnimateSceneOnEnter();
    for (int i = 0; i < SETTLE_FRAMES; ++i) co_await platform::NextFrame(life);
    if (!*alive || _isNavigatingAway) co_return;
    BindModels();
}

// Every binding made here puts its undo into _unBinds at once, so the early return further down
// still leaves a complete list.
void MeasurementScreen::BindModels() {
    auto* measurement = Models::Measurement::Instance();
    auto* results = ResultsMeasurement::Instance();
    if (auto* heads = HeadsView::Instance()) {
        heads->BindRotationHeadsToDevices();
        // The undo asks for the instance again instead of capturing the pointer, because the view
        // may be gone by the time it runs.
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
    // A camera change (the 2D view, the rotation guard's view) or a new window size moves the
    // coupling on screen.
    if (auto* stand = MeasuringStandView::Instance(); stand && stand->CameraControl().BrainEvents()) {
        auto alive = _alive;
        _unBinds.push_back(stand->CameraControl().BrainEvents()->OnCameraStarted().Subscribe(
            [this, alive](platform::scene3d::VirtualCamera*, platform::scene3d::VirtualCamera*) {
                if (*alive) FollowCoupling();
            }));
    }
    if (auto* overlay = MeasuringInformationView::Instance()) {
        // The gauges back from the engineering view: the window may have changed size meanwhile,
        // while the following was idle.
        auto alive = _alive;
        _unBinds.push_back(overlay->RootSwitched.Subscribe([this, alive] {
            if (*alive) FollowCoupling();
        }));
    }
    if (auto* overlay = MeasuringInformationView::Instance(); overlay && overlay->ActiveRoot()) {
        if (auto* panel = overlay->ActiveRoot()->GetPanel()) {
            auto alive = _alive;
            _unBinds.push_back(panel->RegisterCallback<platform::ui::GeometryChangedEvent>(
                [this, alive](platform::ui::GeometryChangedEvent&) {
                    if (*alive) FollowCoupling();
                }));
        }
    }
    // Stops the repeating job when the screen is left; FollowCoupling resumes it on the next entry
    // if the gauges are the same.
    _unBinds.push_back([this] {
        if (_couplingFollow) _couplingFollow->Pause();
    });
    // The overlay has its gauges by now (the entry's own call may have come before them).
    FollowCoupling();
    if (!results || !measurement) return;
    _sideBarRuns = 0;
    // Keeps the buttons in step with the results and the loading state. With three results, none
    // selected and no loading, the table button is enabled and the result button is not; while
    // loading, both and the back button are disabled.
    _unBinds.push_back(platform::Autorun(results->Lifetime(), [this, results, measurement] {
        const int count = results->NumberOfAllResults();
        const bool loading = measurement->IsLoading();
        const bool hasSelected = results->SelectedResult().has_value();
        // The first run after binding leaves the home button as it is; only later runs switch it
        // with the loading state.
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
    // The list is moved out first, so an undo function that touches _unBinds cannot disturb the
    // loop.
    auto binds = std::move(_unBinds);
    _unBinds.clear();
    for (auto& dispose : binds) dispose();
    // The autorun may have left the home button disabled during loading, and it is disposed by
    // now. Enabling it before the loop above could be undone by a last run.
    if (auto* home = SideBar::HomeButton()) home->SetEnabled(true);
    _isNavigatingAway = true;
    _isResultsTableRequested = false;
    // Also cancels a UI or table that is still on its way in. Both hiding tasks share the new
    // token, so the next transition cancels them together.
    auto token = RestartVisualTransition();
    platform::Forget(HideResultsTable(token, false), "MeasurementScreen.HideResultsTable");
    platform::Forget(HideMeasurementUI(token), "MeasurementScreen.HideMeasurementUI");
}

void MeasurementScreen::AnimateSceneOnEnter() {
    if (auto* stand = MeasuringStandView::Instance()) stand->SetTransparentMotor(true);
    if (auto* view = MeasuringInformationView::Instance()) view->Show();
    FollowCoupling();
}

// Moves the gauges down to the coupling's height on screen. Returns true only when the translation
// changed; false means either already in place or not placeable now, and the following counts both
// as still.
bool MeasurementScreen::PlaceOverlayAtCoupling() {
    Element* gauges = OverlayGauges();
    auto* stand = MeasuringStandView::Instance();
    auto* view = platform::view3d::SceneView::Current();
    // The view on show must be drawing the stand's own scene; otherwise its camera says nothing
    // about where the coupling appears.
    if (!gauges || !stand || !view || &view->GetScene() != &stand->Scene3d() || !gauges->parentWidget()) return false;
    const auto& content = stand->Content();
    auto* camera = view->GetScene().MainCamera();
    if (!camera || !content.CouplingS || !content.CouplingM) return false;
    // The point followed is the middle between the two coupling halves.
    const auto world = (content.CouplingS->WorldPosition() + content.CouplingM->WorldPosition()) * 0.5f;
    const auto at = camera->WorldToScreenPoint(world, view->GetScene().ViewportSize());
    // A point at or behind the camera has no useful place on screen.
    if (at.z <= 0) return false;
    QWidget* host = gauges->parentWidget();
    QWidget* window = host->window();
    // The mapping below goes through the common window, so both widgets have to be in the same
    // one.
    if (view->Widget()->window() != window) return false;
    const QPointF target = QPointF(host->mapFrom(window, view->Widget()->mapTo(window, QPoint(0, 0)))) + QPointF(at.x, at.y);
    Element* sector = gauges->Q<Element>("MeasuringSector");
    const QPointF centre = QPointF(sector->mapTo(host, QPoint(0, 0))) + QRectF(sector->rect()).center();
    const Translate current = gauges->Style().GetTranslate().value_or(Translate{Length::Px(0), Length::Px(0)});
    // Takes the present shift off again to get the laid-out place, or the shifts would build on
    // each other. With a laid-out centre at 320 and a target of 400 the shift is 80; on the next
    // step the centre is at 400, 400 - 80 is 320 again, and the shift stays 80.
    const QPointF rest = centre - QPointF(current.X.Value, current.Y.Value);
    // Down to the coupling's height, never above the laid-out place (the half rings would go under
    // the top bar's strip). Across, the rings keep the middle: in the 2D view the movable half is
    // not drawn, and the middle is where the shown shaft end is.
    const float dy = static_cast<float>(std::round(std::max(0.0, target.y() - rest.y())));
    const Translate next{Length::Px(0), Length::Px(dy)};
    // The shift is rounded to whole pixels, so smaller movements count as still and let the
    // following pause.
    if (current == next) return false;
    gauges->Style().SetTranslate(next);
    return true;
}

void MeasurementScreen::FollowCoupling() {
    // Every call starts the count of still frames anew, also when the job is already running.
    _couplingStillFrames = 0;
    // The overlay may still be on its way in: the following waits for it.
    Element* gauges = OverlayGauges(false);
    if (!gauges) return;
    // The job belongs to one gauges element. For the same element it is resumed; for another one
    // the old job is paused and a new one made.
    if (_couplingFollow && _couplingFollowHost == gauges) {
        _couplingFollow->Resume();
        return;
    }
    if (_couplingFollow) _couplingFollow->Pause();
    _couplingFollowHost = gauges;
    auto alive = _alive;
    _couplingFollow = gauges->Schedule().Execute([this, alive] {
        if (!*alive || !_couplingFollow) return;
        const bool moved = PlaceOverlayAtCoupling();
        auto* stand = MeasuringStandView::Instance();
        auto* brain = stand ? stand->CameraControl().BrainEvents() : nullptr;
        // A camera blend counts as movement even in frames where the gauges stay put, so the job
        // does not pause in the middle of it.
        const bool blending = brain && brain->IsTransition();
        // Hidden gauges (the engineering view) count as still: their next showing asks again.
        if (moved || blending) _couplingStillFrames = 0;
        else if (++_couplingStillFrames >= FOLLOW_STILL_FRAMES) _couplingFollow->Pause();
    });
    _couplingFollow->Every(FOLLOW_FRAME_MS);
}

void MeasurementScreen::AnimateSceneOnExit() {
    if (auto* stand = MeasuringStandView::Instance()) stand->SetTransparentMotor(false);
    if (auto* view = MeasuringInformationView::Instance()) view->Hide();
    if (auto* heads = HeadsView::Instance()) heads->HidePointerHeads();
}

void MeasurementScreen::NavigateTo(Screen* next) {
    auto* ctx = AlignmentCtx();
    if (_isNavigatingAway || !ctx || ctx->IsTransition() || !next) return;
    // Set before the switch starts, so a second tap is ignored and an entry still waiting for its
    // frames stops. A missing target returns earlier and leaves the flag alone.
    _isNavigatingAway = true;
    _isResultsTableRequested = false;
    platform::Forget(ctx->SwitchState(next), "MeasurementScreen.NavigateTo");
}

void MeasurementScreen::HandleBackButtonClick() {
    // While the table is open or opening, the back button only closes it and the screen stays.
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
    // Flips the request, not the state of the table on screen. A second tap during the opening
    // thus turns it into a closing, and the new token cancels the opening.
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

// Only the token returned last is live. Tasks that belong to one transition must share it, as a
// second call would cancel the first.
platform::CancellationToken MeasurementScreen::RestartVisualTransition() {
    CancelVisualTransition();
    _visualTransitionCts = std::make_unique<platform::CancellationTokenSource>();
    return _visualTransitionCts->Token();
}

platform::Task<void> MeasurementScreen::ShowMeasurementUI(platform::CancellationToken token) {
    auto alive = _alive;
    co_await MeasurementUIWarmup::WarmupAsync();
    // The warm-up takes no token, so a transition cancelled meanwhile is noticed only here.
    if (!*alive || token.IsCancellationRequested()) co_return;
    EnsureMeasurementUI();
    co_await platform::Delay(SHOW_CONTROLS_DELAY_MS, token);
    if (!*alive || !_measurementUIScreen) co_return;
    _measurementUIScreen->Style().SetDisplay(Display::Flex);
    platform::Forget(_measurementUIScreen->FadeIn(), "MeasurementUI.FadeIn");
}

platform::Task<void> MeasurementScreen::HideMeasurementUI(platform::CancellationToken token) {
    // The UI may be deleted during the fade. The guarded pointer turns null then, and the task
    // needs no member of the screen after the wait.
    QPointer<MeasurementUI> ui = _measurementUIScreen.Get();
    if (!ui) co_return;
    if (ui->Resolved().GetDisplay() == Display::None && !ui->IsActive()) co_return;
    co_await ui->FadeOut();
    // A cancelled token means that a newer transition has taken over, which may be showing the UI
    // again; hiding it now would undo that.
    if (!ui || token.IsCancellationRequested()) co_return;
    ui->Style().SetDisplay(Display::None);
}

platform::Task<void> MeasurementScreen::ShowResultsTable(platform::CancellationToken token) {
    // A table already in place stays as it is, with its blur and the hidden gauges.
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
    _resultsTable.Reset(new MeasurementTable());
    _screenContent->Add(_resultsTable);
    _resultsTable->Show();
    // The table lies where the gauges' half rings stand: they give way while it shows.
    if (auto* overlay = MeasuringInformationView::Instance(); overlay && overlay->ActiveRoot()) {
        // Only the opacity changes, so the gauges keep their layout and their place.
        // HideResultsTable clears it again.
        overlay->ActiveRoot()->Style().SetOpacity(0.0f);
    }
}

platform::Task<void> MeasurementScreen::HideResultsTable(platform::CancellationToken token, bool showMeasurementUI) {
    auto alive = _alive;
    if (auto* overlay = BlurredOverlay::Instance()) platform::Forget(overlay->Hide(), "BlurredOverlay.Hide");
    if (auto* gauges = MeasuringInformationView::Instance(); gauges && gauges->ActiveRoot()) {
        // Done whether or not a table exists, so the gauges also come back after an opening that
        // was cancelled halfway.
        gauges->ActiveRoot()->Style().Clear(platform::ui::StyleProp::Opacity);
    }
    // A table that is not attached has nothing to fade out and is dropped directly.
    if (_resultsTable && !_resultsTable->IsAttached()) _resultsTable.Reset();
    if (_resultsTable) {
        // Ownership is given up before the wait, so an opening during the fade can create its own
        // table without deleting this one. The guarded pointer tells afterwards whether this table
        // still exists.
        QPointer<MeasurementTable> table = _resultsTable.Release();
        co_await table->Hide();
        if (table && table->Parent()) {
            table->RemoveFromHierarchy();
            // Deletion is left to the event loop, as events for the table may still be under way.
            table->deleteLater();
        }
    }
    if (!*alive) co_return;
    // The measuring UI returns only if this closing is still the latest transition. If the table
    // was asked for again during the fade, the UI stays away.
    if (showMeasurementUI && !token.IsCancellationRequested())
        platform::Forget(ShowMeasurementUI(token), "MeasurementScreen.ShowMeasurementUI");
}

}  // namespace BasicAlignment
