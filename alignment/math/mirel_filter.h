#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "alignment/math/custom_filter.h"

namespace ArvixOpticAlgorithms {

// Histogram of laser values in bars of 0.01 mm. The tallest bars take part; the narrower the
// span they cover, the higher the convergence. Always answers a filtered reading.
class MirelFilter : public ICustomFilter {
public:
    static constexpr double FILTER_FACTOR = 0.7;

    explicit MirelFilter(int precision);

    std::pair<double, Libraries::AOOption<UnitMeasurement>> AddNewPoint(const UnitMeasurement& point) override;
    void Clear() override;

    double ConvergenceCoefficient = 0;
    UnitMeasurement FilteredPoint;

private:
    struct Bar {
        int32_t count = 0;
        int64_t sumCos = 0;
        int64_t sumSin = 0;
        double sumLaser = 0;
    };

    // The span unit of the convergence formula: 3 units of the last decimal.
    double Precision() const;
    void RecalculateCurrentBars();

    int _precision;
    // Bars in the order they were first filled (the sums run in that order). A step fills a few
    // dozen bars at most, so a scan finds a bar faster than a keyed lookup.
    std::vector<std::pair<double, Bar>> _bars;
    double _precisionSpan;
    int32_t _currentMaxBarCount = 0;
    int32_t _filteredBarMinCount = 0;
    double _leftBar = 0;
    double _rightBar = 0;
};

}  // namespace ArvixOpticAlgorithms
