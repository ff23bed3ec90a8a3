/*
 * Holds the progress of one recording as a single point count and an arc angle, and offers the two
 * coroutines that find the accumulation times and record with them. Callers await
 * FindAccumulationTime first and pass its pair on to PerformMeasurement.
 */
#pragma once
// Measures continuously while the shafts turn; the units record on their own and the whole
// recording is downloaded at the end.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "alignment/measure/measurement_method.h"

class MirelSpinMethod : public MeasurementMethod {
public:
    using AccumulationTimes = std::pair<uint32_t, uint32_t>;  // (AOM, AOS)
    using Samples = std::shared_ptr<BothUnitsMeasurementsSoA>;

    static constexpr int FIND_ACCUMULATION_TIME_ATTEMPTS = 3;

    MirelSpinMethod();
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelSpin; }

    // The estimated and the filtered count share one field, so setting either replaces the other.
    int16_t EstimatedPointsCount() const { return _measuredPoints; }
    void SetEstimatedPointsCount(int16_t value);
    int16_t FilteredPointsCount() const { return _measuredPoints; }
    void SetFilteredPointsCount(int16_t value) { _measuredPoints = value; }
    double ArcAngle = 0.0;

    // Progress is kept as totals, not point by point, so a step back drops all of it.
    void StepBack() override { Clear(); }
    void Clear() override;
    MeasurementInfo GetMeasurementInfo() const override;
    MeasurementInfo GetNormalizedMeasurementInfo() const override;

    platform::Task<AccumulationTimes> FindAccumulationTime();
    platform::Task<Libraries::AOResult<Samples>> PerformMeasurement(std::function<void(double)> gettingDataComplition,
                                                                    platform::Event<>* stopMeasurement,
                                                                    AccumulationTimes accTime, bool useLDM);

private:
    // The 16-bit type limits the count to 32767.
    int16_t _measuredPoints = 0;
};
