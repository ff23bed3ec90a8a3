#include "screens/results/live_screen.h"

#include <cmath>

#include "alignment/math/foot_corrections.h"
#include "alignment/math/machine_view.h"
#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/measure_live/live_alignment_factory.h"
#include "alignment/measure_live/live_alignment_run_algorithm.h"
#include "alignment/measure_live/view_settings.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/i_command_with_result.h"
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

ArvixOpticAlgorithms::Units UnitsNow() {
    const auto* settings = Models::Settings::Instance();
    return settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm;
}

int Digits() {
    const auto* settings = Models::Settings::Instance();
    return settings ? static_cast<int>(settings->ValuesPrecision()) : 2;
}

using StandCameras = MeasuringStandView::Cameras;

StandCameras::Type LiveCameraOf(LiveScreen::Mode mode) {
    return mode == LiveScreen::Mode::Vertical ? StandCameras::Type::LiveVertical : StandCameras::Type::LiveHorizontal;
}

bool TwoFeetLocked() {
    const auto* setup = MeasurementSetup::Instance();
    return setup && setup->BaseBound().IsValid();
}

// The stand's misalignment factors of a result, or none without the job's setup and tolerance.
std::optional<MeasuringStandView::Displacement::MachineViewResult> MachineViewOf(const MeasurementResult& result) {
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

LiveScreen::LiveScreen(BasicAlignment::ScreenManager* ctx, References references)
    : Screen(ctx, AlignmentSteps::LIVE), _refs(std::move(references)) {}

LiveScreen::~LiveScreen() {
    if (g_instance == this) g_instance = nullptr;
    CancelPlaneCheck();
    _liveDisplacement.Kill();
    if (_liveUI) delete _liveUI.data();
}

LiveScreen* LiveScreen::Instance() { return g_instance; }

void LiveScreen::Awake() {
    g_instance = this;
    // The live command refuses to run without a selected result of the results store.
    Command::SetSelectedResultPresent([] {
        const auto* results = ResultsMeasurement::Instance();
        return results && results->SelectedResult().has_value();
    });
}

LiveScreen::Mode LiveScreen::GetStartPositionMode(double aomAngle) {
    const bool horizontal = (aomAngle >= 45.0 && aomAngle <= 135.0) || (aomAngle >= 225.0 && aomAngle <= 315.0);
    return horizontal ? Mode::Horizontal : Mode::Vertical;
}

void LiveScreen::BuildSidebar() {
    using Color = ActionButton::Color;
    _ownedButtons.clear();
    const auto& texts = Internationalization::I18n::Current();
    BasicAlignment::ScreenManager* manager = AlignmentCtx();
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
    auto visit = std::make_shared<int>(0);
    _visit = visit;
    _isLiveAlignment = true;
    _loopRunning = false;
    _passes = 0;
    _shownResult.reset();
    // A result of an earlier visit, maybe of another job, is never filed from this one.
    _lastLiveResult.reset();
    const auto* settings = Models::Settings::Instance();
    _couplingType = settings ? settings->CouplingType() : Models::CouplingType::Standard;
    auto* devices = DeviceUnits::Devices::Instance();
    const Mode start = GetStartPositionMode(devices ? devices->AOM().Angle() : 0.0);
    const auto* results = ResultsMeasurement::Instance();
    const bool growth = results && results->SelectedResult() && results->SelectedResult()->HasThermalGrowth;
    const auto* view = ViewSettings::Instance();
    if (_liveUI) delete _liveUI.data();
    _liveUI = new LiveUI(
        [this](Mode mode) { platform::Forget(ChangePositionMode(mode), "live plane change"); }, start,
        EvaluationValueResultMeasurement::Excellent, EvaluationValueResultMeasurement::Excellent, _couplingType,
        LiveUI::StyleResource, AxisOf(start), 0, 0, view && view->IsTurnedAround(), growth, _refs.HasFootBolts);
    if (_refs.ScreenContent) _refs.ScreenContent->HierarchyAdd(_liveUI);
    _liveUI->Hide();
    BuildSidebar();
    DeviceLink::CommandsExecutionLoop::Instance().ContinueMainCommandsExecution();
    SetStateCommands(Commands{std::make_shared<DeviceUnits::DevicesService::GetAngleCommand>(AngleQueryPeriodMs)}, true);
    co_await Screen::EnterState();
    if (_visit != visit || !ResultsMeasurement::Instance() || !ResultsMeasurement::Instance()->SelectedResult())
        co_return;
    InitializeLiveAlignmentCommand(start);
    platform::Forget(StartLive(visit), "live loop");
    // The setup labels and dimension lines would cover the machines the user watches.
    if (auto* stand = MeasuringStandView::FindInstance()) stand->SetupControl().HideUI();
    if (auto* data = DeviceMeasurementDataUI::Instance()) data->Show();
    const platform::CancellationToken life = LifeToken();
    co_await platform::Delay(HeadsBindDelayMs, life);
    if (_visit != visit) co_return;
    if (auto* heads = HeadsView::Instance()) heads->BindRotationHeadsToDevices();
}

void LiveScreen::InitializeLiveAlignmentCommand(Mode start) {
    auto* results = ResultsMeasurement::Instance();
    auto* setup = MeasurementSetup::Instance();
    const ResultMeasurement& sel = *results->SelectedResult();
    auto calculator = std::make_shared<Models::LiveAlignmentRunAlgorithm>(
        LiveAlignmentFactory::Create(sel.MeasurementVectors, *setup, UnitsNow()));
    _liveAlignmentCommand =
        std::make_shared<Command>(calculator, start, setup->AccumulationTime(), results->LiveAlignmentShift);
    _liveAlignmentCommand->AddMeasurementVectors(sel.MeasurementVectors);
}

void LiveScreen::ShowResult(const ResultMeasurement& r, const EvaluationResultMeasurement& g) {
    if (!_liveUI || !_liveAlignmentCommand) return;
    const bool vertical = _liveAlignmentCommand->IsVertical();
    const bool spacer = _couplingType == Models::CouplingType::SpacerShaft;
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
    const bool horizontal = _liveAlignmentCommand && _liveAlignmentCommand->IsHorizontal();
    const auto* view = ViewSettings::Instance();
    const bool inverted = horizontal && view && view->IsTurnedAround();
    const auto& fields = _liveUI->CorrectionFields();
    for (size_t i = 0; i < corrections.size() && i < fields.size(); ++i) {
        if (!fields[i]) continue;
        fields[i]->SetValue(horizontal ? corrections[i].Horizontal : corrections[i].Vertical, inverted);
    }
}

void LiveScreen::ShowSelectedResult() {
    if (!_selectedResult) return;
    ShowResult(*_selectedResult, _evaluationResultMeasurement);
    ShowCorrections(_selectedResult->ToMeasurementResult());
}

platform::Task<void> LiveScreen::StartLive(std::shared_ptr<int> visit) {
    _loopRunning = true;
    auto* results = ResultsMeasurement::Instance();
    _evaluationResultMeasurement = results->EvaluationSelectedResult().value_or(EvaluationResultMeasurement{});
    _selectedResult = results->SelectedResult();
    ActivateRotationValidation();
    SetLiveCamera();
    if (_liveUI && _liveUI->StartLiveBtn()) _liveUI->StartLiveBtn()->Hide();
    if (auto* stand = MeasuringStandView::FindInstance()) stand->FeetsControl().HideInstallingPlates();
    ShowSelectedResult();
    if (!IsOffTarget()) {
        if (_liveUI) _liveUI->ShowValues();
        // The stand moves to the measured misalignment a while after the values come.
        ShowSelectedDisplacement(InitialDisplacementDelaySec, false);
    }

    auto& loop = DeviceLink::CommandsExecutionLoop::Instance();
    loop.PauseMainCommandsExecution();
    // The screen may be destroyed while a pass is queued: touch it only while it lives.
    const std::weak_ptr<const int> alive = AliveToken();
    co_await loop.ClearOneTimeCommandsBuffers();
    if (alive.expired()) co_return;
    std::shared_ptr<Command> command = _liveAlignmentCommand;
    while (_isLiveAlignment && _visit == visit) {
        auto pass = loop.AddOneTimeCallCommand(command);
        auto handedBack = co_await pass;
        if (alive.expired()) {
            loop.ContinueMainCommandsExecution();
            co_return;
        }
        if (!_isLiveAlignment || _visit != visit) break;
        DeviceLink::CommandsExecutionLoop::CommandPtr executed;
        // Off the plane's rotation a reading is not the plane's: it is dropped.
        if (!IsOffTarget() && handedBack.TryPick(executed) && executed) HandlePass(*executed);
        const platform::CancellationToken life = LifeToken();
        co_await platform::NextFrame(life);
    }
    loop.ContinueMainCommandsExecution();
    if (alive.expired()) co_return;
    if (_visit == visit) _loopRunning = false;
    // A later visit has its own displacement by now.
    if (_visit != visit) co_return;
    _liveDisplacement.Kill();
    if (auto* stand = MeasuringStandView::FindInstance()) stand->DisplacementControl().HideDisplacement();
}

bool LiveScreen::IsOffTarget() const { return _refs.Guard && _refs.Guard->IsActivated() && _refs.Guard->IsEntered(); }

LiveScreen::Plane LiveScreen::CurrentPlane() const {
    const bool vertical = _liveAlignmentCommand && _liveAlignmentCommand->IsVertical();
    return vertical ? Plane::Vertical : Plane::Horizontal;
}

EvaluationValueResultMeasurement LiveScreen::PlaneGrade() const {
    return CurrentPlane() == Plane::Vertical ? _evaluationResultMeasurement.Vertical
                                             : _evaluationResultMeasurement.Horizontal;
}

void LiveScreen::SetLiveCamera() {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand || !_liveAlignmentCommand) return;
    stand->CameraControl().SetActiveCamera(LiveCameraOf(_liveAlignmentCommand->Position()), false);
}

void LiveScreen::ActivateRotationValidation() {
    if (!_refs.Guard || !_liveAlignmentCommand) return;
    const std::weak_ptr<const int> alive = AliveToken();
    _refs.Guard->Activate(
        TargetRotationOf(_liveAlignmentCommand->Position()), PermissibleBoundaryDeg, true, false, true,
        [this, alive] {
            if (!alive.expired()) OnOffTarget();
        },
        [this, alive] {
            if (!alive.expired()) OnBackOnTarget();
        });
}

void LiveScreen::OnOffTarget() {
    _liveDisplacement.Kill();
    if (auto* stand = MeasuringStandView::FindInstance()) stand->DisplacementControl().HideDisplacement();
    if (_liveUI) _liveUI->Hide();
}

void LiveScreen::OnBackOnTarget() {
    if (_isLiveAlignment) {
        if (_liveUI) _liveUI->ShowValues();
        ShowSelectedDisplacement(0.0f, true);
        return;
    }
    // The guard stops because the screen is left: towards a measurement the stand keeps the
    // guidance look while the units are still off.
    BasicAlignment::ScreenManager* manager = AlignmentCtx();
    const bool toMeasurement = manager && _refs.MeasurementScreen && manager->NextState() == _refs.MeasurementScreen;
    if (!toMeasurement || !_refs.Guard || !_refs.Guard->IsEntered()) return;
    if (auto* stand = MeasuringStandView::FindInstance()) {
        stand->CameraControl().SetActiveCamera(StandCameras::Type::Measurement, false);
        stand->SetTransparentMotor(true);
    }
}

void LiveScreen::ShowSelectedDisplacement(float delay, bool disableMovementStand) {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand || !_selectedResult || !TwoFeetLocked()) return;
    const auto view = MachineViewOf(_selectedResult->ToMeasurementResult());
    if (!view) return;
    const auto* setup = MeasurementSetup::Instance();
    platform::Forget(stand->DisplacementControl().ShowDisplacement(
                         PlaneGrade(), *view, delay, CurrentPlane(), disableMovementStand,
                         _couplingType == Models::CouplingType::SpacerShaft, setup->BaseBound().CustomizationEnabled),
                     "live displacement");
}

void LiveScreen::UpdateLiveDisplacement(const MeasurementResult& result) {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand) return;
    const auto view = MachineViewOf(result);
    if (!view) return;
    _liveDisplacement.Kill();
    _liveDisplacement =
        stand->DisplacementControl().ShowLiveDisplacement(PlaneGrade(), *view, LiveDisplacementSec, CurrentPlane());
}

bool LiveScreen::HandlePass(DeviceLink::IExecutableCommand& executed) {
    auto* withResult = dynamic_cast<DeviceLink::ICommandWithResult<MeasurementResult>*>(&executed);
    if (!withResult) return false;
    // A warning on the command (a unit that measured with another accumulation time) does not
    // make its reading wrong: the reading is shown all the same.
    MeasurementResult r;
    Libraries::FailurePtr error;
    if (!withResult->GetCommandResult().TryPick(r, error)) return false;
    r.Round(Digits());
    _lastLiveResult = r;
    ++_passes;
    const ResultMeasurement record = ResultMeasurement::FromMeasurementResult(r, false, {}, false);
    const auto* tolerances = Models::Tolerances::Instance();
    if (tolerances && tolerances->SelectedTolerance())
        _evaluationResultMeasurement = ResultsMeasurement::EvaluateResult(record, *tolerances->SelectedTolerance());
    ShowResult(record, _evaluationResultMeasurement);
    if (TwoFeetLocked()) {
        ShowCorrections(r);
        UpdateLiveDisplacement(r);
    }
    return true;
}

platform::Task<void> LiveScreen::ChangePositionMode(Mode mode) {
    if (!_liveAlignmentCommand || !_isLiveAlignment) co_return;
    std::shared_ptr<Command> command = _liveAlignmentCommand;
    command->Fix(mode);
    // An earlier check still running is given up with its dialog.
    CancelPlaneCheck();
    _planeCheck = std::make_unique<platform::CancellationTokenSource>();
    const platform::CancellationToken checkToken = _planeCheck->Token();
    auto token = std::make_shared<int>(0);
    _planeChange = token;
    std::weak_ptr<int> weak = token;
    const std::weak_ptr<const int> alive = AliveToken();
    const auto& texts = Internationalization::I18n::Current();
    auto [answer, dialog] = ModalConfirm::ShowWithModal(
        RootOf(_refs.ScreenContent), Q(texts.live.TransitionCheck),
        {Q(texts.common.ContinueBtn), FlatButton::Color::Gray, true}, {Q(texts.common.BackBtn), FlatButton::Color::Gray},
        ModalConfirm::IconData{"buttons/restart-icon-btn", true});
    _dialog = dialog;
    QPointer<ModalConfirm> modal = dialog;
    platform::Forget(
        command->ValidatePositionChange(
            mode,
            [this, alive, weak, modal](Command::Shifts shifts) {
                if (alive.expired() || weak.expired() || _planeChange != weak.lock()) return;  // cancelled: dropped
                if (auto* results = ResultsMeasurement::Instance()) {
                    results->LiveAlignmentShift.assign(shifts.begin(), shifts.end());
                    if (results->OnShiftChange) results->OnShiftChange();
                }
                const auto& t = Internationalization::I18n::Current();
                if (modal)
                    platform::Forget(modal->UpdateContent(Q(t.live.SuccessfulChecking),
                                                          {Q(t.common.ContinueBtn), FlatButton::Color::Green, false},
                                                          {Q(t.common.BackBtn), FlatButton::Color::Gray},
                                                          QString("buttons/Confirm")),
                                     "plane check shown");
            },
            [this, alive, weak, modal](std::string message) {
                if (alive.expired() || weak.expired() || _planeChange != weak.lock()) return;
                const auto& t = Internationalization::I18n::Current();
                if (modal)
                    platform::Forget(modal->UpdateContent(Q(t.live.FailedChecking + message),
                                                          {Q(t.common.ContinueBtn), FlatButton::Color::Gray, false},
                                                          {Q(t.common.BackBtn), FlatButton::Color::Green},
                                                          QString("common/Warning")),
                                     "plane check failed");
            },
            checkToken),
        "plane check");
    const bool confirmed = co_await answer;
    if (alive.expired() || _planeChange != token) co_return;
    _planeChange.reset();  // later answers of this check are dropped
    // Given up: the check stops and none of its shifts reach the calculator.
    if (!confirmed) CancelPlaneCheck();
    if (!confirmed || !_isLiveAlignment || _liveAlignmentCommand != command) co_return;
    command->ChangePosition(mode);
    if (_liveUI) _liveUI->SetMode(mode);
    // The new plane's rotation is held from here on.
    ActivateRotationValidation();
    SetLiveCamera();
    if (_liveUI) {
        _liveUI->Values()->ChangeAxis(AxisOf(mode));
        // The fields name the new plane: until its first reading they show its values of the
        // last result shown, not the old plane's.
        if (_shownResult) {
            const ResultMeasurement shown = *_shownResult;
            ShowResult(shown, _evaluationResultMeasurement);
            ShowCorrections(shown.ToMeasurementResult());
        }
        if (!IsOffTarget()) _liveUI->ShowValues();
    }
}

void LiveScreen::CancelPlaneCheck() {
    if (_planeCheck) _planeCheck->Cancel();
    _planeCheck.reset();
}

platform::Task<void> LiveScreen::OpenReport() {
    if (_lastLiveResult) {
        const auto& texts = Internationalization::I18n::Current();
        const MeasurementResult live = *_lastLiveResult;
        const std::weak_ptr<const int> alive = AliveToken();
        // Named, not temporaries of the awaited call: they must outlive the dialog's answer.
        const QString message = Q(texts.live.LiveToControl);
        const ModalConfirm::ButtonData yesButton{Q(texts.common.Yes), FlatButton::Color::Red};
        const ModalConfirm::ButtonData noButton{Q(texts.common.No), FlatButton::Color::Green};
        const ModalConfirm::Icon icon = QString("buttons/Live");
        platform::Task<bool> question = ModalConfirm::Show(RootOf(_refs.ScreenContent), message, yesButton, noButton, icon);
        const bool yes = co_await question;
        if (alive.expired()) co_return;
        auto* results = ResultsMeasurement::Instance();
        if (yes && results && results->SelectedResult() && _lastLiveResult) {
            const ResultMeasurement sel = *results->SelectedResult();
            ResultMeasurement record =
                ResultMeasurement::FromMeasurementResult(live, true, sel.MeasurementVectors, sel.HasThermalGrowth);
            record.Info = MeasurementInfo{MeasurementMethodType::LiveAlignment, 0, 0, 0};
            results->AddResult(record, ResultsMeasurement::PhaseType::Control);
            // Filed once: another press of Report does not file it again.
            _lastLiveResult.reset();
        }
    }
    if (_refs.ShowReport) _refs.ShowReport();
}

void LiveScreen::EnterAdjustableSupport() {
    // One loop per visit: a second one would queue every reading twice.
    if (!_isLiveAlignment || !_liveAlignmentCommand || !_visit || _loopRunning) return;
    platform::Forget(StartLive(_visit), "live loop");
}

platform::Task<void> LiveScreen::AnimateInstallingPlates(std::vector<FootCorrections> feetCorrections, float delay) {
    const platform::CancellationToken life = LifeToken();
    co_await platform::Delay(std::lround(delay * 1000.0f), life);
    auto* setup = MeasurementSetup::Instance();
    auto* stand = MeasuringStandView::FindInstance();
    if (!setup || !stand) co_return;
    const std::vector<FootCorrections> free = setup->GetAvailableCorrections(feetCorrections);
    if (free.empty()) co_return;
    stand->FeetsControl().ShowInstallingPlates(float(free.front().Vertical), float(free.back().Vertical));
    co_await platform::Delay(StartButtonAfterPlatesMs, life);
    if (_liveUI && _liveUI->StartLiveBtn()) _liveUI->StartLiveBtn()->Show();
}

void LiveScreen::ExitState() {
    if (_liveAlignmentCommand) {
        const auto shifts = _liveAlignmentCommand->Fix(_liveAlignmentCommand->Position());
        if (auto* results = ResultsMeasurement::Instance()) {
            results->LiveAlignmentShift.assign(shifts.begin(), shifts.end());
            if (results->OnShiftChange) results->OnShiftChange();
        }
    }
    _isLiveAlignment = false;
    _visit = std::make_shared<int>(0);
    _planeChange.reset();
    CancelPlaneCheck();
    if (auto* data = DeviceMeasurementDataUI::Instance()) data->Hide();
    if (_refs.Guard) _refs.Guard->Deactivate();
    if (_liveUI) _liveUI->Hide();
    if (auto* heads = HeadsView::Instance()) heads->UnBindRotationHeadsToDevices();
    if (auto* stand = MeasuringStandView::FindInstance()) {
        _liveDisplacement.Kill();
        stand->FeetsControl().HideInstallingPlates();
        stand->DisplacementControl().HideDisplacement();
    }
    if (_liveUI) {
        // The widget stays under the camera's way out and goes once the next blend is over.
        QPointer<LiveUI> widget = _liveUI;
        _liveUI = nullptr;
        auto* stand = MeasuringStandView::FindInstance();
        auto* events = stand ? stand->CameraControl().BrainEvents() : nullptr;
        if (!events) {
            delete widget.data();
            return;
        }
        events->OnceEventListenerCameraFinished([widget](platform::scene3d::VirtualCamera*, platform::scene3d::VirtualCamera*) {
            if (widget) delete widget.data();
        });
    }
}
