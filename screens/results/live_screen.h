#pragma once
// The state of the alignment scene in which the machine is moved while the result and the foot
// corrections of one plane follow live. The plane can be changed after a position check, and the
// last live result can be filed as a control result before the report opens.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "ui/kit/modal_confirm.h"
#include "alignment/math/foot_corrections.h"
#include "alignment/math/measurement_result.h"
#include "alignment/models/result_measurement.h"
#include "device/units/facade/live_alignment_command.h"
#include "platform/core/cancellation.h"
#include "platform/qt/element.h"
#include "screens/results/live_ui.h"
#include "screens/flow/screen.h"
#include "screens/stand/stand_displacement.h"

class ValidateTargetDevicesRotation;

class ActionButton;
class ModalConfirm;

class LiveScreen : public BasicAlignment::Screen {
public:
    using Mode = DeviceUnits::ILiveAlignment::LiveAlignmentMode;
    using Command = DeviceUnits::DevicesService::LiveAlignmentCommand;

    static constexpr int AngleQueryPeriodMs = 100;
    static constexpr int HeadsBindDelayMs = 300;
    // The units count as in the plane while within this many degrees of its rotation.
    static constexpr int PermissibleBoundaryDeg = 35;
    static constexpr float InitialDisplacementDelaySec = 2.0f;
    static constexpr float LiveDisplacementSec = 0.5f;

    struct References {
        platform::ui::Element* ScreenContent = nullptr;
        BasicAlignment::Screen* ResultScreen = nullptr;
        BasicAlignment::Screen* MeasurementScreen = nullptr;
        // Opens the report page.
        std::function<void()> ShowReport;
        // The stand model has foot bolts, so feet can be locked.
        bool HasFootBolts = true;
        // Holds the units at the plane's rotation; none: the values are always shown.
        ValidateTargetDevicesRotation* Guard = nullptr;
    };

    LiveScreen(BasicAlignment::ScreenManager* ctx, References references);
    ~LiveScreen() override;

    static LiveScreen* Instance();
    // Horizontal when the movable unit stands within 45 to 135 or 225 to 315 degrees.
    static Mode GetStartPositionMode(double aomAngle);

    platform::Task<void> EnterState() override;
    void ExitState() override;
    platform::Task<void> ChangePositionMode(Mode mode);
    platform::Task<void> OpenReport();
    // Starts the live routine of this visit (once the machine stands on its adjustable support).
    void EnterAdjustableSupport();
    // After delay seconds the shim plates of the first and the last free foot, 5.5 s later the
    // widget's start button.
    platform::Task<void> AnimateInstallingPlates(std::vector<FootCorrections> feetCorrections, float delay);
    static constexpr int StartButtonAfterPlatesMs = 5500;

    LiveUI* Widget() const { return _liveUI; }
    const std::shared_ptr<Command>& LiveCommand() const { return _liveAlignmentCommand; }
    const std::optional<MeasurementResult>& LastLiveResult() const { return _lastLiveResult; }
    bool IsLive() const { return _isLiveAlignment; }
    ModalConfirm* OpenDialog() const { return _dialog; }
    int Passes() const { return _passes; }
    // The units are off the plane's rotation: the values are hidden and no pass counts.
    bool IsOffTarget() const;
    // The guard's rotation for a plane.
    static int TargetRotationOf(Mode mode) { return mode == Mode::Vertical ? 0 : 90; }

protected:
    void Awake() override;

private:
    void BuildSidebar();
    void InitializeLiveAlignmentCommand(Mode start);
    platform::Task<void> StartLive(std::shared_ptr<int> visit);
    void ShowResult(const ResultMeasurement& shown, const EvaluationResultMeasurement& grades);
    void ShowCorrections(const MeasurementResult& result);
    void ShowSelectedResult();
    bool HandlePass(DeviceLink::IExecutableCommand& executed);
    void ActivateRotationValidation();
    void OnOffTarget();
    void OnBackOnTarget();
    void SetLiveCamera();
    using Plane = MeasuringStandView::Displacement::Position;
    Plane CurrentPlane() const;
    EvaluationValueResultMeasurement PlaneGrade() const;
    // Moves the stand to the selected result's misalignment (or only shows its lines).
    void ShowSelectedDisplacement(float delay, bool disableMovementStand);
    void UpdateLiveDisplacement(const MeasurementResult& result);
    void CancelPlaneCheck();

    References _refs;
    QPointer<LiveUI> _liveUI;
    Models::CouplingType _couplingType = Models::CouplingType::Standard;
    bool _isLiveAlignment = false;
    std::shared_ptr<Command> _liveAlignmentCommand;
    EvaluationResultMeasurement _evaluationResultMeasurement;
    std::optional<ResultMeasurement> _selectedResult;
    std::optional<MeasurementResult> _lastLiveResult;
    // The result whose values the fields show (the selected one, then each live one).
    std::optional<ResultMeasurement> _shownResult;
    // The position check of the plane change in progress.
    std::unique_ptr<platform::CancellationTokenSource> _planeCheck;
    std::vector<std::unique_ptr<ActionButton>> _ownedButtons;
    std::shared_ptr<int> _visit;
    // Replaced by every plane change: the answers of a cancelled check are dropped.
    std::shared_ptr<int> _planeChange;
    QPointer<ModalConfirm> _dialog;
    platform::tween::Sequence _liveDisplacement;
    int _passes = 0;
    bool _loopRunning = false;
};
