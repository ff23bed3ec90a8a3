/*
 * Tables of level and previous time pin two ways of computing the next accumulation time, both
 * kept within 1 to 65000.
 */
#include "device/link/accumulation_time.h"

#include <gtest/gtest.h>

namespace {

using namespace ArvixOpticAlgorithms;

TEST(AccumulationTime, NewScalesTheTimeInIntegers) {
    struct Case {
        uint8_t level;
        // The time scales by 170 / level and drops the fraction: 500 * 170 / 100 = 850. Level 0 or
        // 255, and a previous time of 0 or 65000, give 1 instead.
        uint32_t prev, next;
    } cases[] = {{170, 1000, 1000}, {85, 1000, 2000}, {100, 500, 850}, {200, 1, 1},   {1, 1000, 65000},
                 {255, 1000, 1},    {255, 5, 1},      {100, 0, 1},     {100, 65000, 1}, {0, 1000, 1},
                 {100, 64999, 65000}, {171, 2, 1}, {85, 2, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(CalculateAccumulationTimeNew(c.level, c.prev), c.next) << int(c.level) << "," << c.prev;
    }
}

TEST(AccumulationTime, OldScalesTheExposureInDouble) {
    struct Case {
        uint8_t level;
        uint32_t prev;
        uint16_t next;
    } cases[] = {{170, 1000, 1000}, {85, 1000, 2008}, {100, 500, 855}, {1, 1000, 65000},
                 {255, 1000, 1},    {100, 0, 1},      {100, 65000, 1}, {0, 1000, 65000}, {250, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CalculateAccumulationTimeOld(c.level, c.prev), c.next) << int(c.level) << "," << c.prev;
    }
}

}  // namespace
