#pragma once
// Three to five points at least 20 degrees apart; the result at the fifth is final.
#include "alignment/measure/measurement_method.h"

class MirelAngleMethod : public MeasurementMethodMulti {
public:
    MirelAngleMethod();
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelAngle; }
    MeasurementInfo GetMeasurementInfo() const override;

protected:
    void AddCompletedMeasurementStep(const MeasurementStep& step) override { AddAndMarkFinal(step); }
};
