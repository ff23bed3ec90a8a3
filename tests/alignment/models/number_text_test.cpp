#include "alignment/models/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Models;

TEST(NumberText, FixedRoundsHalfAwayFromZeroOnTheExactValue) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {1.5, 3, "1.500"},      {0.125, 2, "0.13"},      {-0.125, 2, "-0.13"},   {1.005, 2, "1.00"},
        {2.5, 0, "3"},          {-2.5, 0, "-3"},         {0.0, 2, "0.00"},       {-0.001, 2, "0.00"},
        {9.995, 2, "9.99"},     {9.9951, 2, "10.00"},    {1234.5678, 1, "1234.6"}, {0.1, 3, "0.100"},
        {static_cast<double>(0.12f), 2, "0.12"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText::Fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, UpToFourDecimalsTrimsAndRounds) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1500, "1500"}, {12.34567, "12.3457"}, {-100, "-100"}, {0, "0"}, {0.5, "0.5"},
        {12.00004, "12"}, {-0.00004, "0"}, {0.00005, "0.0001"}, {250.25, "250.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText::UpToFourDecimals(c.value), c.text) << c.value;
}

TEST(NumberText, NonFiniteValuesHaveWords) {
    EXPECT_EQ(NumberText::Fixed(std::numeric_limits<double>::infinity(), 2), "Infinity");
    EXPECT_EQ(NumberText::UpToFourDecimals(std::nan("")), "NaN");
}

TEST(NumberText, ShortestReadsBack) {
    EXPECT_EQ(NumberText::Shortest(200), "200");
    EXPECT_EQ(NumberText::Shortest(12.5), "12.5");
    EXPECT_EQ(NumberText::Shortest(0.1), "0.1");
}

}  // namespace
