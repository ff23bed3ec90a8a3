#pragma once
// Three points a quarter turn apart, at 270, 0 and 90 degrees; the result at the third is final.
#include "alignment/measure/measurement_method.h"

class OclockMethod : public MeasurementMethod {
public:
    OclockMethod();
    MeasurementMethodType Type() const override { return MeasurementMethodType::Oclock; }
    MeasureDirection GetCurrentDirection() const override { return MeasureDirection::Clockwise; }
    MeasurementInfo GetMeasurementInfo() const override;
};
