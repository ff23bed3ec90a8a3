/*
 * Runs a measurement from the first step to a filed result. An action is refused or sets the
 * loading flag, awaits the units through the selected method, publishes the steps or takes the
 * recorded samples, and hands a store to Complete, which calculates on a worker and publishes the
 * preview. The caller then files that preview in the results store. Methods live in a registry
 * shared by the whole process, while stage, steps and preview belong to the model. A generation
 * counter, moved on by each clear, ties a running calculation to the measurement that started it.
 */
#include "alignment/measure/measurement.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "alignment/math/fast_filter.h"
#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/mirel_angle_method.h"
#include "alignment/measure/mirel_points_method.h"
#include "alignment/measure/mirel_sector_method.h"
#include "alignment/measure/oclock_method.h"
#include "alignment/models/measurement_calculation_input.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "core/log.h"
#include "device/vocab/unit_angle.h"
#include "platform/core/awaitables.h"

namespace Models {

namespace {

using Registry = std::map<MeasurementMethodType, std::unique_ptr<MeasurementMethod>>;

// Built on the first call, so it does not depend on the order in which static objects of other
// units are set up. The map owns the methods, and the pointers and references handed out from it
// stay good because nothing is erased.
Registry& Methods() {
    static Registry registry = [] {
        Registry r;
        r.emplace(MeasurementMethodType::Oclock, std::make_unique<OclockMethod>());
        r.emplace(MeasurementMethodType::MirelAngle, std::make_unique<MirelAngleMethod>());
        r.emplace(MeasurementMethodType::MirelPoints, std::make_unique<MirelPointsMethod>());
        r.emplace(MeasurementMethodType::MirelSector, std::make_unique<MirelSectorMethod>());
        r.emplace(MeasurementMethodType::MirelSpin, std::make_unique<MirelSpinMethod>());
        return r;
    }();
    return registry;
}

// The cast holds because the registry creates a MirelSpinMethod under this key; registering
// another class there would break it.
MirelSpinMethod& SpinMethod() { return static_cast<MirelSpinMethod&>(*Methods().at(MeasurementMethodType::MirelSpin)); }

// A copy of a point method's store: the method goes on writing its own while the copy is
// calculated and filed.
std::shared_ptr<BothUnitsMeasurementsSoA> Snapshot(const BothUnitsMeasurementsSoA& store) {
    auto copy = std::make_shared<BothUnitsMeasurementsSoA>();
    const int32_t count = store.Count();
    // An empty store still asks for a length of one, so Allocate is not called with zero.
    copy->EstimatedLength = static_cast<int16_t>(count > 0 ? count : 1);
    copy->Allocate();
    // One index reads the arrays of both units, so the loop is bounded by MinCount and not by the
    // Count used for the length.
    for (int32_t i = 0; i < store.MinCount(); ++i) {
        copy->AddMeasurementStep(store.CosM[i], store.CosS[i], store.SinM[i], store.SinS[i], store.LaserValuesM[i],
                                 store.LaserValuesS[i], store.StatusesM[i], store.StatusesS[i], store.DistanceM[i],
                                 store.DistanceS[i]);
    }
    return copy;
}

// How far the shafts turned while a unit recorded, from its own inclinometer readings: each step
// between two readings is taken the short way round, so the span is the same wherever 0 lies and
// whichever way the shafts turn.
double RecordedTurnDegrees(const UnitMeasurementsSoA& unit) {
    const int32_t n = unit.Count();
    // One reading has no step to a next one, so the turn is zero and a minimum arc is not reached.
    if (n < 2) return 0.0;
    const double* cos = unit.Cos.Data();
    const double* sin = unit.Sin.Data();
    double previous = ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToRadians(unit.Device, cos[0], sin[0]);
    // All three are measured from the first reading, so the start position itself counts as part
    // of the span.
    double turned = 0.0, lowest = 0.0, highest = 0.0;
    for (int32_t i = 1; i < n; ++i) {
        const double theta = ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToRadians(unit.Device, cos[i], sin[i]);
        // The remainder lies between minus and plus half a turn. From 350 to 10 degrees the plain
        // difference is -340, and this adds +20. Two neighbouring readings must therefore be less
        // than half a turn apart, or the step counts in the other direction.
        turned += std::remainder(theta - previous, 2 * std::numbers::pi);
        previous = theta;
        lowest = std::min(lowest, turned);
        highest = std::max(highest, turned);
    }
    // The span between the extremes, not the path length: 30 degrees forward and then 50 back
    // gives extremes of 30 and -20, so 50 degrees and not 80.
    return (highest - lowest) * 180.0 / std::numbers::pi;
}

// A sine fitted to readings over a short arc is a guess: a recording made while the shafts hardly
// turned gives offsets of tens of millimetres. The point methods ask the same arc.
Libraries::FailurePtr CheckRecordedTurn(const BothUnitsMeasurementsSoA& store, const ArvixOpticDevice& aom) {
    auto view = store.GetUnitMeasurementsRef(aom);
    // A store without a view for this device passes the check; the failure is for a turn that was
    // read and found too short. The number in the message is plain text, separate from the
    // constant that decides.
    if (!view || RecordedTurnDegrees(*view) >= MirelPointsMethod::MIN_ANGLE_TO_CALCULATE) return nullptr;
    return Libraries::MakeFailure("Measurement", "The shafts turned less than 40 degrees during the recording",
                                  Libraries::FailureType::Warning);
}

using CalculationOutcome = Libraries::AOResult<std::pair<ResultMeasurement, std::optional<MeasurementVector>>>;

// Runs on the worker: reads only the input.
CalculationOutcome CalculateResult(const MeasurementCalculationInput& input) {
    auto calculated = CalculateMeasurementResult(input);
    ArvixOpticAlgorithms::MeasurementCalculation value;
    Libraries::FailurePtr error;
    // A failed calculation goes back as the outcome's failure, so the caller has one place to look
    // for errors.
    if (!calculated.TryPick(value, error)) return error;
    const auto& [result, vectors, distanceVector] = value;
    return std::pair<ResultMeasurement, std::optional<MeasurementVector>>{
        ResultMeasurement::FromMeasurementResult(result, true, vectors, input.Parameters.equipment.HasThermal()),
        distanceVector};
}

}  // namespace

Libraries::ModelInstance<Measurement> Measurement::_instance;

// Null for a type that is not registered. CurrentMethodInstance dereferences this without a check,
// so the current method must be a registered type: the default is, and SetMethod refuses others.
MeasurementMethod* Measurement::Method(MeasurementMethodType type) {
    auto& methods = Methods();
    auto found = methods.find(type);
    return found == methods.end() ? nullptr : found->second.get();
}

Measurement::Measurement()
    : _filters(std::make_shared<ArvixOpticAlgorithms::FastFilter>(2), std::make_shared<ArvixOpticAlgorithms::FastFilter>(2)),
      _currentStep([this] { return static_cast<int>(_completedMeasurementSteps.Get()->size()); }),
      _isRotationValid([] {
          // A missing validator or device model counts as valid, so its absence does not block
          // measuring. Both conditions are worked out before they are joined, so the laser is
          // looked at even while the rotation is wrong.
          auto* validator = DevicesRotationValidator::Instance();
          auto* devices = ::Devices::Instance();
          const bool rotation = validator == nullptr || validator->IsRotationValid();
          const bool laser = devices == nullptr || (devices->AOS().LaserQuality() != MeasurementQuality::Unreliable &&
                                                    devices->AOM().LaserQuality() != MeasurementQuality::Unreliable);
          return rotation && laser;
      }) {}

Measurement::~Measurement() {
    // The method outlives this object and its handler captures this, so the subscription must end
    // here.
    _methodSubscription ? _methodSubscription() : void();
    // An object that never became the instance must not unplug the one that did.
    if (_instance.Get() == this) {
        if (auto* facade = DeviceUnits::Devices::Instance()) facade->SetContinuousMeasurementInfo(nullptr);
        if (DeviceUnits::DevicesService::MeasureContinuousCommand::MethodResults() == this) {
            DeviceUnits::DevicesService::MeasureContinuousCommand::SetMethodResults(nullptr);
        }
        // The stored callback captures this; an empty one replaces it.
        if (auto* results = ResultsMeasurement::Instance()) results->SetMeasurementReset({});
    }
}

void Measurement::Initialize() {
    // An object refused here stays unplugged: it gets no progress callback and no subscription.
    if (!GuardSingleton(_instance)) return;
    _instance.Set(this);
    _measureProgress = [this](double progress) { _measuringProgress.Set(static_cast<float>(progress)); };
    if (auto* facade = DeviceUnits::Devices::Instance()) facade->SetContinuousMeasurementInfo(this);
    DevicesRotationValidator::PlugIntoUnits();
    DeviceUnits::DevicesService::MeasureContinuousCommand::SetMethodResults(this);
    PlugIntoResults();
    _methodSubscription = CurrentMethodInstance().MeasurementInfoChanged.Subscribe([this] { ProgressValuesUpdated(); });
}

void Measurement::PlugIntoResults() {
    // Also before each filing: the results store may start after this model.
    if (auto* results = ResultsMeasurement::Instance()) {
        results->SetMeasurementReset([this](const std::string& removedId) {
            // An empty id never resets, even when the preview has an empty id too. Removing some
            // other result leaves the current measurement alone.
            if (!removedId.empty() && _resultPreview.Peek().Id == removedId) Reset();
        });
    }
}

// These four reach the spin method whichever method is selected, since the continuous run writes
// to that one.
int16_t Measurement::EstimatedPointsCount() const { return SpinMethod().EstimatedPointsCount(); }
void Measurement::SetEstimatedPointsCount(int16_t count) { SpinMethod().SetEstimatedPointsCount(count); }
void Measurement::SetArcAngle(double degrees) { SpinMethod().ArcAngle = degrees; }
// The count is narrowed to 16 bits, so it must not exceed 32767 to arrive unchanged.
void Measurement::SetFilteredPointsCount(int32_t count) { SpinMethod().SetFilteredPointsCount(static_cast<int16_t>(count)); }

void Measurement::Start(platform::Task<void> action, const char* what) {
    // The handle is kept for CurrentAction before the task is let go. A later action replaces the
    // handle but does not stop the earlier one.
    _action = action;
    platform::Forget(std::move(action), what);
}

void Measurement::SetMethod(MeasurementMethodType method) {
    MeasurementMethod* next = Method(method);
    // An unknown type changes nothing: the old method, its subscription and the steps stay.
    if (next == nullptr) return;
    if (_methodSubscription) _methodSubscription();
    // Must come before Reset, because Clear works on the current method and its metadata: it has
    // to find the new pair, not the old one.
    _currentMethod.Set(method);
    _currentMethodMetadata = MeasurementMethodViewData::Create(method);
    Reset();
    next->Initialize();
    _methodSubscription = next->MeasurementInfoChanged.Subscribe([this] { ProgressValuesUpdated(); });
}

void Measurement::ProgressValuesUpdated() {
    if (_informationView != nullptr) _informationView->SetProgress(CurrentMethodInstance().GetNormalizedMeasurementInfo());
}

void Measurement::Measure() {
    if (CurrentMethodInstance().IsContinuous()) {
        Start(MeasureContinuous(), "continuous measurement");
    } else {
        Start(MeasureStandard(), "measurement step");
    }
}

platform::Task<void> Measurement::MeasureStandard() {
    // A finished measurement takes no further steps until a step back, restart or reset moves the
    // stage on.
    if (_isLoading.Peek() || _stage.Peek() == MeasurementStage::Finished || !_isRotationValid.Get()) co_return;
    if (auto* results = ResultsMeasurement::Instance()) results->ClearLiveAlgnmentShifts();
    _stage.Set(MeasurementStage::Measuring);
    _isLoading.Set(true);
    _measuringProgress.Set(0.0f);
    // Held across the awaits, which is sound because the registry keeps each method alive even
    // when another is selected.
    MeasurementMethod& m = CurrentMethodInstance();
    try {
        auto step = m.PerformMeasurementStep(_filters, _measureProgress, &StopMeasurement);
        auto steps = co_await step;
        auto publish = SetCompletedSteps(std::make_shared<const std::vector<MeasurementStep>>(std::move(steps)));
        co_await publish;
        if (m.ShouldCalculateResult()) {
            // Taken before Complete, which overwrites the preview and with it the id of the result
            // filed for the previous step.
            const std::string previousPreviewId = _resultPreview.Peek().Id;
            // With enough steps for a result but not for the final one, the stage stays Measuring
            // and the result is shown as preliminary.
            auto completion = Complete(m.ShouldCalculateFinalResult(), Libraries::AOResult<Samples>(m.GetMeasurementsSoA()));
            auto completed = co_await completion;
            Libraries::FailurePtr failure;
            // This overload picks the failure: true means that no result was published, so nothing
            // is filed and the preview is still the old one.
            if (completed.TryPick(failure)) {
                Libraries::Log::Warning(LOG_CATEGORY,
                                        Libraries::Failure::ToFailureString(failure, STANDARD_FAILURE_LINE, "MeasureStandard"));
            } else {
                PlugIntoResults();
                if (auto* results = ResultsMeasurement::Instance()) {
                    // The earlier result is taken out before the new one is added, so that a
                    // growing series of steps replaces its own entry.
                    if (m.PointsRange() > 0) results->RemoveResult(previousPreviewId, false);
                    results->AddResult(_resultPreview.Peek());
                }
                if (!m.ShouldCalculateFinalResult() && !_showPreliminaryResult.Peek()) _showPreliminaryResult.Set(true);
                // Uses the phase of the preview just published, so it must follow a successful
                // Complete.
                if (m.ShouldRecommend()) m.CalculateRecommendedSector(_resultPreview.Peek().MeasurementVectors.first.Phase);
            }
        }
    } catch (...) {
        // The action ends; the flags must not keep the screen locked.
        _isLoading.Set(false);
        _measuringProgress.Set(0.0f);
        throw;
    }
    _isLoading.Set(false);
    co_await platform::Delay(PROGRESS_RESET_DELAY_MS);
    _measuringProgress.Set(0.0f);
}

platform::Task<void> Measurement::MeasureContinuous() {
    // A second recording started over a running one would restart the units mid-recording.
    if (_isLoading.Peek() || !_isRotationValid.Get() || !CurrentMethodInstance().IsContinuous()) co_return;
    // Being continuous does not by itself prove the type, and the calls below exist on the spin
    // method.
    auto* spin = dynamic_cast<MirelSpinMethod*>(&CurrentMethodInstance());
    if (spin == nullptr) co_return;
    _isLoading.Set(true);
    if (auto* results = ResultsMeasurement::Instance()) results->ClearLiveAlgnmentShifts();
    _stage.Set(MeasurementStage::Measuring);
    _measuringProgress.Set(0.0f);
    try {
        auto finding = spin->FindAccumulationTime();
        // The recording takes these times as input, so they must be found first.
        const auto times = co_await finding;
        auto* settings = Settings::Instance();
        // Without a settings model the recording runs without distance measuring.
        const bool useLDM = settings != nullptr && settings->CurrentMethodSettings().IsDistanceRangeEnabled;
        auto recording = spin->PerformMeasurement(_measureProgress, &StopMeasurement, times, useLDM);
        auto samples = co_await recording;
        // One recording is the whole measurement, so its result is final. A failed recording is
        // passed in as well, and Complete ends the stage for it.
        auto completion = Complete(true, std::move(samples));
        auto completed = co_await completion;
        Libraries::FailurePtr failure;
        if (completed.TryPick(failure)) {
            Libraries::Log::Warning(LOG_CATEGORY, "The recording gave no result: " + failure->ToString());
        } else {
            PlugIntoResults();
            if (auto* results = ResultsMeasurement::Instance()) results->AddResult(_resultPreview.Peek());
        }
    } catch (...) {
        _isLoading.Set(false);
        _measuringProgress.Set(0.0f);
        throw;
    }
    _isLoading.Set(false);
    co_await platform::Delay(PROGRESS_RESET_DELAY_MS);
    _measuringProgress.Set(0.0f);
}

// Freezes the samples, calculates on a worker, then publishes on return. An empty option means
// that the preview holds the new result; after a failure the preview is untouched and the caller
// files nothing.
platform::Task<Libraries::FailureOption> Measurement::Complete(bool final, Libraries::AOResult<Samples> samples) {
    Samples store;
    Libraries::FailurePtr failure;
    if (!samples.TryPick(store, failure)) {
        _stage.Set(MeasurementStage::Finished);
        co_return failure;
    }
    if (!store) co_return Libraries::MakeFailure("Measurement", "The measurement has no samples", Libraries::FailureType::Warning);
    // A point method's store is its own and changes with the next step; the calculation and the
    // filed result get a copy of this moment.
    const bool continuous = CurrentMethodInstance().IsContinuous();
    // A recording's store is shared as it is, without a copy.
    Samples frozen = continuous ? store : Snapshot(*store);
    auto* devices = ::Devices::Instance();
    const ArvixOpticDevice aom = devices ? devices->AOM().ToAODevice() : ArvixOpticDevice{AoDeviceType::Aom, 0.0f, 0.0f};
    const ArvixOpticDevice aos = devices ? devices->AOS().ToAODevice() : ArvixOpticDevice{AoDeviceType::Aos, 0.0f, 0.0f};
    if (continuous) {
        // Returns before any calculation and leaves the stage as it was, so a recording that
        // turned too little ends in Measuring, not Finished.
        if (auto failure = CheckRecordedTurn(*frozen, aom)) co_return failure;
    }
    const bool hasDistanceCheck = devices != nullptr && devices->AOM().HasDistanceCheck();
    MeasurementCalculationInput input = MakeMeasurementCalculationInput(frozen, aom, aos, hasDistanceCheck);
    // Compared again after the await. If it is 4 here and a restart makes it 5 meanwhile, the
    // outcome is dropped instead of filling the cleared preview.
    const uint64_t generation = _generation;

    // The input is captured by value and this is not captured, so the worker does not touch the
    // model's state.
    std::function<CalculationOutcome()> job = [input] { return CalculateResult(input); };
    _calculating = true;
    auto calculation = platform::RunOnWorker(std::move(job));
    CalculationOutcome outcome = co_await calculation;
    _calculating = false;

    std::pair<ResultMeasurement, std::optional<MeasurementVector>> value;
    if (!outcome.TryPick(value, failure)) co_return failure;
    if (generation != _generation) {
        co_return Libraries::MakeFailure("Measurement", "The measurement was cleared while its result was calculated",
                                         Libraries::FailureType::Warning);
    }
    ResultMeasurement result = std::move(value.first);
    result.Measurements = frozen;
    result.Info = CurrentMethodInstance().GetMeasurementInfo();

    // Set before the preview, so whoever reacts to the new preview finds the data that belongs to
    // it.
    _completedMeasurementData.Set(
        ::CompletedMeasurementData(result.MeasurementVectors, frozen, aom, aos, value.second));
    auto* settings = Settings::Instance();
    // Needs both the setting and a writer; no writer is set by default.
    if (settings != nullptr && settings->UseDevLog() && _devLog) {
        const auto text = [&](const ArvixOpticDevice& device) {
            auto view = frozen->GetUnitMeasurementsRef(device);
            return view ? view->ToString() : std::string();
        };
        _devLog(DeviceUnits::DevLogLine::AomStatus, "AOM");
        _devLog(DeviceUnits::DevLogLine::AomParameter, text(aom));
        _devLog(DeviceUnits::DevLogLine::AosStatus, "AOS");
        _devLog(DeviceUnits::DevLogLine::AosParameter, text(aos));
    }
    _resultPreview.Set(std::move(result));
    // Last, so an observer that sees Finished can already read the result.
    if (final) _stage.Set(MeasurementStage::Finished);
    co_return Libraries::FailureOption::None();
}

void Measurement::StepBack() {
    if (_isLoading.Peek()) return;
    // With no step to take back, this just returns to the start stage and clears nothing.
    if (_currentStep.Get() == 0) {
        _stage.Set(MeasurementStage::PreStart);
        return;
    }
    Start(ClearPrevStep(), "step back");
}

platform::Task<void> Measurement::ClearPrevStep() {
    const MeasurementStage stage = _stage.Peek();
    // In both cases a result that includes the step about to go may be filed. It is withdrawn by
    // the preview's id, and a finished measurement opens again for more steps.
    if (stage == MeasurementStage::Finished || (stage == MeasurementStage::Measuring && _showPreliminaryResult.Peek())) {
        _stage.Set(MeasurementStage::Measuring);
        if (auto* results = ResultsMeasurement::Instance()) results->RemoveResult(_resultPreview.Peek().Id, false);
    }
    MeasurementMethod& m = CurrentMethodInstance();
    m.StepBack();
    auto publish = SetCompletedSteps(std::make_shared<const std::vector<MeasurementStep>>(m.CompletedMeasurementSteps()));
    co_await publish;
    // Counted after the step is gone. If three points are needed, going from three to two hides
    // the preliminary result, while going from five to four leaves it shown.
    if (static_cast<int>(m.CompletedMeasurementSteps().size()) < m.PointsToComplete()) _showPreliminaryResult.Set(false);
}

void Measurement::Reset() { Start(ResetAsync(), "measurement reset"); }
void Measurement::Restart() { Start(RestartAsync(), "measurement restart"); }

// Differs from a restart in two ways: the overlay's progress is emptied, and the stage ends at
// PreStart instead of Measuring.
platform::Task<void> Measurement::ResetAsync() {
    if (_informationView != nullptr) _informationView->ClearProgress();
    auto clearing = Clear();
    co_await clearing;
    _stage.Set(MeasurementStage::PreStart);
}

platform::Task<void> Measurement::RestartAsync() {
    auto clearing = Clear();
    co_await clearing;
    _stage.Set(MeasurementStage::Measuring);
}

platform::Task<void> Measurement::Clear() {
    // First, so that a calculation still on the worker is already outdated when it returns.
    ++_generation;
    // Before the steps are published, because publishing asks the method for its next target
    // rotation, which must be that of an empty measurement.
    CurrentMethodInstance().Clear();
    _currentMethodMetadata->Clear();
    auto publish = SetCompletedSteps(std::make_shared<const std::vector<MeasurementStep>>());
    co_await publish;
    _resultPreview.Set(ResultMeasurement{});
    _showPreliminaryResult.Set(false);
    _completedMeasurementData.Set(::CompletedMeasurementData{});
}

platform::Task<void> Measurement::SetCompletedSteps(Steps steps) {
    auto waiting = CompletedStepsSemaphore.WaitAsync();
    // Holders of this public semaphore keep the step list from being replaced while they work with
    // it.
    co_await waiting;
    // Null becomes an empty list, because the current step is read through this pointer without a
    // check.
    _completedMeasurementSteps.Set(steps ? std::move(steps) : std::make_shared<const std::vector<MeasurementStep>>());
    CompletedStepsSemaphore.Release();
    MeasurementMethod& m = CurrentMethodInstance();
    const auto target = m.TargetRotation();
    // One parameter carries either meaning: the target angle when the method has one, otherwise
    // the least distance to keep between steps.
    const float area = target ? static_cast<float>(*target) : m.MinimalDistanceBetweenTargetSteps();
    if (auto* validator = DevicesRotationValidator::Instance()) {
        // The count comes from the list just published, so the validator's area matches the steps
        // that observers see.
        validator->SetAreaForMeasure(area, _currentMethod.Peek(), false,
                                     static_cast<int>(_completedMeasurementSteps.Peek()->size()), false);
    }
}

}  // namespace Models
