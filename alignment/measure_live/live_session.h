#pragma once
// One visit of live alignment: the live command built from the selected result, its passes on the
// command loop while the machine is moved, the change to the other plane after a position check,
// the rotation guard that holds the units at the plane's rotation, and the last reading filed as a
// control result. What is shown follows the events; the screen owns none of these steps.
#include <memory>
#include <optional>
#include <string>

#include "alignment/math/measurement_result.h"
#include "alignment/models/result_measurement.h"
#include "device/units/facade/live_alignment_command.h"
#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/core/task.h"

class ValidateTargetDevicesRotation;

namespace DeviceLink {
class IExecutableCommand;
}

class LiveSession {
public:
    using Mode = DeviceUnits::ILiveAlignment::LiveAlignmentMode;
    using Command = DeviceUnits::DevicesService::LiveAlignmentCommand;

    // The units count as in the plane while within this many degrees of its rotation.
    static constexpr int PermissibleBoundaryDeg = 35;

    // Without a guard the readings always count.
    explicit LiveSession(ValidateTargetDevicesRotation* guard = nullptr);
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Horizontal when the movable unit stands within 45 to 135 or 225 to 315 degrees.
    static Mode GetStartPositionMode(double aomAngle);
    // The guard's rotation for a plane.
    static int TargetRotationOf(Mode mode) { return mode == Mode::Vertical ? 0 : 90; }

    // A new visit: the readings of an earlier one (maybe of another job) are forgotten and its
    // plane is taken from the movable unit's angle. Returns the visit's number.
    int Begin();
    bool IsVisit(int visit) const { return _visit == visit; }
    Mode StartMode() const { return _startMode; }
    // Builds the live command from the selected result and starts the passes; false (nothing
    // started) when the visit is over or no result is selected.
    bool Start(int visit);
    // Starts the passes again once the machine stands on its adjustable support; one loop per
    // visit.
    void Resume();
    // The visit ends: the shifts of the plane as the machine stands are stored with the results,
    // the passes and the plane check stop and the guard lets the units go.
    void End();

    // Fixes the shifts for mode and starts its position check, answered by PlaneCheckPassed or
    // PlaneCheckFailed. Returns the change's number for AnswerPlaneChange, 0 when none can start.
    // A change still being checked is given up.
    int AskPlaneChange(Mode mode);
    // The user's answer to a change: true when the plane changed. An answer to a change that was
    // replaced or ended does nothing; a refusal stops the check and keeps its shifts out.
    bool AnswerPlaneChange(int change, bool confirmed);

    // Files a live reading (the one the user was asked about) as a control result of the
    // selected result, once: false when there is nothing to file.
    bool FileControlResult(const MeasurementResult& live);

    bool IsLive() const { return _isLive; }
    const std::shared_ptr<Command>& LiveCommand() const { return _command; }
    Mode Plane() const { return _command && _command->IsVertical() ? Mode::Vertical : Mode::Horizontal; }
    const std::optional<MeasurementResult>& LastLiveResult() const { return _lastLiveResult; }
    int Passes() const { return _passes; }
    // The result measured before the visit and the grades of what is shown (the last reading's
    // once there is one).
    const std::optional<ResultMeasurement>& SelectedResult() const { return _selectedResult; }
    const EvaluationResultMeasurement& Evaluation() const { return _evaluation; }
    // The units are off the plane's rotation: no reading counts.
    bool IsOffTarget() const;
    // The guard shows its guidance (also while it stops).
    bool IsGuiding() const;

    // The passes begin; the selected result is what the values show until the first reading.
    platform::Event<> Started;
    // A reading that counts, rounded to the shown precision, with its record (graded in
    // Evaluation()).
    platform::Event<const MeasurementResult&, const ResultMeasurement&> Reading;
    // The units left the plane's rotation, and came back (or the guard stopped).
    platform::Event<> OffTarget;
    platform::Event<> BackOnTarget;
    // The answers of the position check of the current change.
    platform::Event<> PlaneCheckPassed;
    platform::Event<const std::string&> PlaneCheckFailed;
    // The command calculates in the new plane; the guard takes up its rotation right after.
    platform::Event<Mode> PlaneChanged;

private:
    platform::Task<void> Run(int visit);
    bool HandlePass(DeviceLink::IExecutableCommand& executed);
    void ActivateRotationGuard();
    void CancelPlaneCheck();
    static void StoreShifts(const Command::Shifts& shifts);

    ValidateTargetDevicesRotation* _guard;
    bool _isLive = false;
    bool _loopRunning = false;
    int _visit = 0;
    int _visits = 0;
    Mode _startMode = Mode::Horizontal;
    std::shared_ptr<Command> _command;
    EvaluationResultMeasurement _evaluation;
    std::optional<ResultMeasurement> _selectedResult;
    std::optional<MeasurementResult> _lastLiveResult;
    int _passes = 0;
    // The change being checked or asked (0: none), its plane and the command it changes.
    int _planeChange = 0;
    int _planeChanges = 0;
    Mode _changeMode = Mode::Horizontal;
    std::shared_ptr<Command> _changing;
    // The position check of the plane change in progress.
    std::unique_ptr<platform::CancellationTokenSource> _planeCheck;
    platform::CancellationTokenSource _life;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
