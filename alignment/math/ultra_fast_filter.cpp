#include "alignment/math/ultra_fast_filter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ArvixOpticAlgorithms {
namespace {

double MiddleOfThree(std::array<double, 3> values) {
    std::sort(values.begin(), values.end());
    return values[1];
}

}  // namespace

UltraFastFilter::UltraFastFilter(int precision) : _threshold(2 * std::pow(10.0, -precision)) { Clear(); }

void UltraFastFilter::Clear() { _buffer.Clear(); }

std::pair<double, Libraries::AOOption<UnitMeasurement>> UltraFastFilter::AddNewPoint(const UnitMeasurement& point) {
    using Option = Libraries::AOOption<UnitMeasurement>;
    // Sorting needs ordered values; a non-finite reading is left out as the other filters do.
    if (!std::isfinite(point.LaserValue)) return {0.0, Option::None()};
    _buffer.Add(point);
    if (_buffer.Count() < WINDOW_SIZE) return {_buffer.Count() / 3.0 * 0.5, Option::None()};

    auto window = _buffer.ToArray();
    double median = MiddleOfThree({window[0].LaserValue, window[1].LaserValue, window[2].LaserValue});
    double mad = MiddleOfThree({std::fabs(window[0].LaserValue - median), std::fabs(window[1].LaserValue - median),
                                std::fabs(window[2].LaserValue - median)});
    double limit = std::max(_threshold, OUTLIER_FACTOR * mad);

    int k = 0;
    double sumCos = 0, sumSin = 0, sumLaser = 0;
    for (const auto& p : window) {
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
