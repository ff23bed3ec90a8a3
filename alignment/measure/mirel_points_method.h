#pragma once
// Five to a hundred points; a result once they cover 40 degrees, final at the hundredth.
#include "alignment/measure/measurement_method.h"

class MirelPointsMethod : public MeasurementMethodMulti {
public:
    static constexpr int QUALITY_POINTS = 20;
    static constexpr int QUALITY_ANGLE = 359;
    static constexpr double MIN_ANGLE_TO_CALCULATE = 40.0;

    MirelPointsMethod();
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelPoints; }
    MeasurementInfo GetMeasurementInfo() const override;
    MeasurementInfo GetNormalizedMeasurementInfo() const override;
    bool ShouldCalculateResult() const override;

protected:
    void AddCompletedMeasurementStep(const MeasurementStep& step) override { AddAndMarkFinal(step); }
};
