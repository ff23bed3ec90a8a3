#include "alignment/math/fast_filter.h"

#include <algorithm>
#include <cmath>

namespace ArvixOpticAlgorithms {

FastFilter::FastFilter(int precision) : _threshold(THRESHOLD_MULTIPLIER * std::pow(10.0, -precision)) { Clear(); }

void FastFilter::Clear() {
    _start = 0;
    _count = 0;
}

std::pair<double, Libraries::AOOption<UnitMeasurement>> FastFilter::AddNewPoint(const UnitMeasurement& point) {
    using Option = Libraries::AOOption<UnitMeasurement>;
    if (!std::isfinite(point.LaserValue)) return {0.0, Option::None()};

    if (_count < MAX_BUFFER_SIZE) {
        const int slot = _count;  // _start stays 0 until the window is full
        _ring[static_cast<size_t>(slot)] = point;
        _ring[static_cast<size_t>(slot + MAX_BUFFER_SIZE)] = point;
        ++_count;
    } else {
        // The oldest reading leaves; the new one takes its slot at both places.
        _ring[static_cast<size_t>(_start)] = point;
        _ring[static_cast<size_t>(_start + MAX_BUFFER_SIZE)] = point;
        _start = (_start + 1) % MAX_BUFFER_SIZE;
    }

    const int n = _count;
    if (n < MIN_POINTS) return {static_cast<double>(n) / 3 * 0.5, Option::None()};
    const UnitMeasurement* window = _ring.data() + _start;

    // Every sum runs oldest first: the answers depend on the order of the additions.
    double limit = 0;
    double mean = 0;
    const bool keepAll = n == MIN_POINTS;
    if (!keepAll) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += window[i].LaserValue;
        mean = sum / n;
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            const double d = window[i].LaserValue - mean;
            squares += d * d;
        }
        limit = std::max(_threshold, THRESHOLD_MULTIPLIER * std::sqrt(squares / n));
    }
    auto survives = [&](const UnitMeasurement& p) { return keepAll || std::fabs(p.LaserValue - mean) <= limit; };

    // Raw pairs are integers: their sums are exact in any order.
    int k = 0;
    int64_t sumCos = 0, sumSin = 0;
    double sumLaser = 0;
    for (int i = 0; i < n; ++i) {
        const UnitMeasurement& p = window[i];
        if (!survives(p)) continue;
        ++k;
        sumLaser += p.LaserValue;
        sumCos += p.Cos;
        sumSin += p.Sin;
    }
    if (k == 0) return {0.0, Option::None()};
    const double survivorsMean = sumLaser / k;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const UnitMeasurement& p = window[i];
        if (!survives(p)) continue;
        const double d = p.LaserValue - survivorsMean;
        squares += d * d;
    }
    const double deviation = std::sqrt(squares / k);
    double convergence =
        std::min(1.0, _threshold / std::max(deviation, _threshold) * std::min(1.0, static_cast<double>(k) / 6));

    UnitMeasurement filtered{static_cast<int32_t>(RoundHalfToEven(static_cast<double>(sumCos) / k)),
                             static_cast<int32_t>(RoundHalfToEven(static_cast<double>(sumSin) / k)), survivorsMean};
    return {convergence, Option::Some(filtered)};
}

}  // namespace ArvixOpticAlgorithms
