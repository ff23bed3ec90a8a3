/*
 * Checks a moving-average filter for a pair of sine and cosine readings. A level picks the window
 * length, the window starts full of one pair, and each new pair then displaces an old one before
 * both averages are returned as 16-bit values.
 */
#include "alignment/math/angle_vibration_filter_sin_cos.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ArvixOpticAlgorithms::AngleVibrationFilterSinCos;
using Pair = std::pair<int16_t, int16_t>;

TEST(AngleVibrationFilter, WindowSizeByLevel) {
    struct Case {
        uint32_t requested, level;
        int32_t size;
    } cases[] = {{0, 0, 1}, {1, 1, 3}, {2, 2, 20}, {7, 7, 70}, {10, 10, 100}, {15, 10, 100}};
    for (const auto& c : cases) {
        AngleVibrationFilterSinCos filter;
        // Levels above 10 are held at 10, so a request for 15 reports level 10 and a window of
        // 100.
        filter.ChangeFilterLevel(c.requested, 0, 0);
        EXPECT_EQ(filter.FilterLevel(), c.level);
        EXPECT_EQ(filter.FilterSize(), c.size);
    }
}

TEST(AngleVibrationFilter, MovingAverages) {
    struct Case {
        const char* name;
        uint32_t level;
        Pair start;
        std::vector<Pair> inputs, outputs;
    } cases[] = {
        {"off", 0, {0, 0}, {{700, -700}}, {{700, -700}}},
        {"level 1", 1, {0, 0}, {{300, 30}, {300, 30}, {300, 30}, {300, 30}}, {{100, 10}, {200, 20}, {300, 30}, {300, 30}}},
        {"level 2", 2, {1000, 0}, {{0, 0}}, {{950, 0}}},
        {"toward zero", 1, {0, 0}, {{-2, -2}, {-2, -2}}, {{0, 0}, {-1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AngleVibrationFilterSinCos filter;
        // At level 0 the filter stays as constructed, which shows that a new one passes pairs
        // straight through.
        if (c.level > 0) filter.ChangeFilterLevel(c.level, c.start.first, c.start.second);
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            EXPECT_EQ(filter.AddAndFilter(c.inputs[i].first, c.inputs[i].second), c.outputs[i]) << i;
        }
    }
}

TEST(AngleVibrationFilter, ValuesAreCutToSixteenBits) {
    AngleVibrationFilterSinCos off;
    // Only the low 16 bits remain: 70000 - 65536 = 4464, and the negative value mirrors it.
    EXPECT_EQ(off.AddAndFilter(70000, -70000), Pair(4464, -4464));
    AngleVibrationFilterSinCos on;
    on.ChangeFilterLevel(1, 65536 + 30, 0);  // enters as 30
    EXPECT_EQ(on.AddAndFilter(30, 0), Pair(30, 0));
}

TEST(AngleVibrationFilter, ClearWithKeepsTheLevel) {
    AngleVibrationFilterSinCos filter;
    filter.ChangeFilterLevel(1, 0, 0);
    filter.AddAndFilter(900, 900);
    filter.ClearWith(300, -300);
    EXPECT_EQ(filter.FilterLevel(), 1u);
    // One zero displaces one of three pairs: (300 + 300 + 0) / 3 = 200. A trace of the 900s would
    // raise this.
    EXPECT_EQ(filter.AddAndFilter(0, 0), Pair(200, -200));
}

TEST(AngleVibrationFilter, FilterMadeAtALevelStartsFromItsFirstPair) {
    AngleVibrationFilterSinCos filter(3);
    EXPECT_EQ(filter.AddAndFilter(500, -40), Pair(500, -40));
    EXPECT_EQ(filter.AddAndFilter(-100, -40), Pair(480, -40));  // (29 x 500 - 100) / 30
    AngleVibrationFilterSinCos capped(40);
    EXPECT_EQ(capped.FilterLevel(), 10u);
}

}  // namespace
