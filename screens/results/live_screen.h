#pragma once
// The state of the alignment scene in which the machine is moved while the result and the foot
// corrections of one plane follow live. The screen shows what its live session reports: the plane
// can be changed after a position check, and the last live result can be filed as a control
// result before the report opens.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "alignment/math/foot_corrections.h"
#include "alignment/math/measurement_result.h"
#include "alignment/measure_live/live_session.h"
#include "alignment/models/result_measurement.h"
#include "platform/qt/owned_element.h"
#include "platform/core/event.h"
#include "platform/qt/element.h"
#include "screens/results/live_ui.h"
#include "screens/flow/screen.h"
#include "screens/stand/stand_displacement.h"
#include "ui/kit/modal_confirm.h"

class ValidateTargetDevicesRotation;

class ActionButton;
class ModalConfirm;

class LiveScreen : public BasicAlignment::Screen {
public:
    using Mode = LiveSession::Mode;

    static constexpr int AngleQueryPeriodMs = 100;
    static constexpr int HeadsBindDelayMs = 300;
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

    platform::Task<void> EnterState() override;
    void ExitState() override;
    platform::Task<void> ChangePositionMode(Mode mode);
    platform::Task<void> OpenReport();
    // Starts the live routine of this visit (once the machine stands on its adjustable support).
    void EnterAdjustableSupport() { _session.Resume(); }
    // After delay seconds the shim plates of the first and the last free foot, 5.5 s later the
    // widget's start button.
    platform::Task<void> AnimateInstallingPlates(std::vector<FootCorrections> feetCorrections, float delay);
    static constexpr int StartButtonAfterPlatesMs = 5500;

    LiveSession& Session() { return _session; }
    const LiveSession& Session() const { return _session; }
    LiveUI* Widget() const { return _liveUI; }
    ModalConfirm* OpenDialog() const { return _dialog; }

protected:
    void Awake() override;

private:
    void BuildSidebar();
    void BindSession();
    void OnStarted();
    void OnReading(const MeasurementResult& r, const ResultMeasurement& record);
    void OnPlaneCheckAnswered(bool passed, const std::string& message);
    void ShowResult(const ResultMeasurement& shown, const EvaluationResultMeasurement& grades);
    void ShowCorrections(const MeasurementResult& result);
    void ShowSelectedResult();
    void OnOffTarget();
    void OnBackOnTarget();
    void SetLiveCamera();
    using Plane = MeasuringStandView::Displacement::Position;
    Plane CurrentPlane() const;
    EvaluationValueResultMeasurement PlaneGrade() const;
    // Moves the stand to the selected result's misalignment (or only shows its lines).
    void ShowSelectedDisplacement(float delay, bool disableMovementStand);
    void UpdateLiveDisplacement(const MeasurementResult& result);

    References _refs;
    LiveSession _session;
    std::vector<platform::Unsubscribe> _sessionBindings;
    platform::ui::OwnedElement<LiveUI> _liveUI;
    Models::CouplingType _couplingType = Models::CouplingType::Standard;
    // The result whose values the fields show (the selected one, then each live one).
    std::optional<ResultMeasurement> _shownResult;
    std::vector<std::unique_ptr<ActionButton>> _ownedButtons;
    QPointer<ModalConfirm> _dialog;
    platform::tween::Sequence _liveDisplacement;
};
