#pragma once
// What the measurement methods share: the completed steps, the method's own sample store, the
// target position of the next step, the progress record, and one filtered step of both units.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alignment/math/both_units_measurements_soa.h"
#include "alignment/math/measurement_step.h"
#include "alignment/models/measurement_info.h"
#include "alignment/models/measurement_method_type.h"
#include "core/ao_result.h"
#include "device/units/facade/devices_service.h"
#include "platform/core/event.h"
#include "platform/core/task.h"

enum class MeasureDirection : int32_t { None = 0, Clockwise = 1, Counterclockwise = 2, Any = 3 };

// "type: {0}, points: {1}, arc: {2}"
std::string ToString(const MeasurementInfo& info);

class MeasurementMethod {
public:
    using FilterPair = DeviceUnits::DevicesService::FilterPair;
    using Distances = std::pair<double, double>;  // (AOM, AOS)

    virtual ~MeasurementMethod() = default;
    MeasurementMethod(const MeasurementMethod&) = delete;
    MeasurementMethod& operator=(const MeasurementMethod&) = delete;

    virtual MeasurementMethodType Type() const = 0;

    int PointsToComplete() const { return _minPoints; }
    int MaxPoints() const { return _maxPoints; }
    int PointsRange() const { return _maxPoints - _minPoints; }
    MeasureDirection Direction() const { return _direction; }
    const std::vector<MeasurementStep>& CompletedMeasurementSteps() const { return completedMeasurementSteps; }
    float MinimalDistanceBetweenTargetSteps() const { return _minimalDistanceBetweenTargetSteps; }
    bool CanAutoMeasure() const { return _canAutoMeasure; }
    int AutoMeasurementTimeout() const { return _autoMeasurementTimeout; }
    bool ShouldCalculateFinalResult() const { return _shouldCalculateFinalResult; }
    bool ShouldRecommend() const { return _shouldRecommend; }
    bool IsContinuous() const { return _isContinuous; }

    // The position of the next step, for a method with fixed positions.
    std::optional<int> TargetRotation() const;
    std::optional<int> StartPosition() const { return _startPosition; }
    void SetStartPosition(std::optional<int> value);

    platform::Event<> MeasurementInfoChanged;

    virtual void Initialize();
    virtual void StepBack();
    virtual void Clear();
    virtual bool IsPositionMeasureble(double angle) const;
    // One filtered step of both units; a failed run adds nothing. Answers the steps after it.
    virtual platform::Task<std::vector<MeasurementStep>> PerformMeasurementStep(FilterPair filters,
                                                                               std::function<void(double)> filterComplition,
                                                                               platform::Event<>* stopMeasurement);
    virtual std::shared_ptr<BothUnitsMeasurementsSoA> GetMeasurementsSoA() const { return _completedStepsSoA; }
    virtual std::optional<int> CalculateRecommendedSector(double phase);
    virtual MeasureDirection GetCurrentDirection() const;
    virtual MeasurementInfo GetMeasurementInfo() const;
    virtual MeasurementInfo GetNormalizedMeasurementInfo() const;
    virtual bool ShouldCalculateResult() const;

protected:
    MeasurementMethod(int minPoints, int maxPoints, bool withSampleStore);

    virtual void AddCompletedMeasurementStep(const MeasurementStep& step);
    virtual std::pair<int, MeasureDirection> CalculateArcAngle(int lastFromTail) const;
    void InitSteps();
    static double ShortestSignedDelta(double from, double to);

    int _minPoints;
    int _maxPoints;
    MeasureDirection _direction = MeasureDirection::None;
    std::shared_ptr<BothUnitsMeasurementsSoA> _completedStepsSoA;
    float _minimalDistanceBetweenTargetSteps = 0.0f;
    bool _canAutoMeasure = false;
    int _autoMeasurementTimeout = 0;
    bool _shouldCalculateFinalResult = false;
    bool _shouldRecommend = false;
    bool _isContinuous = false;
    std::vector<MeasurementStep> completedMeasurementSteps;
    std::optional<int> _startPosition;
};

// The multi-point methods: a step back or a clear makes the next result preliminary again.
class MeasurementMethodMulti : public MeasurementMethod {
public:
    void StepBack() override;
    void Clear() override;

protected:
    using MeasurementMethod::MeasurementMethod;
    // Runs the base addition and marks the result final once the last point is in.
    void AddAndMarkFinal(const MeasurementStep& step);
};
