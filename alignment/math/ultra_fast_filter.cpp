#include "alignment/math/ultra_fast_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ArvixOpticAlgorithms {
namespace {

// sum / k rounded to the nearest integer, halves to even, for k of 1, 2 or 3, in integers. It is
// what rounding the double quotient gives: halves are exact in a double, and a third never lies
// close enough to an integer or a half for the quotient's rounding to cross one (|sum| < 2^50).
int64_t RoundedQuotient(int64_t sum, int k) {
    if (k == 3) {
        // A third rounds down, two thirds up: floor((sum + 1) / 3), taken on a shifted
        // non-negative value (|sum| < 2^34 for three 32-bit readings) so that it is one unsigned
        // division by a constant.
        constexpr int64_t SHIFT = int64_t{1} << 34;
        return static_cast<int64_t>(static_cast<uint64_t>(sum + 1 + 3 * SHIFT) / 3) - SHIFT;
    }
    if (k == 2) {
        const int64_t below = sum >> 1;  // floor(sum / 2)
        // An odd sum lies halfway: the even one of below and below + 1.
        return below + ((sum & 1) & (below & 1));
    }
    return sum;
}

}  // namespace

UltraFastFilter::UltraFastFilter(int precision) : _threshold(2 * std::pow(10.0, -precision)) { Clear(); }

void UltraFastFilter::Clear() {
    _count = 0;
}

std::pair<double, Libraries::AOOption<UnitMeasurement>> UltraFastFilter::AddNewPoint(const UnitMeasurement& point) {
    using Option = Libraries::AOOption<UnitMeasurement>;
    // Sorting needs ordered values; a non-finite reading is left out as the other filters do.
    if (!std::isfinite(point.LaserValue)) return {0.0, Option::None()};
    // Only the two readings before the newest are kept, oldest first; the newest is the argument.
    // _count stops at two: from then on the window is full.
    if (_count < WINDOW_SIZE - 1) {
        _previous[static_cast<size_t>(_count++)] = point;
        return {_count / 3.0 * 0.5, Option::None()};
    }
    // Field by field, so that nothing needs to go through memory again.
    const double x0 = _previous[0].LaserValue, x1 = _previous[1].LaserValue, x2 = point.LaserValue;
    const int64_t cos0 = _previous[0].Cos, cos1 = _previous[1].Cos, cos2 = point.Cos;
    const int64_t sin0 = _previous[0].Sin, sin1 = _previous[1].Sin, sin2 = point.Sin;
    _previous[0] = _previous[1];
    _previous[1] = point;
    // Sorted, the three are lo <= median <= hi; their distances from the median are 0, below
    // and above, so the median distance is the smaller of the two and the farthest the larger.
    const double lo01 = std::min(x0, x1), hi01 = std::max(x0, x1);
    const double median = std::max(lo01, std::min(hi01, x2));
    const double below = median - std::min(lo01, x2), above = std::max(hi01, x2) - median;
    const double mad = std::min(below, above);
    const double limit = std::max(_threshold, OUTLIER_FACTOR * mad);

    // The median survives (its distance is 0), and so does the nearer of the other two: its
    // distance is the median distance, within 1.5 times itself. So either all three survive or
    // the farthest alone is left out. Each sum adds in the order of the readings from +0.0, as
    // adding the survivors of the window oldest first does (a left-out +0.0 changes no bits).
    UnitMeasurement filtered;
    if (std::max(below, above) <= limit) {
        filtered = {static_cast<int32_t>(RoundedQuotient(cos0 + cos1 + cos2, 3)),
                    static_cast<int32_t>(RoundedQuotient(sin0 + sin1 + sin2, 3)), (((0.0 + x0) + x1) + x2) / 3};
    } else {
        // The first survivor is the oldest unless it is the one left out; the second is the
        // newest unless it is the one left out.
        const bool s0 = std::fabs(x0 - median) <= limit, s2 = std::fabs(x2 - median) <= limit;
        filtered = {static_cast<int32_t>(RoundedQuotient((s0 ? cos0 : cos1) + (s2 ? cos2 : cos1), 2)),
                    static_cast<int32_t>(RoundedQuotient((s0 ? sin0 : sin1) + (s2 ? sin2 : sin1), 2)),
                    ((0.0 + (s0 ? x0 : x1)) + (s2 ? x2 : x1)) * 0.5};
    }
    // min(1, t / max(mad, t)): exactly 1 while the spread is within the threshold.
    const double convergence = mad > _threshold ? _threshold / mad : 1.0;
    return {convergence, Option::Some(filtered)};
}

}  // namespace ArvixOpticAlgorithms
