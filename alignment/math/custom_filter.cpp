#include "alignment/math/custom_filter.h"

#include <cmath>

namespace ArvixOpticAlgorithms {

double RoundHalfToEven(double value) {
    if (!std::isfinite(value)) return value;
    double below = std::floor(value);
    double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

double RoundHalfToEven(double value, int digits) {
    // The powers the filters use come from a table (pow gives these exactly, but slowly).
    static constexpr double POWERS[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const double power = digits >= 0 && digits <= 8 ? POWERS[digits] : std::pow(10.0, digits);
    return RoundHalfToEven(value * power) / power;
}

}  // namespace ArvixOpticAlgorithms
