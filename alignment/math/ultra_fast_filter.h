#pragma once
#include <array>

#include "alignment/math/custom_filter.h"

namespace ArvixOpticAlgorithms {

// Median and median absolute deviation over the last three readings.
class UltraFastFilter : public ICustomFilter {
public:
    static constexpr int WINDOW_SIZE = 3;
    static constexpr double OUTLIER_FACTOR = 1.5;

    explicit UltraFastFilter(int precision);

    std::pair<double, Libraries::AOOption<UnitMeasurement>> AddNewPoint(const UnitMeasurement& point) override;
    void Clear() override;

private:
    std::array<UnitMeasurement, WINDOW_SIZE - 1> _previous{};  // the readings before the newest, oldest first
    int _count = 0;
    double _threshold;
};

}  // namespace ArvixOpticAlgorithms
