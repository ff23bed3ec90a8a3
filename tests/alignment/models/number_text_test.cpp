/*
 * Checks the number text used for display: at most four decimals, no trailing zeros, and NaN
 * spelled out.
 */
#include "alignment/models/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Models;

TEST(NumberText, UpToFourDecimalsRoundsHalfAwayAndTrims) {
    struct Case {
        double value;
        const char* text;
    };
    // -0.00004 rounds to zero and must lose its sign, while -0.00005 is a half and rounds away to
    // -0.0001.
    const Case cases[] = {
        {1500, "1500"},   {12.34567, "12.3457"}, {-100, "-100"},     {0, "0"},           {0.5, "0.5"},
        {12.00004, "12"}, {-0.00004, "0"},       {0.00005, "0.0001"}, {-0.00005, "-0.0001"}, {250.25, "250.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText::UpToFourDecimals(c.value), c.text) << c.value;
    EXPECT_EQ(NumberText::UpToFourDecimals(std::nan("")), "NaN");
}

}  // namespace
