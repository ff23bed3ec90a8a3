// The three-reading filter finds its median, median distance and farthest reading from the sorted
// three and picks the survivors without sorting. These cases (ties, signed zeros, readings far
// apart, outliers on either side) compare every answer bit for bit with the filter written out
// plainly: sort, distances, median distance, survivors oldest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "alignment/math/ultra_fast_filter.h"

using namespace ArvixOpticAlgorithms;

namespace {

// Comparing bits tells 0.0 from -0.0 and lets equal NaNs match, neither of which == on doubles
// does.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

struct Answer {
    double convergence = 0;
    bool has = false;
    UnitMeasurement value;
};

// The window must be finite and ordered oldest first, because floating-point sums depend on the
// order of addition and the results are compared bit for bit. Readings 1.0, 1.0, 9.0 have the
// median 1.0 and distances 0, 0, 8, so the median distance is 0, the limit is the threshold, and
// 9.0 is left out.
Answer Plain(const std::array<UnitMeasurement, 3>& w, double threshold) {
    std::array<double, 3> sorted = {w[0].LaserValue, w[1].LaserValue, w[2].LaserValue};
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[1];
    std::array<double, 3> distances;
    for (int i = 0; i < 3; ++i) distances[static_cast<size_t>(i)] = std::fabs(w[static_cast<size_t>(i)].LaserValue - median);
    std::array<double, 3> sortedDistances = distances;
    std::sort(sortedDistances.begin(), sortedDistances.end());
    const double mad = sortedDistances[1];
    // The limit is at least the median distance, so the median and its nearer neighbour survive
    // and only the farthest reading can drop out. That keeps k at 2 or 3, and the divisions below
    // never see zero.
    const double limit = std::max(threshold, 1.5 * mad);
    double sum = 0;
    // Three int32_t values can exceed the int32_t range, so the raw sums are kept in 64 bits and
    // stay exact.
    int64_t cos = 0, sin = 0;
    int k = 0;
    for (int i = 0; i < 3; ++i) {
        // The comparison is strict: a reading exactly at the limit survives, and so does an
        // infinite distance when the limit is infinite too.
        if (distances[static_cast<size_t>(i)] > limit) continue;
        sum += w[static_cast<size_t>(i)].LaserValue;
        cos += w[static_cast<size_t>(i)].Cos;
        sin += w[static_cast<size_t>(i)].Sin;
        ++k;
    }
    // Convergence is 1 while the median distance is within the threshold and shrinks beyond it:
    // threshold 0.02 with a median distance of 0.1 gives 0.2.
    return {std::min(1.0, threshold / std::max(mad, threshold)), true,
            {static_cast<int32_t>(RoundHalfToEven(static_cast<double>(cos) / k)),
             static_cast<int32_t>(RoundHalfToEven(static_cast<double>(sin) / k)), sum / k}};
}

// Runs one filter over the whole series and keeps a copy of its window alongside, so each answer
// is checked in the state left by the earlier readings. The function must return void, because
// ASSERT_TRUE leaves it with a plain return.
void ExpectSameAnswers(const std::string& name, const std::vector<double>& lasers, int precision = 2) {
    UltraFastFilter filter(precision);
    // Two units of the last kept decimal: precision 2 gives 0.02.
    const double threshold = 2 * std::pow(10.0, -precision);
    std::vector<UnitMeasurement> window;
    for (size_t i = 0; i < lasers.size(); ++i) {
        // The raw pair changes with the index, so averaging the wrong survivors shows up in Cos or
        // Sin as well. For i = 1 it is 507 and -869. The subtraction runs in unsigned size_t and
        // wraps; the cast to int32_t brings the negative value back.
        const UnitMeasurement p{static_cast<int32_t>(500 + (i * 7) % 11), static_cast<int32_t>(-866 - (i * 3) % 5), lasers[i]};
        auto [convergence, value] = filter.AddNewPoint(p);
        UnitMeasurement got;
        const bool has = value.TryPick(got);
        // A non-finite reading is skipped before the push, so the expected window still holds the
        // last three finite readings.
        if (!std::isfinite(p.LaserValue)) {
            EXPECT_FALSE(has) << name << ", reading " << i;
            continue;
        }
        window.push_back(p);
        if (window.size() > 3) window.erase(window.begin());
        // The filter has to stay silent until three finite readings are in.
        if (window.size() < 3) {
            EXPECT_FALSE(has) << name << ", reading " << i;
            continue;
        }
        const Answer want = Plain({window[0], window[1], window[2]}, threshold);
        ASSERT_TRUE(has) << name << ", reading " << i;
        EXPECT_EQ(Bits(convergence), Bits(want.convergence)) << name << ", reading " << i;
        EXPECT_EQ(got.Cos, want.value.Cos) << name << ", reading " << i;
        EXPECT_EQ(got.Sin, want.value.Sin) << name << ", reading " << i;
        EXPECT_EQ(Bits(got.LaserValue), Bits(want.value.LaserValue))
            << name << ", reading " << i << ": " << got.LaserValue << " instead of " << want.value.LaserValue;
    }
}

}  // namespace

// Each case slides through the filter, so a reading is met as newest, middle and oldest in turn.
// The std::nextafter values are the closest doubles beyond a limit: 1.25 lies 0.15 from the median
// 1.1, which is 1.5 times the median distance of 0.1, and the next double above it must already be
// left out.
TEST(UltraFastFilterCases, TiesZerosOutliersAndExtremes) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), big = 1e308;
    struct Case {
        const char* name;
        std::vector<double> lasers;
    } cases[] = {
        {"all equal", {1.5, 1.5, 1.5, 1.5}},
        {"two equal, one far", {1.0, 1.0, 9.0, 1.0, 1.0, -9.0, 1.0}},
        {"outlier first, middle, last", {9.0, 1.0, 1.01, 1.0, 9.0, 1.01, 1.0, 1.02, 9.0}},
        {"symmetric: both sides at the same distance", {0.0, 1.0, 2.0, 1.0, 0.0, 1.0, 2.0}},
        {"signed zeros", {0.0, -0.0, 0.0, -0.0, -0.0, 0.0, 0.03, -0.0}},
        {"far side just within 1.5 median distances", {1.0, 1.1, 1.25, 1.1, 0.95, 1.1}},
        {"far side just beyond 1.5 median distances", {1.0, 1.1, std::nextafter(1.25, 2.0), 1.1, 0.95, 1.1}},
        {"within the threshold floor", {1.0, 1.0, 1.02, 1.0, 0.98, 1.0}},
        {"just beyond the threshold floor", {1.0, 1.0, std::nextafter(1.02, 2.0), 1.0, std::nextafter(0.98, 0.0)}},
        {"overflowing distances", {-big, big, 0.0, big, -big, 1.0}},
        {"not numbers between", {1.0, nan, 1.1, 1.2, nan, 5.0, 1.15}},
    };
    for (const auto& c : cases) ExpectSameAnswers(c.name, c.lasers);
}

TEST(UltraFastFilterCases, NoiseAndOutliersAgainstThePlainFilter) {
    // The fixed seeds make a failure repeatable with the same standard library. The distributions
    // may give other numbers with another one, since only the engine's output is laid down by the
    // standard.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        // The noise runs from 0.005 to 0.025, so the median distance falls on both sides of the
        // 0.02 threshold that belongs to precision 2.
        std::normal_distribution<double> noise(0, 0.005 * (1 + seed % 5));
        std::uniform_real_distribution<double> any(0, 1);
        std::vector<double> lasers;
        for (int i = 0; i < 500; ++i) {
            double v = 1.2 + noise(random);
            // About one reading in ten is moved by up to 0.2 to either side.
            if (any(random) < 0.1) v += (any(random) - 0.5) * 0.4;
            if (seed % 3 == 0) v = std::round(v * 100) / 100;  // repeated values
            lasers.push_back(v);
        }
        // The same readings run against thresholds of 0.2, 0.02, 0.002 and 0.0002, each with a new
        // filter and an empty window.
        for (int precision = 1; precision <= 4; ++precision) ExpectSameAnswers("seed " + std::to_string(seed), lasers, precision);
    }
}

namespace {

// Each answer against the plain filter, the raw pairs included; non-finite readings answer
// nothing with a convergence of 0 and leave the window as it was.
void ExpectSameAnswersForReadings(const std::string& name, const std::vector<UnitMeasurement>& readings) {
    UltraFastFilter filter(2);
    std::vector<UnitMeasurement> window;
    for (size_t i = 0; i < readings.size(); ++i) {
        const UnitMeasurement& p = readings[i];
        auto [convergence, value] = filter.AddNewPoint(p);
        UnitMeasurement got;
        const bool has = value.TryPick(got);
        if (!std::isfinite(p.LaserValue)) {
            EXPECT_FALSE(has) << name << ", reading " << i;
            // Comparing bits demands a positive zero here; -0.0 would fail.
            EXPECT_EQ(Bits(convergence), Bits(0.0)) << name << ", reading " << i;
            continue;
        }
        window.push_back(p);
        if (window.size() > 3) window.erase(window.begin());
        if (window.size() < 3) {
            EXPECT_FALSE(has) << name << ", reading " << i;
            continue;
        }
        // The literal has to match the precision of 2 given to the filter above, since it enters
        // both the limit and the convergence.
        const Answer want = Plain({window[0], window[1], window[2]}, 0.02);
        ASSERT_TRUE(has) << name << ", reading " << i;
        EXPECT_EQ(Bits(convergence), Bits(want.convergence)) << name << ", reading " << i;
        EXPECT_EQ(got.Cos, want.value.Cos) << name << ", reading " << i;
        EXPECT_EQ(got.Sin, want.value.Sin) << name << ", reading " << i;
        EXPECT_EQ(Bits(got.LaserValue), Bits(want.value.LaserValue))
            << name << ", reading " << i << ": " << got.LaserValue << " instead of " << want.value.LaserValue;
    }
}

// Uses the same index-dependent raw pairs as ExpectSameAnswers, so readings with equal laser
// values can still be told apart.
std::vector<UnitMeasurement> WithLasers(const std::vector<double>& lasers) {
    std::vector<UnitMeasurement> readings;
    for (size_t i = 0; i < lasers.size(); ++i)
        readings.push_back({static_cast<int32_t>(500 + (i * 7) % 11), static_cast<int32_t>(-866 - (i * 3) % 5), lasers[i]});
    return readings;
}

}  // namespace

// Infinite and NaN readings while the window fills and once it is full, also after readings whose
// spread overflows (the outlier limit is then infinite), and finite readings whose farthest
// distance overflows along with the limit (all three survive).
TEST(UltraFastFilterCases, NonFiniteReadingsAndOverflowingLimits) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // With -1.79e308, 0.1e308 and 1.79e308 the median is 0.1e308. The distance of the first
    // overflows to infinity, the median distance is 1.69e308, and 1.5 times that is infinite as
    // well. Infinity is not greater than infinity, so nothing is dropped.
    const double big = 1e308, max = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        std::vector<double> lasers;
    } cases[] = {
        {"not numbers and infinities while filling", {nan, inf, 1.0, -inf, nan, 1.1, 1.2, 1.15}},
        {"infinities once full", {1.0, 1.1, inf, 1.2, -inf, 1.15, inf, inf, 1.1}},
        {"an infinity after readings whose spread overflows", {-big, big, inf, -inf, 0.0, -big, big, -inf, inf}},
        {"a NaN after readings whose spread overflows", {-max, max, nan, 0.0, max, nan}},
        {"farthest distance and limit overflow together", {-1.79e308, 0.1e308, 1.79e308, -1.79e308, 0.1e308}},
    };
    for (const auto& c : cases) ExpectSameAnswersForReadings(c.name, WithLasers(c.lasers));
}

// The raw pairs are averaged in integers: thirds round to the nearest, halves to even, on both
// signs and at the ends of the range, whether all three survive or the oldest, middle or newest
// is left out.
TEST(UltraFastFilterCases, RawPairMeansRoundToNearestHalvesToEven) {
    // Three times MAX or MIN does not fit into 32 bits, so these rows need a wider sum to come
    // back to the exact end of the range.
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max(), MIN = std::numeric_limits<int32_t>::min();
    const std::array<int32_t, 3> raws[] = {
        {1, 1, 0},     {-1, -1, 0},    {1, 0, 0},        {-1, 0, 0},      {3, 100, 4},       {1, 7, 2},
        {2, -7, 3},    {-3, 5, -4},    {-1, 5, -2},      {-2, 5, -3},     {MAX, MAX, MAX},   {MIN, MIN, MIN},
        {MAX, 0, MAX - 1}, {MIN, 0, MIN + 1}, {MIN, 0, MAX}, {MAX, MIN, MAX}, {MIN, MAX, MIN}, {MAX, MAX, MIN},
    };
    // The first row keeps all three, as 0.01 is within the 0.02 threshold; in the others the 9.0
    // marks the reading that is left out. Raw values 1, 7, 2 without the middle one give 3 / 2 =
    // 1.5, which rounds to the even 2.
    const std::array<double, 3> lasers[] = {{1.0, 1.01, 1.0}, {9.0, 1.0, 1.01}, {1.0, 9.0, 1.01}, {1.0, 1.01, 9.0}};
    for (const auto& raw : raws) {
        for (const auto& laser : lasers) {
            std::vector<UnitMeasurement> readings;
            // Sin takes the raw values in reverse order, so with the oldest left out Cos averages
            // raw[1] and raw[2] but Sin averages raw[0] and raw[1]. A mix-up of the two components
            // or of the survivors then shows.
            for (size_t i = 0; i < 3; ++i) readings.push_back({raw[i], raw[2 - i], laser[i]});
            ExpectSameAnswersForReadings("raw " + std::to_string(raw[0]) + " " + std::to_string(raw[1]) + " " +
                                             std::to_string(raw[2]) + ", lasers " + std::to_string(laser[0]) + " " +
                                             std::to_string(laser[1]) + " " + std::to_string(laser[2]),
                                         readings);
        }
    }
}
