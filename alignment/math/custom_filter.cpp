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
    double power = std::pow(10.0, digits);
    return RoundHalfToEven(value * power) / power;
}

}  // namespace ArvixOpticAlgorithms
