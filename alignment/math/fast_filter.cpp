#include "alignment/math/fast_filter.h"

#include <algorithm>
#include <cmath>

namespace ArvixOpticAlgorithms {
namespace {

struct Statistics {
    double mean;
    double deviation;  // population
};

template <class Laser>
Statistics CalculateStatistics(int count, Laser laserAt) {
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += laserAt(i);
    double mean = sum / count;
    double squares = 0;
    for (int i = 0; i < count; ++i) {
        double d = laserAt(i) - mean;
        squares += d * d;
    }
    return {mean, std::sqrt(squares / count)};
}

}  // namespace

FastFilter::FastFilter(int precision) : _threshold(THRESHOLD_MULTIPLIER * std::pow(10.0, -precision)) {
    _allPoints.reserve(MAX_BUFFER_SIZE + 1);
    _filteredIndices.reserve(MAX_BUFFER_SIZE + 1);
    Clear();
}

void FastFilter::Clear() {
    _allPoints.clear();
    _filteredIndices.clear();
}

void FastFilter::GetFilteredIndices() {
    _filteredIndices.clear();
    const int n = static_cast<int>(_allPoints.size());
    if (n == MIN_POINTS) {
        for (int i = 0; i < n; ++i) _filteredIndices.push_back(i);
        return;
    }
    auto all = CalculateStatistics(n, [&](int i) { return _allPoints[static_cast<size_t>(i)].LaserValue; });
    double limit = std::max(_threshold, THRESHOLD_MULTIPLIER * all.deviation);
    for (int i = 0; i < n; ++i) {
        if (std::fabs(_allPoints[static_cast<size_t>(i)].LaserValue - all.mean) <= limit) _filteredIndices.push_back(i);
    }
}

std::pair<double, Libraries::AOOption<UnitMeasurement>> FastFilter::AddNewPoint(const UnitMeasurement& point) {
    using Option = Libraries::AOOption<UnitMeasurement>;
    if (!std::isfinite(point.LaserValue)) return {0.0, Option::None()};

    _allPoints.push_back(point);
    if (static_cast<int>(_allPoints.size()) > MAX_BUFFER_SIZE) _allPoints.erase(_allPoints.begin());

    const int n = static_cast<int>(_allPoints.size());
    if (n < MIN_POINTS) return {static_cast<double>(n) / 3 * 0.5, Option::None()};

    GetFilteredIndices();
    const int k = static_cast<int>(_filteredIndices.size());
    if (k == 0) return {0.0, Option::None()};
    auto at = [&](int i) -> const UnitMeasurement& {
        return _allPoints[static_cast<size_t>(_filteredIndices[static_cast<size_t>(i)])];
    };
    auto survivors = CalculateStatistics(k, [&](int i) { return at(i).LaserValue; });
    double convergence = std::min(1.0, _threshold / std::max(survivors.deviation, _threshold) *
                                           std::min(1.0, static_cast<double>(k) / 6));

    double sumCos = 0, sumSin = 0;
    for (int i = 0; i < k; ++i) {
        sumCos += at(i).Cos;
        sumSin += at(i).Sin;
    }
    UnitMeasurement filtered{static_cast<int32_t>(RoundHalfToEven(sumCos / k)),
                             static_cast<int32_t>(RoundHalfToEven(sumSin / k)), survivors.mean};
    return {convergence, Option::Some(filtered)};
}

}  // namespace ArvixOpticAlgorithms
