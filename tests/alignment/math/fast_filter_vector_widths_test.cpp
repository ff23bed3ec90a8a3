// The window filter's quick answer runs in 32-byte vectors where the machine has them and in
// 16-byte ones elsewhere. Both must give the same answers bit for bit; the other tests check the
// width this machine takes against the plain passes, this one checks the narrow width against it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "alignment/math/fast_filter.h"

namespace ArvixOpticAlgorithms {

struct FastFilterNarrowVectors {
    static void Use(FastFilter& filter) { filter._wideVectors = false; }
};

}  // namespace ArvixOpticAlgorithms

using namespace ArvixOpticAlgorithms;

namespace {

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

void ExpectSameAnswersInBothWidths(const std::string& name, const std::vector<UnitMeasurement>& readings,
                                   int precision) {
    FastFilter wide(precision), narrow(precision);
    FastFilterNarrowVectors::Use(narrow);
    for (size_t i = 0; i < readings.size(); ++i) {
        auto [wideConvergence, wideValue] = wide.AddNewPoint(readings[i]);
        auto [narrowConvergence, narrowValue] = narrow.AddNewPoint(readings[i]);
        UnitMeasurement w, n;
        const bool hasWide = wideValue.TryPick(w), hasNarrow = narrowValue.TryPick(n);
        ASSERT_EQ(Bits(narrowConvergence), Bits(wideConvergence)) << name << ", reading " << i;
        ASSERT_EQ(hasNarrow, hasWide) << name << ", reading " << i;
        if (!hasWide) continue;
        ASSERT_EQ(n.Cos, w.Cos) << name << ", reading " << i;
        ASSERT_EQ(n.Sin, w.Sin) << name << ", reading " << i;
        ASSERT_EQ(Bits(n.LaserValue), Bits(w.LaserValue)) << name << ", reading " << i;
    }
}

}  // namespace

TEST(FastFilterVectorWidths, NarrowVectorsGiveTheWideAnswers) {
    // Noise around and beyond the threshold, outliers and steps make readings change sides in
    // every lane of a round; the spread case sends whole windows to the exact passes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0, 0.02 * (0.2 + 0.1 * (seed % 20)));
        std::uniform_real_distribution<double> any(0, 1);
        std::vector<UnitMeasurement> r;
        double base = seed % 3 == 0 ? -3.7 : 1.2;
        for (int i = 0; i < 600; ++i) {
            double v = base + noise(random);
            if (any(random) < 0.03) v += (any(random) - 0.5) * 0.5;
            if (i % 200 == 199) base += 0.1;
            if (seed % 8 == 0 && i % 97 == 96) v = nan;
            r.push_back({500 + (i * 7) % 9 - 4, -866 + (i * 5) % 7 - 3, v});
        }
        for (int precision = 1; precision <= 3; ++precision) {
            ExpectSameAnswersInBothWidths("seed " + std::to_string(seed) + " precision " + std::to_string(precision), r,
                                          precision);
        }
    }
}
