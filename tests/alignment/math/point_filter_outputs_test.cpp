// Pins every answer of the point filters and the vibration filter, bit for bit, over many
// recorded sequences: a faster filter must answer exactly as the straightforward one did.
#include <gtest/gtest.h>

#include "tests/alignment/math/bit_hash.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "alignment/math/angle_vibration_filter_sin_cos.h"
#include "alignment/math/fast_filter.h"
#include "alignment/math/mirel_filter.h"
#include "alignment/math/ultra_fast_filter.h"

using namespace ArvixOpticAlgorithms;

namespace {

using bit_hash::Hash;

// Noise, outliers, steps, repeated values and readings that are not numbers.
std::vector<UnitMeasurement> Sequence(uint32_t seed) {
    // The seed fixes the whole sequence, so every draw below belongs to the recorded answers:
    // adding, dropping or reordering one changes all later readings. The engine's output is set by
    // the standard, but the distributions are left to the standard library in use.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, seed % 3 == 0 ? 0.0004 : 0.01);
    std::uniform_real_distribution<double> any(0, 1);
    std::uniform_int_distribution<int> raw(-4, 4);
    std::vector<UnitMeasurement> points;
    double base = (seed % 7) * 0.37 - 1.1;
    for (int i = 0; i < 240; ++i) {
        double laser = base + noise(random);
        double roll = any(random);
        // An outlier lands up to 2 away on either side, and takes one more draw than an ordinary
        // reading.
        if (roll < 0.03) laser += (any(random) - 0.5) * 4;
        if (roll > 0.995) laser = std::numeric_limits<double>::quiet_NaN();
        if (seed % 5 == 0 && i > 100) laser = base + 0.25;  // a step, then constant
        // Comes after this reading is made, so the rise shows from index 151. For seeds divisible
        // by 5 the constant part therefore moves from base + 0.25 to 0.02 above that, once.
        if (i == 150) base += 0.02;
        points.push_back({500 + raw(random), -866 + raw(random), laser});
    }
    return points;
}

// Folds every answer into one value. The filter is cleared just before the point with index
// clearAt; -1 matches no index and leaves it running. The presence flag goes in first, so an
// absent reading also changes the hash.
uint64_t HashOf(ICustomFilter& filter, const std::vector<UnitMeasurement>& points, int clearAt) {
    Hash h;
    int i = 0;
    for (const auto& p : points) {
        if (i++ == clearAt) filter.Clear();
        auto [convergence, value] = filter.AddNewPoint(p);
        h.Add(convergence);
        UnitMeasurement m;
        bool has = value.TryPick(m);
        h.Add(static_cast<uint64_t>(has));
        if (has) {
            // Going through uint32_t keeps a negative value to 32 bits: -1 is hashed as
            // 4294967295, not sign-extended to 64 bits.
            h.Add(static_cast<uint64_t>(static_cast<uint32_t>(m.Cos)));
            h.Add(static_cast<uint64_t>(static_cast<uint32_t>(m.Sin)));
            h.Add(m.LaserValue);
        }
    }
    return h.value;
}

// Each of the 240 seed and precision pairs gets a new filter, so no state leaks between runs.
// Seeds divisible by 4 are cleared halfway, before index 120.
template <class Filter>
uint64_t AllSequences() {
    Hash total;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        for (int precision = 1; precision <= 4; ++precision) {
            auto points = Sequence(seed);
            Filter filter(precision);
            total.Add(HashOf(filter, points, seed % 4 == 0 ? 120 : -1));
        }
    }
    return total.value;
}

}  // namespace

TEST(PointFilterOutputs, EveryAnswerIsTheRecordedOne) {
    EXPECT_EQ(AllSequences<FastFilter>(), 18103699377338853130ull);
    EXPECT_EQ(AllSequences<UltraFastFilter>(), 4757151702748301944ull);
    EXPECT_EQ(AllSequences<MirelFilter>(), 18415164321243399685ull);
}

TEST(PointFilterOutputs, EveryVibrationFilterAnswerIsTheRecordedOne) {
    Hash h;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> raw(-40000, 40000);
    std::uniform_int_distribution<int> jitter(-9, 9);
    for (uint32_t level = 0; level <= 12; ++level) {
        // Levels 0, 3, 6, 9 and 12 go in through the constructor; the others start at 0 and are
        // changed with a starting pair, so both ways of setting a level are pinned.
        AngleVibrationFilterSinCos filter(level % 3 == 0 ? level : 0);
        int32_t cos = raw(random), sin = raw(random);
        if (level % 3 != 0) filter.ChangeFilterLevel(level, cos, sin);
        for (int i = 0; i < 400; ++i) {
            if (i == 200) filter.ClearWith(cos, sin);
            if (i == 300) filter.ChangeFilterLevel(level + 1, raw(random), raw(random));
            auto [c, s] = filter.AddAndFilter(cos + jitter(random), sin + jitter(random));
            h.Add(static_cast<uint64_t>(static_cast<uint16_t>(c)));
            h.Add(static_cast<uint64_t>(static_cast<uint16_t>(s)));
        }
    }
    EXPECT_EQ(h.value, 4703491328349332893ull);
}
