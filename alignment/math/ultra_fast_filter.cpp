#include "alignment/math/ultra_fast_filter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ArvixOpticAlgorithms {
namespace {

// A reading's raw pair as two doubles side by side, added and scaled together (portable vector
// types: SIMD registers where the target has them). Sums of raw values are exact in doubles.
using Pair = double __attribute__((vector_size(16)));
using Words = int32_t __attribute__((vector_size(16)));

Pair CosSin(const UnitMeasurement& point) { return Pair{static_cast<double>(point.Cos), static_cast<double>(point.Sin)}; }

static_assert(offsetof(UnitMeasurement, Cos) == 0 && offsetof(UnitMeasurement, Sin) == sizeof(int32_t));
static_assert(std::endian::native == std::endian::little, "the low half of a double is its first word");

// The filtered reading: the raw sums times share, each rounded to the nearest integer, halves to
// even, and the laser value as given. Adding 1.5 * 2^52 rounds to an integer and leaves it in the
// low bits (in the default rounding mode, which the laser means take as given too). For a share
// of a half the product is exact; for a rounded third it lies within 2^-20 of the exact third of
// an integer sum, which is an integer or a third away from one, never near a half. Either way the
// result is a mean of raw values, so it fits them. The second side works at twice the scale,
// which is exact and leaves the low bits as they are: its constants then differ from the first
// side's, and the compiler reads each pair from memory instead of building it from one number.
UnitMeasurement Filtered(Pair cosSinSum, double share, double laser) {
    const auto bits = std::bit_cast<Words>(cosSinSum * Pair{share, 2 * share} + Pair{0x1.8p52, 0x1.8p53});
    const Words cosSin = __builtin_shufflevector(bits, bits, 0, 2, 0, 2);
    UnitMeasurement filtered;
    std::memcpy(static_cast<void*>(&filtered), &cosSin, 2 * sizeof(int32_t));
    filtered.LaserValue = laser;
    return filtered;
}

}  // namespace

UltraFastFilter::UltraFastFilter(int precision) : _threshold(2 * std::pow(10.0, -precision)) { Clear(); }

void UltraFastFilter::Clear() {
    _count = 0;
}

std::pair<double, Libraries::AOOption<UnitMeasurement>> UltraFastFilter::AddNewPoint(const UnitMeasurement& point) {
    using Option = Libraries::AOOption<UnitMeasurement>;
    // Sorting needs ordered values; a non-finite reading is left out as the other filters do.
    // Once the window is full, the common case's test below lets no such reading through and the
    // rest checks it: one test fewer on every reading.
    if (_count < WINDOW_SIZE - 1) {
        if (!std::isfinite(point.LaserValue)) return {0.0, Option::None()};
        _previous[static_cast<size_t>(_count++)] = point;
        return {_count / 3.0 * 0.5, Option::None()};
    }
    // Only the two readings before the newest are kept, oldest first; the newest is the argument.
    // _count stops at two: from then on the window is full.
    const double x0 = _previous[0].LaserValue, x1 = _previous[1].LaserValue, x2 = point.LaserValue;
    const Pair cosSin0 = CosSin(_previous[0]), cosSin1 = CosSin(_previous[1]), cosSin2 = CosSin(point);
    // Sorted, the three are lo <= median <= hi; their distances from the median are 0, below
    // and above, so the median distance is the smaller of the two and the farthest the larger.
    // The newest goes first into each min and max, which then hand on a NaN of it.
    const double lo01 = std::min(x0, x1), hi01 = std::max(x0, x1);
    const double median = std::max(std::min(x2, hi01), lo01);
    const double below = median - std::min(x2, lo01), above = std::max(x2, hi01) - median;
    const double mad = std::min(below, above), farthest = std::max(below, above);
    const double limit = std::max(_threshold, OUTLIER_FACTOR * mad);
    // min(1, t / max(mad, t)): exactly 1 while the spread is within the threshold.
    const double convergence = _threshold / std::max(mad, _threshold);

    // The median survives (its distance is 0), and so does the nearer of the other two: its
    // distance is the median distance, within 1.5 times itself. So either all three survive or
    // the farthest alone is left out. The laser sum adds in the order of the readings from +0.0,
    // as adding the survivors of the window oldest first does (a left-out +0.0 changes no bits).
    const bool allSurvive = farthest <= limit;
    auto allThree = [&] {
        return std::pair{convergence,
                         Option::Some(Filtered((cosSin0 + cosSin1) + cosSin2, 1.0 / 3, (((0.0 + x0) + x1) + x2) / 3))};
    };
    // A NaN newest makes the farthest distance NaN and fails the first test; an infinite one
    // fails the second.
    if (allSurvive && farthest < std::numeric_limits<double>::infinity()) [[likely]] {
        _previous[0] = _previous[1];
        _previous[1] = point;
        return allThree();
    }
    if (!std::isfinite(x2)) return {0.0, Option::None()};
    _previous[0] = _previous[1];
    _previous[1] = point;
    // Finite readings more than 10^308 apart: the farthest distance and the limit overflow alike.
    if (allSurvive) return allThree();
    // The first survivor is the oldest unless it is the one left out; the second is the newest
    // unless it is the one left out.
    const bool keep0 = std::fabs(x0 - median) <= limit, keep2 = std::fabs(x2 - median) <= limit;
    return {convergence, Option::Some(Filtered((keep0 ? cosSin0 : cosSin1) + (keep2 ? cosSin2 : cosSin1), 0.5,
                                               ((0.0 + (keep0 ? x0 : x1)) + (keep2 ? x2 : x1)) * 0.5))};
}

}  // namespace ArvixOpticAlgorithms
