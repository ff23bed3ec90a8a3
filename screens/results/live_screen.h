#pragma once
// The state of the alignment scene in which the machine is moved while the result and the foot
// corrections of one plane follow live. The plane can be changed after a position check, and the
// last live result can be filed as a control result before the report opens.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "ui/kit/modal_confirm.h"
#include "alignment/math/measurement_result.h"
#include "alignment/models/result_measurement.h"
#include "device/units/facade/live_alignment_command.h"
#include "platform/qt/element.h"
#include "screens/results/live_ui.h"
#include "screens/setup/screen.h"

class ActionButton;
class ModalConfirm;

class LiveScreen : public BasicAlignment::Screen {
public:
    using Mode = DeviceUnits::ILiveAlignment::LiveAlignmentMode;
    using Command = DeviceUnits::DevicesService::LiveAlignmentCommand;

    static constexpr int AngleQueryPeriodMs = 100;
    static constexpr int WidgetRemoveDelayMs = 500;
    static constexpr int HeadsBindDelayMs = 300;

    struct References {
        platform::ui::Element* ScreenContent = nullptr;
        BasicAlignment::Screen* ResultScreen = nullptr;
        BasicAlignment::Screen* MeasurementScreen = nullptr;
        // Opens the report page.
        std::function<void()> ShowReport;
        // The stand model has foot bolts, so feet can be locked.
        bool HasFootBolts = true;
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

    LiveUI* Widget() const { return _liveUI; }
    const std::shared_ptr<Command>& LiveCommand() const { return _liveAlignmentCommand; }
    const std::optional<MeasurementResult>& LastLiveResult() const { return _lastLiveResult; }
    bool IsLive() const { return _isLiveAlignment; }
    ModalConfirm* OpenDialog() const { return _dialog; }
    int Passes() const { return _passes; }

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

    References _refs;
    QPointer<LiveUI> _liveUI;
    Models::CouplingType _couplingType = Models::CouplingType::Standard;
    bool _isLiveAlignment = false;
    std::shared_ptr<Command> _liveAlignmentCommand;
    EvaluationResultMeasurement _evaluationResultMeasurement;
    std::optional<ResultMeasurement> _selectedResult;
    std::optional<MeasurementResult> _lastLiveResult;
    std::vector<std::unique_ptr<ActionButton>> _ownedButtons;
    std::shared_ptr<int> _visit;
    // Replaced by every plane change: the answers of a cancelled check are dropped.
    std::shared_ptr<int> _planeChange;
    QPointer<ModalConfirm> _dialog;
    int _passes = 0;
};
