/*
 * Smooths a stream of readings by averaging those whose laser values occur most often. AddNewPoint
 * puts each reading into a bar, raises the height a bar must reach, and has RecalculateCurrentBars
 * average the bars that reach it and rate how close together they lie. Bars pile up until Clear,
 * which must be called before an unrelated series.
 */
#include "alignment/math/mirel_filter.h"

#include <algorithm>
#include <cmath>

namespace ArvixOpticAlgorithms {

MirelFilter::MirelFilter(int precision) : _precision(precision), _precisionSpan(3 * std::pow(10.0, -precision)) {
    _bars.reserve(64);
    Clear();
}

double MirelFilter::Precision() const { return _precisionSpan; }

void MirelFilter::Clear() {
    ConvergenceCoefficient = 0;
    FilteredPoint = UnitMeasurement{};
    _currentMaxBarCount = 0;
    _filteredBarMinCount = 0;
    _leftBar = 0;
    _rightBar = 0;
    _bars.clear();
}

std::pair<double, Libraries::AOOption<UnitMeasurement>> MirelFilter::AddNewPoint(const UnitMeasurement& point) {
    // A reading without a finite laser value has no bar; it would only poison the sums.
    if (!std::isfinite(point.LaserValue)) return {ConvergenceCoefficient, FilteredPoint};

    const double key = RoundHalfToEven(point.LaserValue, 2);
    Bar* found = nullptr;
    for (auto& [barKey, candidate] : _bars) {
        // Exact comparison works because both keys come from the same rounding.
        if (barKey == key) {
            found = &candidate;
            break;
        }
    }
    if (!found) found = &_bars.emplace_back(key, Bar{}).second;
    Bar& bar = *found;
    bar.count += 1;
    bar.sumCos += point.Cos;
    bar.sumSin += point.Sin;
    bar.sumLaser += point.LaserValue;

    if (bar.count >= _currentMaxBarCount) {
        _currentMaxBarCount = bar.count;
        // With a tallest bar of 10 readings, bars of 7 or more take part. Bars can drop out again
        // as the tallest one grows, so the sums are rebuilt for each reading.
        _filteredBarMinCount = static_cast<int32_t>(RoundHalfToEven(FILTER_FACTOR * bar.count));
    }
    RecalculateCurrentBars();
    return {ConvergenceCoefficient, FilteredPoint};
}

void MirelFilter::RecalculateCurrentBars() {
    // Starting values beyond the expected keys, so that the first bar taking part sets both ends.
    _leftBar = 2147483647.0;
    _rightBar = -2147483647.0;
    int64_t count = 0, sumCos = 0, sumSin = 0;
    double sumLaser = 0;
    for (const auto& [key, bar] : _bars) {
        if (bar.count < _filteredBarMinCount) continue;
        if (key >= _rightBar) _rightBar = key;
        if (key < _leftBar) _leftBar = key;
        count += bar.count;
        sumCos += bar.sumCos;
        sumSin += bar.sumSin;
        sumLaser += bar.sumLaser;
    }
    // At precision 2 the span unit is 0.03. A minimum count of 3 gives 3 / 1 / 3 = 1 for a single
    // bar, but about 0.5 for bars spread over 0.03.
    ConvergenceCoefficient =
        std::min(1.0, static_cast<double>(_filteredBarMinCount) / ((_rightBar - _leftBar) / Precision() + 1) / 3);
    // The tallest bar always takes part, so count is never 0 after a reading.
    if (count > 0) {
        FilteredPoint.Cos = static_cast<int32_t>(sumCos / count);
        FilteredPoint.Sin = static_cast<int32_t>(sumSin / count);
        FilteredPoint.LaserValue = sumLaser / static_cast<double>(count);
    }
}

}  // namespace ArvixOpticAlgorithms
