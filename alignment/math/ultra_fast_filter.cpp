#include "alignment/math/ultra_fast_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ArvixOpticAlgorithms {
namespace {

// The median of three ordered values, by comparisons.
double MiddleOfThree(double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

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
    // The window is kept oldest first and moved along by one: cheaper than turning a ring index.
    if (_count < WINDOW_SIZE) {
        _window[static_cast<size_t>(_count++)] = point;
        if (_count < WINDOW_SIZE) return {_count / 3.0 * 0.5, Option::None()};
    } else {
        _window[0] = _window[1];
        _window[1] = _window[2];
        _window[2] = point;
    }
    const UnitMeasurement& w0 = _window[0];
    const UnitMeasurement& w1 = _window[1];
    const UnitMeasurement& w2 = _window[2];
    const double x0 = w0.LaserValue, x1 = w1.LaserValue, x2 = w2.LaserValue;
    const double median = MiddleOfThree(x0, x1, x2);
    const double d0 = std::fabs(x0 - median), d1 = std::fabs(x1 - median), d2 = std::fabs(x2 - median);
    const double mad = MiddleOfThree(d0, d1, d2);
    const double limit = std::max(_threshold, OUTLIER_FACTOR * mad);

    // The median survives (its distance is 0), and so does the nearer of the other two: its
    // distance is the median distance, within 1.5 times itself. So either all three survive or
    // the farthest alone is left out. Each sum adds in the order of the readings from +0.0, as
    // adding the survivors of the window oldest first does (a left-out +0.0 changes no bits).
    const bool s0 = d0 <= limit, s1 = d1 <= limit, s2 = d2 <= limit;
    UnitMeasurement filtered;
    if (s0 && s1 && s2) {
        filtered = {static_cast<int32_t>(RoundedQuotient(int64_t{w0.Cos} + w1.Cos + w2.Cos, 3)),
                    static_cast<int32_t>(RoundedQuotient(int64_t{w0.Sin} + w1.Sin + w2.Sin, 3)), (((0.0 + x0) + x1) + x2) / 3};
    } else if (int{s0} + int{s1} + int{s2} == 2) {
        const UnitMeasurement& a = s0 ? w0 : w1;
        const UnitMeasurement& b = s2 ? w2 : w1;
        filtered = {static_cast<int32_t>(RoundedQuotient(int64_t{a.Cos} + b.Cos, 2)),
                    static_cast<int32_t>(RoundedQuotient(int64_t{a.Sin} + b.Sin, 2)), ((0.0 + a.LaserValue) + b.LaserValue) * 0.5};
    } else {
        // Fewer than two survivors cannot come about (see above); this is what the general sum gives.
        filtered = s0 ? w0 : s1 ? w1 : w2;
        filtered.LaserValue = 0.0 + filtered.LaserValue;
    }
    // min(1, t / max(mad, t)): exactly 1 while the spread is within the threshold.
    const double convergence = mad > _threshold ? _threshold / mad : 1.0;
    return {convergence, Option::Some(filtered)};
}

}  // namespace ArvixOpticAlgorithms
