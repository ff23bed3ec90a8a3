#pragma once
// The measurement being taken: the selected method, the stage, the completed steps, the progress
// of the running step, the result so far, and what the last calculation produced. Actions start
// and return at once; callers follow the observable properties.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alignment/math/completed_measurement_data.h"
#include "alignment/math/measurement_step.h"
#include "alignment/measure/measurement_method.h"
#include "alignment/measure/measurement_method_view_data.h"
#include "alignment/measure/mirel_spin_method.h"
#include "alignment/models/result_measurement.h"
#include "core/failure.h"
#include "core/model/reactive_model_behaviour.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/measure_continuous_command.h"
#include "platform/core/async_semaphore.h"
#include "platform/core/event.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"

enum class MeasurementStage : int32_t { PreStart = 0, Measuring = 1, Finished = 2 };

namespace Models {

// The measuring-information overlay, as far as the measurement drives it.
class IMeasuringInformationView {
public:
    virtual ~IMeasuringInformationView() = default;
    virtual void SetProgress(const MeasurementInfo& normalized) = 0;
    virtual void ClearProgress() = 0;
};

class Measurement : public Libraries::ReactiveModelBehaviour,
                    public DeviceUnits::IContinuousMeasurementInfo,
                    public DeviceUnits::IContinuousMethodResults {
public:
    using Steps = std::shared_ptr<const std::vector<MeasurementStep>>;

    static constexpr std::pair<float, float> LASER_VALUE_BOUNDARY{-14.0f, 14.0f};
    static constexpr int STANDARD_FAILURE_LINE = 257;
    static constexpr int PROGRESS_RESET_DELAY_MS = 400;
    static constexpr const char* LOG_CATEGORY = "alignment.measure";

    Measurement();
    ~Measurement() override;

    static Measurement* Instance() { return _instance.Get(); }
    // The method registry: one object per method for the whole run of the application.
    static MeasurementMethod* Method(MeasurementMethodType type);

    // Becomes the instance and plugs itself into the unit operations and the results store.
    void Initialize() override;

    MeasurementMethodType CurrentMethod() const { return _currentMethod.Get(); }
    MeasurementMethod& CurrentMethodInstance() const { return *Method(_currentMethod.Peek()); }
    MeasurementStage Stage() const { return _stage.Get(); }
    const Steps& CompletedMeasurementSteps() const { return _completedMeasurementSteps.Get(); }
    int CurrentStep() const { return _currentStep.Get(); }
    float MeasuringProgress() const { return _measuringProgress.Get(); }
    const ResultMeasurement& ResultPreview() const { return _resultPreview.Get(); }
    const ::CompletedMeasurementData& CompletedMeasurementData() const { return _completedMeasurementData.Get(); }
    bool ShowPreliminaryResult() const { return _showPreliminaryResult.Get(); }
    bool IsLoading() const { return _isLoading.Get(); }
    bool IsRotationValid() const { return _isRotationValid.Get(); }
    // The ring data of the current method: made anew by every method change, emptied by a clear.
    const std::shared_ptr<MeasurementMethodViewData>& CurrentMethodMetadata() const { return _currentMethodMetadata; }

    platform::Event<> StopMeasurement;
    platform::AsyncSemaphore CompletedStepsSemaphore{1};

    void SetMethod(MeasurementMethodType method);
    void Measure();
    void StepBack();
    void Restart();
    void Reset();

    // Seams of the screens above this layer; none by default.
    void SetMeasuringInformationView(IMeasuringInformationView* view) { _informationView = view; }
    IMeasuringInformationView* MeasuringInformationView() const { return _informationView; }
    void SetDevLog(DeviceUnits::DevLogWriter writer) { _devLog = std::move(writer); }

    // The continuous run writes into the continuous method through these.
    int16_t EstimatedPointsCount() const override;
    void SetEstimatedPointsCount(int16_t count) override;
    void SetArcAngle(double degrees) override;
    void SetFilteredPointsCount(int32_t count) override;

    // The action last started (a refused one is complete at once), for callers that must know
    // when it ended (tests, the shell).
    const platform::Task<void>& CurrentAction() const { return _action; }
    // A result is being calculated on a worker thread.
    bool IsCalculating() const { return _calculating; }

private:
    using Samples = std::shared_ptr<BothUnitsMeasurementsSoA>;

    platform::Task<void> MeasureStandard();
    platform::Task<void> MeasureContinuous();
    platform::Task<void> ClearPrevStep();
    platform::Task<Libraries::FailureOption> Complete(bool final, Libraries::AOResult<Samples> samples);
    platform::Task<void> SetCompletedSteps(Steps steps);
    platform::Task<void> Clear();
    platform::Task<void> ResetAsync();
    platform::Task<void> RestartAsync();
    void ProgressValuesUpdated();
    void PlugIntoResults();
    void Start(platform::Task<void> action, const char* what);

    static Libraries::ModelInstance<Measurement> _instance;

    platform::Observable<MeasurementMethodType> _currentMethod{MeasurementMethodType::Oclock};
    DeviceUnits::DevicesService::FilterPair _filters;
    platform::Observable<MeasurementStage> _stage{MeasurementStage::PreStart};
    platform::Observable<Steps> _completedMeasurementSteps{std::make_shared<const std::vector<MeasurementStep>>()};
    platform::Observable<float> _measuringProgress{0.0f};
    platform::Observable<ResultMeasurement> _resultPreview{ResultMeasurement{}};
    platform::Observable<::CompletedMeasurementData> _completedMeasurementData{::CompletedMeasurementData{}};
    platform::Observable<bool> _showPreliminaryResult{false};
    platform::Observable<bool> _isLoading{false};
    std::function<void(double)> _measureProgress;
    platform::Computed<int> _currentStep;
    platform::Computed<bool> _isRotationValid;

    std::shared_ptr<MeasurementMethodViewData> _currentMethodMetadata =
        MeasurementMethodViewData::Create(MeasurementMethodType::Oclock);
    platform::Unsubscribe _methodSubscription;
    IMeasuringInformationView* _informationView = nullptr;
    DeviceUnits::DevLogWriter _devLog;
    // Moves on with every clear: a calculation started before a clear is not published after it.
    uint64_t _generation = 0;
    bool _calculating = false;
    platform::Task<void> _action;
};

}  // namespace Models
