/*
 * Drives a live visit as a coroutine that queues one command again and again and publishes its
 * readings through events. Begin hands out a visit number, Start builds the command for that
 * number, and Run repeats the passes until End or a newer visit changes the number. A plane change
 * is asked, checked and answered under a number of its own, so late answers can be told apart.
 * Since coroutines and callbacks can outlive the session, they watch a weak pointer to _alive
 * before touching members.
 */
#include "alignment/measure_live/live_session.h"

#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/measure_live/live_alignment_factory.h"
#include "alignment/measure_live/live_alignment_run_algorithm.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/i_command_with_result.h"
#include "device/units/facade/devices.h"
#include "platform/core/awaitables.h"

namespace {

ArvixOpticAlgorithms::Units UnitsNow() {
    const auto* settings = Models::Settings::Instance();
    return settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm;
}

int Digits() {
    const auto* settings = Models::Settings::Instance();
    return settings ? static_cast<int>(settings->ValuesPrecision()) : 2;
}

}  // namespace

LiveSession::LiveSession(ValidateTargetDevicesRotation* guard) : _guard(guard) {
    // The live command refuses to run without a selected result of the results store.
    Command::SetSelectedResultPresent([] {
        const auto* results = ResultsMeasurement::Instance();
        return results && results->SelectedResult().has_value();
    });
}

LiveSession::~LiveSession() {
    CancelPlaneCheck();
    // Ends the frame wait in Run, which holds this token.
    _life.Cancel();
}

LiveSession::Mode LiveSession::GetStartPositionMode(double aomAngle) {
    // The same ranges as in LiveAlignmentFactory::StartMode; the two must be changed together.
    const bool horizontal = (aomAngle >= 45.0 && aomAngle <= 135.0) || (aomAngle >= 225.0 && aomAngle <= 315.0);
    return horizontal ? Mode::Horizontal : Mode::Vertical;
}

int LiveSession::Begin() {
    // Numbers start at 1 and are not reused within a session, which leaves 0 free to mean that no
    // visit is on.
    _visit = ++_visits;
    _isLive = true;
    // A loop that ended with an earlier visit leaves this flag set, so it has to be cleared for
    // the new one.
    _loopRunning = false;
    _passes = 0;
    // A result of an earlier visit, maybe of another job, is never filed from this one.
    _lastLiveResult.reset();
    auto* devices = DeviceUnits::Devices::Instance();
    // Without devices the angle counts as 0, which gives Vertical.
    _startMode = GetStartPositionMode(devices ? devices->AOM().Angle() : 0.0);
    return _visit;
}

bool LiveSession::Start(int visit) {
    auto* results = ResultsMeasurement::Instance();
    auto* setup = MeasurementSetup::Instance();
    // A caller that waited between Begin and Start may come back with an outdated number; nothing
    // is built for it.
    if (_visit != visit || !results || !results->SelectedResult() || !setup) return false;
    const ResultMeasurement& sel = *results->SelectedResult();
    auto calculator = std::make_shared<Models::LiveAlignmentRunAlgorithm>(
        LiveAlignmentFactory::Create(sel.MeasurementVectors, *setup, UnitsNow()));
    // The shifts stored with the results, for instance by End, go into the new command.
    _command = std::make_shared<Command>(calculator, _startMode, setup->AccumulationTime(), results->LiveAlignmentShift);
    _command->AddMeasurementVectors(sel.MeasurementVectors);
    platform::Forget(Run(visit), "live loop");
    return true;
}

void LiveSession::Resume() {
    // One loop per visit: a second one would queue every reading twice.
    if (!_isLive || !_command || !_visit || _loopRunning) return;
    platform::Forget(Run(_visit), "live loop");
}

platform::Task<void> LiveSession::Run(int visit) {
    _loopRunning = true;
    auto* results = ResultsMeasurement::Instance();
    // Until a reading is graded, Evaluation() shows the grades of the selected result, so both are
    // set before Started is raised.
    _evaluation = results->EvaluationSelectedResult().value_or(EvaluationResultMeasurement{});
    _selectedResult = results->SelectedResult();
    ActivateRotationGuard();
    Started.Invoke();

    auto& loop = DeviceLink::CommandsExecutionLoop::Instance();
    // The regular commands are held back so that the live passes have the loop to themselves.
    loop.PauseMainCommandsExecution();
    // The session may be destroyed while a pass is queued: touch it only while it lives.
    const std::weak_ptr<const int> alive = _alive;
    co_await loop.ClearOneTimeCommandsBuffers();
    if (alive.expired()) co_return;
    // This copy keeps the command alive across the waits and keeps the loop on one command even if
    // _command is replaced.
    std::shared_ptr<Command> command = _command;
    while (_isLive && _visit == visit) {
        auto pass = loop.AddOneTimeCallCommand(command);
        auto handedBack = co_await pass;
        if (alive.expired()) {
            // Returning here skips the call after the loop, so the regular commands are released
            // first.
            loop.ContinueMainCommandsExecution();
            co_return;
        }
        // The visit may have ended or been replaced while the pass was awaited; its reading is
        // then dropped.
        if (!_isLive || _visit != visit) break;
        DeviceLink::CommandsExecutionLoop::CommandPtr executed;
        // Off the plane's rotation a reading is not the plane's: it is dropped.
        if (!IsOffTarget() && handedBack.TryPick(executed) && executed) HandlePass(*executed);
        const platform::CancellationToken life = _life.Token();
        // Waiting a frame between passes gives the rest of the program its turn.
        co_await platform::NextFrame(life);
    }
    loop.ContinueMainCommandsExecution();
    // Only the loop of the current visit clears the flag. An older loop finishing late would
    // otherwise clear it for the newer one, and Resume could then start a second loop.
    if (!alive.expired() && _visit == visit) _loopRunning = false;
}

// Returns true only for a reading that was stored and published. A command of another kind or a
// failed result changes nothing.
bool LiveSession::HandlePass(DeviceLink::IExecutableCommand& executed) {
    auto* withResult = dynamic_cast<DeviceLink::ICommandWithResult<MeasurementResult>*>(&executed);
    if (!withResult) return false;
    // A warning on the command (a unit that measured with another accumulation time) does not
    // make its reading wrong: the reading counts all the same.
    MeasurementResult r;
    Libraries::FailurePtr error;
    if (!withResult->GetCommandResult().TryPick(r, error)) return false;
    // Rounding comes first so that the stored, graded and published values agree.
    r.Round(Digits());
    _lastLiveResult = r;
    ++_passes;
    const ResultMeasurement record = ResultMeasurement::FromMeasurementResult(r, false, {}, false);
    // Grading is done before the event, so listeners find this reading's grades in Evaluation().
    // Without a selected tolerance the previous grades stay.
    const auto* tolerances = Models::Tolerances::Instance();
    if (tolerances && tolerances->SelectedTolerance())
        _evaluation = ResultsMeasurement::EvaluateResult(record, *tolerances->SelectedTolerance());
    Reading.Invoke(r, record);
    return true;
}

// The guard clears its entered flag after its exit callback. Inside BackOnTarget this is therefore
// still true when the units reached the rotation, but false when the guard is being deactivated;
// IsGuiding() is true in both cases.
bool LiveSession::IsOffTarget() const { return _guard && _guard->IsActivated() && _guard->IsEntered(); }

bool LiveSession::IsGuiding() const { return _guard && _guard->IsEntered(); }

void LiveSession::ActivateRotationGuard() {
    if (!_guard || !_command) return;
    const std::weak_ptr<const int> alive = _alive;
    // Vertical is held at 0 degrees and Horizontal at 90, each with a boundary of 35. Activating
    // again closes the previous hold first, which raises BackOnTarget if guidance was showing.
    _guard->Activate(
        TargetRotationOf(_command->Position()), PermissibleBoundaryDeg, true, false, true,
        [this, alive] {
            if (!alive.expired()) OffTarget.Invoke();
        },
        [this, alive] {
            if (!alive.expired()) BackOnTarget.Invoke();
        });
}

int LiveSession::AskPlaneChange(Mode mode) {
    if (!_command || !_isLive) return 0;
    std::shared_ptr<Command> command = _command;
    // The shifts are fixed for the new plane before the check starts.
    command->Fix(mode);
    // An earlier check still running is given up.
    CancelPlaneCheck();
    _planeCheck = std::make_unique<platform::CancellationTokenSource>();
    // Each request gets a fresh number, and the callbacks compare it with _planeChange. If change
    // 1 is replaced by change 2, a late answer to 1 finds 2 there and is dropped.
    const int change = ++_planeChanges;
    _planeChange = change;
    _changeMode = mode;
    // Remembered so that the answer can be matched to the command it was asked for.
    _changing = command;
    const std::weak_ptr<const int> alive = _alive;
    platform::Forget(
        command->ValidatePositionChange(
            mode,
            [this, alive, change](Command::Shifts shifts) {
                if (alive.expired() || _planeChange != change) return;  // cancelled: dropped
                // The shifts are stored before the event, so its listeners already find them in
                // the results.
                StoreShifts(shifts);
                PlaneCheckPassed.Invoke();
            },
            [this, alive, change](std::string message) {
                if (alive.expired() || _planeChange != change) return;
                PlaneCheckFailed.Invoke(message);
            },
            _planeCheck->Token()),
        "plane check");
    return change;
}

bool LiveSession::AnswerPlaneChange(int change, bool confirmed) {
    // A change number works for one answer only; a second one finds 0 or a newer number and
    // returns false.
    if (change == 0 || _planeChange != change) return false;
    _planeChange = 0;  // later answers of this check are dropped
    std::shared_ptr<Command> command = std::move(_changing);
    // Given up: the check stops and none of its shifts reach the calculator.
    if (!confirmed) CancelPlaneCheck();
    // Even a confirmed change is refused when the visit has ended or Start has built another
    // command since.
    if (!confirmed || !_isLive || _command != command) return false;
    // The command moves first because ActivateRotationGuard takes the target rotation from its
    // position.
    command->ChangePosition(_changeMode);
    PlaneChanged.Invoke(_changeMode);
    // The new plane's rotation is held from here on.
    ActivateRotationGuard();
    return true;
}

// Does nothing when no check is running. The source is cancelled before it is released, since
// dropping it alone would not ask the check to stop.
void LiveSession::CancelPlaneCheck() {
    if (_planeCheck) _planeCheck->Cancel();
    _planeCheck.reset();
}

bool LiveSession::FileControlResult(const MeasurementResult& live) {
    auto* results = ResultsMeasurement::Instance();
    // The last reading only marks that something is left to file; what gets filed is the reading
    // passed in. End doesn't clear it, so filing still works after the visit, until the next
    // Begin.
    if (!results || !results->SelectedResult() || !_lastLiveResult) return false;
    const ResultMeasurement sel = *results->SelectedResult();
    // A live reading brings no vectors of its own, so they and the thermal growth flag come from
    // the selected result.
    ResultMeasurement record = ResultMeasurement::FromMeasurementResult(live, true, sel.MeasurementVectors, sel.HasThermalGrowth);
    record.Info = MeasurementInfo{MeasurementMethodType::LiveAlignment, 0, 0, 0};
    results->AddResult(record, ResultsMeasurement::PhaseType::Control);
    // Filed once: a second question of the same visit files nothing.
    _lastLiveResult.reset();
    return true;
}

void LiveSession::StoreShifts(const Command::Shifts& shifts) {
    auto* results = ResultsMeasurement::Instance();
    if (!results) return;
    // The new shifts must be in place before the callback announces them.
    results->LiveAlignmentShift.assign(shifts.begin(), shifts.end());
    if (results->OnShiftChange) results->OnShiftChange();
}

void LiveSession::End() {
    // Done while the command still stands in its last plane, so the stored shifts belong to that
    // plane. The command is kept, and Plane() still answers after the end.
    if (_command) StoreShifts(_command->Fix(_command->Position()));
    _isLive = false;
    // Run sees the cleared flag and number at its next check and leaves; a pass already queued is
    // awaited first, and its reading is dropped.
    _visit = 0;
    _planeChange = 0;
    _changing.reset();
    CancelPlaneCheck();
    // Comes last: if guidance was showing, this raises BackOnTarget, and its listeners then find
    // IsLive() already false.
    if (_guard) _guard->Deactivate();
}
