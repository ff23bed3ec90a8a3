/*
 * Shows the live readings of one plane at a time, as values and foot corrections on a panel and as
 * displacement of the 3D stand. The session does the measuring and raises events; handlers bound
 * in the constructor pass them on to the panel and the stand. Entry takes a visit number from the
 * session, builds a hidden panel, starts the session and checks the number again after its delay,
 * so an entry that has been overtaken stops. Exit ends the session first and then clears the
 * stand, while the panel may outlive it until the camera has moved on.
 */
#include "screens/results/live_screen.h"

#include <cmath>

#include "alignment/math/foot_corrections.h"
#include "alignment/math/machine_view.h"
#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/measure_live/view_settings.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_feet.h"
#include "screens/stand/stand_setup.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "ui/kit/action_button.h"
#include "ui/kit/modal_confirm.h"

namespace {

LiveScreen* g_instance = nullptr;

QString Q(const std::string& s) { return QString::fromStdString(s); }

ResultValues::Axis AxisOf(LiveScreen::Mode mode) {
    return mode == LiveScreen::Mode::Vertical ? ResultValues::Axis::Vertical : ResultValues::Axis::Horizontal;
}

platform::ui::Element* RootOf(platform::ui::Element* e) {
    platform::ui::Element* root = e;
    while (root && root->Parent()) root = root->Parent();
    return root;
}

// Falls back to millimetres when there are no settings.
ArvixOpticAlgorithms::Units UnitsNow() {
    const auto* settings = Models::Settings::Instance();
    return settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm;
}

using StandCameras = MeasuringStandView::Cameras;

StandCameras::Type LiveCameraOf(LiveScreen::Mode mode) {
    return mode == LiveScreen::Mode::Vertical ? StandCameras::Type::LiveVertical : StandCameras::Type::LiveHorizontal;
}

// Foot corrections and stand displacement are shown only while the base bound is valid; the
// measured values do not need it.
bool TwoFeetLocked() {
    const auto* setup = MeasurementSetup::Instance();
    return setup && setup->BaseBound().IsValid();
}

// The stand's misalignment factors of a result, or none without the job's setup and tolerance.
std::optional<MeasuringStandView::Displacement::MachineViewResult> MachineViewOf(const MeasurementResult& result) {
    // A missing setup, a missing tolerance and a failed calculation all give an empty result, and
    // the callers then leave the stand as it is.
    auto* setup = MeasurementSetup::Instance();
    auto* tolerances = Models::Tolerances::Instance();
    if (!setup || !tolerances || !tolerances->SelectedTolerance()) return std::nullopt;
    const auto& tolerance = *tolerances->SelectedTolerance();
    const ArvixOpticAlgorithms::AcceptableLimits limits{tolerance.AcceptableOffset, tolerance.AcceptableFissure()};
    MeasuringStandView::Displacement::MachineViewResult view;
    Libraries::FailurePtr error;
    if (!ArvixOpticAlgorithms::CalculateMachineViewResult(result, setup->ToEquipmentParameters(UnitsNow()), limits)
             .TryPick(view, error))
        return std::nullopt;
    return view;
}

}  // namespace

// The session is built from the guard inside _refs, after the references were moved in, so _refs
// must be declared before _session in the class.
LiveScreen::LiveScreen(BasicAlignment::ScreenManager* ctx, References references)
    : Screen(ctx, AlignmentSteps::LIVE), _refs(std::move(references)), _session(_refs.Guard) {
    BindSession();
}

LiveScreen::~LiveScreen() {
    // Clears the pointer only if it is still this screen's, so a newer screen that has registered
    // itself in Awake stays reachable.
    if (g_instance == this) g_instance = nullptr;
    // The handlers capture this screen, so they are unsubscribed before its members go.
    for (auto& undo : _sessionBindings) undo();
    _liveDisplacement.Kill();
}

LiveScreen* LiveScreen::Instance() { return g_instance; }

void LiveScreen::Awake() { g_instance = this; }

// Each Subscribe gives back the call that undoes it; the destructor runs them all. The bindings
// last for the screen's whole life, not for one visit, so handlers must cope with a missing panel.
void LiveScreen::BindSession() {
    _sessionBindings = {
        _session.Started.Subscribe([this] { OnStarted(); }),
        _session.Reading.Subscribe([this](const MeasurementResult& r, const ResultMeasurement& record) { OnReading(r, record); }),
        _session.OffTarget.Subscribe([this] { OnOffTarget(); }),
        _session.BackOnTarget.Subscribe([this] { OnBackOnTarget(); }),
        _session.PlaneCheckPassed.Subscribe([this] { OnPlaneCheckAnswered(true, {}); }),
        _session.PlaneCheckFailed.Subscribe([this](const std::string& message) { OnPlaneCheckAnswered(false, message); }),
        _session.PlaneChanged.Subscribe([this](Mode mode) {
            if (_liveUI) _liveUI->SetMode(mode);
        }),
    };
}

void LiveScreen::BuildSidebar() {
    using Color = ActionButton::Color;
    // Destroys the buttons of the last visit. The sidebar list still points at them until it is
    // refilled at the end, so nothing in between may read it.
    _ownedButtons.clear();
    const auto& texts = Internationalization::I18n::Current();
    BasicAlignment::ScreenManager* manager = AlignmentCtx();
    // Ownership stays in _ownedButtons; the returned pointer is only for the sidebar list.
    auto make = [this](std::function<void()> click, const std::string& text, const QString& icon) {
        auto button =
            std::make_unique<ActionButton>(std::move(click), Q(text), Color::Blue, true, QString(), icon, "buttons/");
        ActionButton* raw = button.get();
        _ownedButtons.push_back(std::move(button));
        return raw;
    };
    ActionButton* back = make(
        [this, manager] {
            if (manager && _refs.ResultScreen) platform::Forget(manager->SwitchState(_refs.ResultScreen), "live back");
        },
        texts.common.sideBarCommon.BackBtn, "Back");
    ActionButton* report = make([this] { platform::Forget(OpenReport(), "live report"); },
                                texts.common.sideBarCommon.ReportBtn, "Report");
    ActionButton* measure = make(
        [this, manager] {
            if (!manager || !_refs.MeasurementScreen) return;
            // The measurement screen is entered for a control measurement.
            if (auto* results = ResultsMeasurement::Instance()) results->SetPhase(ResultsMeasurement::PhaseType::Control);
            platform::Forget(manager->SwitchState(_refs.MeasurementScreen), "live measure");
        },
        texts.setup.sideBarSetup.MeasureBtn, "Measure");
    _sidebarButtons = {back, report, measure};
}

platform::Task<void> LiveScreen::EnterState() {
    // The number marks this visit. It is handed back to the session after each wait below, to tell
    // whether this entry is still the current one.
    const int visit = _session.Begin();
    // Without this, a plane change before the first result would show values from the previous
    // visit.
    _shownResult.reset();
    const auto* settings = Models::Settings::Instance();
    // Read once per visit: the panel is built for this type, and ShowResult and the displacement
    // use the same one.
    _couplingType = settings ? settings->CouplingType() : Models::CouplingType::Standard;
    const Mode start = _session.StartMode();
    const auto* results = ResultsMeasurement::Instance();
    const bool growth = results && results->SelectedResult() && results->SelectedResult()->HasThermalGrowth;
    const auto* view = ViewSettings::Instance();
    // The plane goes in both as mode and as axis, and the two must agree. The grades are only
    // starting ones; ShowResult sets the real ones with the values.
    _liveUI.Reset(new LiveUI(
        [this](Mode mode) { platform::Forget(ChangePositionMode(mode), "live plane change"); }, start,
        EvaluationValueResultMeasurement::Excellent, EvaluationValueResultMeasurement::Excellent, _couplingType,
        LiveUI::StyleResource, AxisOf(start), 0, 0, view && view->IsTurnedAround(), growth, _refs.HasFootBolts));
    if (_refs.ScreenContent) _refs.ScreenContent->HierarchyAdd(_liveUI);
    // The panel stays hidden until the session has started on target or comes back on target;
    // OnStarted and OnBackOnTarget show its values.
    _liveUI->Hide();
    BuildSidebar();
    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
    SetStateCommands(Commands{std::make_shared<DeviceUnits::DevicesService::GetAngleCommand>(AngleQueryPeriodMs)}, true);
    co_await Screen::EnterState();
    // When the session refuses the visit, the entry ends here and the stand labels, the data
    // display and the heads are left untouched.
    if (!_session.Start(visit)) co_return;
    // The setup labels and dimension lines would cover the machines the user watches.
    if (auto* stand = MeasuringStandView::FindInstance()) stand->SetupControl().HideUI();
    if (auto* data = DeviceMeasurementDataUI::Instance()) data->Show();
    const platform::CancellationToken life = LifeToken();
    co_await platform::Delay(HeadsBindDelayMs, life);
    // The screen may have been left during the delay. ExitState has then already unbound the
    // heads, and binding them now would leave them bound outside this screen.
    if (!_session.IsVisit(visit)) co_return;
    if (auto* heads = HeadsView::Instance()) heads->BindRotationHeadsToDevices();
}

// Fills the two value fields for the plane of the live command. The coupling type changes only the
// top field: in the vertical plane a spacer shaft puts VerticalFissureSpacerShaft there and other
// types put VerticalOffset, while the bottom field takes VerticalFissure in both cases.
void LiveScreen::ShowResult(const ResultMeasurement& r, const EvaluationResultMeasurement& g) {
    const auto& command = _session.LiveCommand();
    if (!_liveUI || !command) return;
    const bool vertical = command->IsVertical();
    const bool spacer = _couplingType == Models::CouplingType::SpacerShaft;
    // Kept for ChangePositionMode, which shows the same result again in the other plane.
    _shownResult = r;
    ResultValues* values = _liveUI->Values();
    if (vertical) {
        values->FieldTop()->SetValue(spacer ? g.VerticalFissureSpacerShaft : g.VerticalOffset,
                                     spacer ? r.VerticalFissureSpacerShaft : r.VerticalOffset, false);
        values->FieldBottom()->SetValue(g.VerticalFissure, r.VerticalFissure, false);
    } else {
        values->FieldTop()->SetValue(spacer ? g.HorizontalFissureSpacerShaft : g.HorizontalOffset,
                                     spacer ? r.HorizontalFissureSpacerShaft : r.HorizontalOffset, false);
        values->FieldBottom()->SetValue(g.HorizontalFissure, r.HorizontalFissure, false);
    }
}

void LiveScreen::ShowCorrections(const MeasurementResult& result) {
    auto* setup = MeasurementSetup::Instance();
    if (!_liveUI || !setup || !setup->BaseBound().IsValid()) return;
    std::vector<FootCorrections> corrections;
    Libraries::FailurePtr error;
    if (!ArvixOpticAlgorithms::CalculateAllFeetCorrections(result, setup->ToEquipmentParameters(UnitsNow()))
             .TryPick(corrections, error))
        return;
    // Without a live command the vertical corrections are shown.
    const bool horizontal = _session.LiveCommand() && _session.LiveCommand()->IsHorizontal();
    const auto* view = ViewSettings::Instance();
    // Only horizontal corrections depend on the side the machines are viewed from, so a turned
    // view never inverts vertical ones.
    const bool inverted = horizontal && view && view->IsTurnedAround();
    const auto& fields = _liveUI->CorrectionFields();
    // Stops at the shorter list: with four corrections and two fields, indexes 0 and 1 are shown
    // and the rest are dropped.
    for (size_t i = 0; i < corrections.size() && i < fields.size(); ++i) {
        if (!fields[i]) continue;
        fields[i]->SetValue(horizontal ? corrections[i].Horizontal : corrections[i].Vertical, inverted);
    }
}

void LiveScreen::ShowSelectedResult() {
    const auto& selected = _session.SelectedResult();
    if (!selected) return;
    ShowResult(*selected, _session.Evaluation());
    ShowCorrections(selected->ToMeasurementResult());
}

// Fills the fields even when the units start off target. The values then stay hidden, and
// OnBackOnTarget shows them together with the displacement.
void LiveScreen::OnStarted() {
    SetLiveCamera();
    if (_liveUI && _liveUI->StartLiveBtn()) _liveUI->StartLiveBtn()->Hide();
    if (auto* stand = MeasuringStandView::FindInstance()) stand->FeetsControl().HideInstallingPlates();
    ShowSelectedResult();
    if (!_session.IsOffTarget()) {
        if (_liveUI) _liveUI->ShowValues();
        // The stand moves to the measured misalignment a while after the values come.
        ShowSelectedDisplacement(InitialDisplacementDelaySec, false);
    }
}

void LiveScreen::OnReading(const MeasurementResult& r, const ResultMeasurement& record) {
    // The fields take the record, while the corrections and the displacement are calculated from
    // the raw result of the same reading.
    ShowResult(record, _session.Evaluation());
    if (TwoFeetLocked()) {
        ShowCorrections(r);
        UpdateLiveDisplacement(r);
    }
}

LiveScreen::Plane LiveScreen::CurrentPlane() const {
    return _session.Plane() == Mode::Vertical ? Plane::Vertical : Plane::Horizontal;
}

// Picks the grade of the plane being shown, so the stand is not graded by the other plane's
// result.
EvaluationValueResultMeasurement LiveScreen::PlaneGrade() const {
    return CurrentPlane() == Plane::Vertical ? _session.Evaluation().Vertical : _session.Evaluation().Horizontal;
}

void LiveScreen::SetLiveCamera() {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand || !_session.LiveCommand()) return;
    stand->CameraControl().SetActiveCamera(LiveCameraOf(_session.LiveCommand()->Position()), false);
}

void LiveScreen::OnOffTarget() {
    // The running live movement is stopped before the displacement is hidden, so that it does not
    // go on moving the stand afterwards.
    _liveDisplacement.Kill();
    if (auto* stand = MeasuringStandView::FindInstance()) stand->DisplacementControl().HideDisplacement();
    if (_liveUI) _liveUI->Hide();
}

void LiveScreen::OnBackOnTarget() {
    // Still live means the units were turned back, so the stand takes up the selected result with
    // no delay, unlike the delayed first showing in OnStarted.
    if (_session.IsLive()) {
        if (_liveUI) _liveUI->ShowValues();
        ShowSelectedDisplacement(0.0f, true);
        return;
    }
    // The guard stops because the screen is left: towards a measurement the stand keeps the
    // guidance look while the units are still off.
    BasicAlignment::ScreenManager* manager = AlignmentCtx();
    const bool toMeasurement = manager && _refs.MeasurementScreen && manager->NextState() == _refs.MeasurementScreen;
    if (!toMeasurement || !_session.IsGuiding()) return;
    if (auto* stand = MeasuringStandView::FindInstance()) {
        stand->CameraControl().SetActiveCamera(StandCameras::Type::Measurement, false);
        stand->SetTransparentMotor(true);
    }
}

void LiveScreen::ShowSelectedDisplacement(float delay, bool disableMovementStand) {
    auto* stand = MeasuringStandView::FindInstance();
    const auto& selected = _session.SelectedResult();
    if (!stand || !selected || !TwoFeetLocked()) return;
    const auto view = MachineViewOf(selected->ToMeasurementResult());
    if (!view) return;
    // Not checked for null, because TwoFeetLocked above has already found a setup with a valid
    // base.
    const auto* setup = MeasurementSetup::Instance();
    platform::Forget(stand->DisplacementControl().ShowDisplacement(
                         PlaneGrade(), *view, delay, CurrentPlane(), disableMovementStand,
                         _couplingType == Models::CouplingType::SpacerShaft, setup->BaseBound().CustomizationEnabled),
                     "live displacement");
}

void LiveScreen::UpdateLiveDisplacement(const MeasurementResult& result) {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand) return;
    // Calculated before the old movement is killed: if a reading gives no view, the movement
    // towards the previous one goes on.
    const auto view = MachineViewOf(result);
    if (!view) return;
    _liveDisplacement.Kill();
    _liveDisplacement =
        stand->DisplacementControl().ShowLiveDisplacement(PlaneGrade(), *view, LiveDisplacementSec, CurrentPlane());
}

platform::Task<void> LiveScreen::ChangePositionMode(Mode mode) {
    // Zero means there is nothing to ask. Any other number identifies this request and goes back
    // to the session with the user's answer.
    const int change = _session.AskPlaneChange(mode);
    if (!change) co_return;
    // Taken before the wait, because the screen can be destroyed while the dialog is open.
    const std::weak_ptr<const int> alive = AliveToken();
    const auto& texts = Internationalization::I18n::Current();
    auto [answer, dialog] = ModalConfirm::ShowWithModal(
        RootOf(_refs.ScreenContent), Q(texts.live.TransitionCheck),
        {Q(texts.common.ContinueBtn), FlatButton::Color::Gray, true}, {Q(texts.common.BackBtn), FlatButton::Color::Gray},
        ModalConfirm::IconData{"buttons/restart-icon-btn", true});
    // Stored before the answer is awaited, so that OnPlaneCheckAnswered can change the dialog
    // while it is still open.
    _dialog = dialog;
    const bool confirmed = co_await answer;
    // The token is tested first: _session is a member and must not be touched once the screen is
    // gone. A refused answer leaves camera, axis and values on the old plane.
    if (alive.expired() || !_session.AnswerPlaneChange(change, confirmed)) co_return;
    SetLiveCamera();
    if (_liveUI) {
        _liveUI->Values()->ChangeAxis(AxisOf(mode));
        // The fields name the new plane: until its first reading they show its values of the
        // last result shown, not the old plane's.
        if (_shownResult) {
            // ShowResult assigns its argument to _shownResult, so it gets a separate copy and not
            // a reference into that member.
            const ResultMeasurement shown = *_shownResult;
            ShowResult(shown, _session.Evaluation());
            ShowCorrections(shown.ToMeasurementResult());
        }
        // While off target the values stay hidden; OnBackOnTarget shows them later.
        if (!_session.IsOffTarget()) _liveUI->ShowValues();
    }
}

void LiveScreen::OnPlaneCheckAnswered(bool passed, const std::string& message) {
    if (!_dialog) return;
    const auto& t = Internationalization::I18n::Current();
    // Green moves with the outcome: Continue after a passed check, Back after a failed one, where
    // the reason is added to the text.
    if (passed) {
        platform::Forget(_dialog->UpdateContent(Q(t.live.SuccessfulChecking),
                                                {Q(t.common.ContinueBtn), FlatButton::Color::Green, false},
                                                {Q(t.common.BackBtn), FlatButton::Color::Gray}, QString("buttons/Confirm")),
                         "plane check shown");
    } else {
        platform::Forget(_dialog->UpdateContent(Q(t.live.FailedChecking + message),
                                                {Q(t.common.ContinueBtn), FlatButton::Color::Gray, false},
                                                {Q(t.common.BackBtn), FlatButton::Color::Green}, QString("common/Warning")),
                         "plane check failed");
    }
}

platform::Task<void> LiveScreen::OpenReport() {
    if (_session.LastLiveResult()) {
        const auto& texts = Internationalization::I18n::Current();
        // Copied before the question, since new readings may replace the last result while the
        // dialog is open; the user's answer applies to this one.
        const MeasurementResult live = *_session.LastLiveResult();
        const std::weak_ptr<const int> alive = AliveToken();
        // Named, not temporaries of the awaited call: they must outlive the dialog's answer.
        const QString message = Q(texts.live.LiveToControl);
        const ModalConfirm::ButtonData yesButton{Q(texts.common.Yes), FlatButton::Color::Red};
        const ModalConfirm::ButtonData noButton{Q(texts.common.No), FlatButton::Color::Green};
        const ModalConfirm::Icon icon = QString("buttons/Live");
        platform::Task<bool> question = ModalConfirm::Show(RootOf(_refs.ScreenContent), message, yesButton, noButton, icon);
        const bool yes = co_await question;
        if (alive.expired()) co_return;
        // Answering no skips only the filing; the report opens either way, and at once when there
        // was no live result to ask about.
        if (yes) _session.FileControlResult(live);
    }
    if (_refs.ShowReport) _refs.ShowReport();
}

// Takes the corrections by value, because the coroutine is suspended before it reads them and a
// reference could dangle by then.
platform::Task<void> LiveScreen::AnimateInstallingPlates(std::vector<FootCorrections> feetCorrections, float delay) {
    const platform::CancellationToken life = LifeToken();
    // The delay comes in seconds: 1.5 becomes 1500 milliseconds.
    co_await platform::Delay(std::lround(delay * 1000.0f), life);
    auto* setup = MeasurementSetup::Instance();
    auto* stand = MeasuringStandView::FindInstance();
    if (!setup || !stand) co_return;
    const std::vector<FootCorrections> free = setup->GetAvailableCorrections(feetCorrections);
    if (free.empty()) co_return;
    // Uses the first and the last available correction. With a single one both arguments are the
    // same, and the empty list was turned away above because front and back need an element.
    stand->FeetsControl().ShowInstallingPlates(float(free.front().Vertical), float(free.back().Vertical));
    co_await platform::Delay(StartButtonAfterPlatesMs, life);
    // The panel is tested only after the wait, as it may have been released meanwhile. OnStarted
    // hides this button again.
    if (_liveUI && _liveUI->StartLiveBtn()) _liveUI->StartLiveBtn()->Show();
}

void LiveScreen::ExitState() {
    // Ended before the panel and the stand are cleared, so that session events do not bring back
    // what the lines below take away.
    _session.End();
    if (auto* data = DeviceMeasurementDataUI::Instance()) data->Hide();
    if (_liveUI) _liveUI->Hide();
    // Undoes the binding made at the end of EnterState.
    if (auto* heads = HeadsView::Instance()) heads->UnBindRotationHeadsToDevices();
    if (auto* stand = MeasuringStandView::FindInstance()) {
        _liveDisplacement.Kill();
        stand->FeetsControl().HideInstallingPlates();
        stand->DisplacementControl().HideDisplacement();
    }
    if (_liveUI) {
        // The widget stays under the camera's way out and goes once the next blend is over.
        QPointer<LiveUI> widget = _liveUI.Release();
        auto* stand = MeasuringStandView::FindInstance();
        auto* events = stand ? stand->CameraControl().BrainEvents() : nullptr;
        // With no camera events there is no blend to wait for, so the widget has to be deleted
        // here or nothing in this method would do it.
        if (!events) {
            delete widget.data();
            return;
        }
        events->OnceEventListenerCameraFinished([widget](platform::scene3d::VirtualCamera*, platform::scene3d::VirtualCamera*) {
            // The widget may already have been destroyed with its parent before the blend ends;
            // the guarded pointer is then null and it is not deleted twice.
            if (widget) delete widget.data();
        });
    }
}
