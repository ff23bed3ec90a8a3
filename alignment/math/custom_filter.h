#pragma once
#include <utility>

#include "core/ao_option.h"
#include "device/vocab/unit_measurement.h"

namespace ArvixOpticAlgorithms {

// A point filter: fed one raw reading of one unit at a time while the shafts stand still, it
// answers how far the readings have settled (0 to 1) and, when it can, one filtered reading.
class ICustomFilter {
public:
    virtual ~ICustomFilter() = default;
    virtual std::pair<double, Libraries::AOOption<UnitMeasurement>> AddNewPoint(const UnitMeasurement& point) = 0;
    virtual void Clear() = 0;
};

// Nearest integer, halves to even, whatever the floating-point rounding mode.
double RoundHalfToEven(double value);
// value rounded to `digits` decimals, halves to even.
double RoundHalfToEven(double value, int digits);

}  // namespace ArvixOpticAlgorithms
