#pragma once
#include <array>

#include "alignment/math/custom_filter.h"

namespace ArvixOpticAlgorithms {

// Mean and standard deviation over the last 50 readings, leaving out readings far from the mean.
// Converged when at least six surviving readings spread by no more than the threshold.
class FastFilter : public ICustomFilter {
public:
    static constexpr double THRESHOLD_MULTIPLIER = 2.0;
    static constexpr int MIN_POINTS = 3;
    static constexpr int MAX_BUFFER_SIZE = 50;

    // precision: decimals of the laser value in mm; the threshold is 2 units of the last decimal.
    explicit FastFilter(int precision);

    std::pair<double, Libraries::AOOption<UnitMeasurement>> AddNewPoint(const UnitMeasurement& point) override;
    void Clear() override;

private:
    double _threshold;
    // Each reading is written twice, at i and i + MAX_BUFFER_SIZE, so the window, oldest first,
    // is always the contiguous run starting at _start: no copying and no wrap in the loops.
    std::array<UnitMeasurement, 2 * MAX_BUFFER_SIZE> _ring{};
    int _start = 0;
    int _count = 0;
};

}  // namespace ArvixOpticAlgorithms
