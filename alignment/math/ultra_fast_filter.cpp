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
    if (k == 1) return sum;
    if (k == 2) {
        const int64_t below = sum >> 1;  // floor(sum / 2)
        // An odd sum lies halfway: the even one of below and below + 1.
        return below + ((sum & 1) & (below & 1));
    }
    // Thirds: floor, then up when the remainder is 2 (a fraction of 2/3).
    int64_t q = sum / 3, r = sum % 3;
    if (r < 0) {
        r += 3;
        --q;
    }
    return q + (r == 2);
}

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
    const double x0 = window[0]->LaserValue, x1 = window[1]->LaserValue, x2 = window[2]->LaserValue;
    const double median = MiddleOfThree(x0, x1, x2);
    const double d0 = std::fabs(x0 - median), d1 = std::fabs(x1 - median), d2 = std::fabs(x2 - median);
    const double mad = MiddleOfThree(d0, d1, d2);
    const double limit = std::max(_threshold, OUTLIER_FACTOR * mad);

    // Without branches: a reading left out adds +0.0, which changes no sum that starts at +0.0 in
    // round-to-nearest (such a sum is never -0.0), so the additions give the same bits.
    const bool s0 = d0 <= limit, s1 = d1 <= limit, s2 = d2 <= limit;
    const int k = int{s0} + int{s1} + int{s2};  // the median itself always survives
    const double sumLaser = ((0.0 + (s0 ? x0 : 0.0)) + (s1 ? x1 : 0.0)) + (s2 ? x2 : 0.0);
    const int64_t sumCos = (s0 ? int64_t{window[0]->Cos} : 0) + (s1 ? int64_t{window[1]->Cos} : 0) +
                           (s2 ? int64_t{window[2]->Cos} : 0);
    const int64_t sumSin = (s0 ? int64_t{window[0]->Sin} : 0) + (s1 ? int64_t{window[1]->Sin} : 0) +
                           (s2 ? int64_t{window[2]->Sin} : 0);
    UnitMeasurement filtered{static_cast<int32_t>(RoundedQuotient(sumCos, k)), static_cast<int32_t>(RoundedQuotient(sumSin, k)),
                             sumLaser / k};
    double convergence = std::min(1.0, _threshold / std::max(mad, _threshold));
    return {convergence, Option::Some(filtered)};
}

}  // namespace ArvixOpticAlgorithms
