#include "alignment/math/ultra_fast_filter.h"

#include <algorithm>
#include <cmath>

namespace ArvixOpticAlgorithms {
namespace {

// The median of three ordered values, by comparisons.
double MiddleOfThree(double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

UltraFastFilter::UltraFastFilter(int precision) : _threshold(2 * std::pow(10.0, -precision)) { Clear(); }

void UltraFastFilter::Clear() {
    _count = 0;
    _oldest = 0;
}

std::pair<double, Libraries::AOOption<UnitMeasurement>> UltraFastFilter::AddNewPoint(const UnitMeasurement& point) {
    using Option = Libraries::AOOption<UnitMeasurement>;
    // Sorting needs ordered values; a non-finite reading is left out as the other filters do.
    if (!std::isfinite(point.LaserValue)) return {0.0, Option::None()};
    if (_count < WINDOW_SIZE) {
        _window[static_cast<size_t>(_count++)] = point;
        if (_count < WINDOW_SIZE) return {_count / 3.0 * 0.5, Option::None()};
    } else {
        _window[static_cast<size_t>(_oldest)] = point;
        _oldest = _oldest == WINDOW_SIZE - 1 ? 0 : _oldest + 1;
    }
    // Oldest first: the sums below run in that order.
    const int second = _oldest == WINDOW_SIZE - 1 ? 0 : _oldest + 1;
    const int third = second == WINDOW_SIZE - 1 ? 0 : second + 1;
    const UnitMeasurement* window[WINDOW_SIZE] = {&_window[static_cast<size_t>(_oldest)],
                                                  &_window[static_cast<size_t>(second)],
                                                  &_window[static_cast<size_t>(third)]};
    double median = MiddleOfThree(window[0]->LaserValue, window[1]->LaserValue, window[2]->LaserValue);
    double mad = MiddleOfThree(std::fabs(window[0]->LaserValue - median), std::fabs(window[1]->LaserValue - median),
                               std::fabs(window[2]->LaserValue - median));
    double limit = std::max(_threshold, OUTLIER_FACTOR * mad);

    int k = 0;
    double sumCos = 0, sumSin = 0, sumLaser = 0;
    for (const UnitMeasurement* entry : window) {
        const UnitMeasurement& p = *entry;
        if (std::fabs(p.LaserValue - median) > limit) continue;
        ++k;
        sumCos += p.Cos;
        sumSin += p.Sin;
        sumLaser += p.LaserValue;
    }
    UnitMeasurement filtered{static_cast<int32_t>(RoundHalfToEven(sumCos / k)),
                             static_cast<int32_t>(RoundHalfToEven(sumSin / k)), sumLaser / k};
    double convergence = std::min(1.0, _threshold / std::max(mad, _threshold));
    return {convergence, Option::Some(filtered)};
}

}  // namespace ArvixOpticAlgorithms
