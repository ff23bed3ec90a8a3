/*
 * Checks the math, colour, text, array and byte helpers against fixed inputs and results. The
 * cases sit on edges: angles across zero, blank or malformed list items, null lists, rounding
 * halves and byte arrays that are too long or too short. The tests share no state, but the text
 * test changes the process-wide numeric locale for a while and must put it back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>

#include "core/utils/array_utils.h"
#include "core/utils/bytes_converter.h"
#include "core/utils/color_utils.h"
#include "core/utils/math_utils.h"
#include "core/utils/string_utils.h"

using namespace Libraries;

TEST(MathUtilsTest, AnglesAndProximity) {
    EXPECT_FLOAT_EQ(MathUtils::NormalizeAngle(-30.0f), 330.0f);
    EXPECT_FLOAT_EQ(MathUtils::NormalizeAngle(725.0f), 5.0f);
    // In float, 360 - 1e-7 rounds to 360, so adding a full turn is not enough to stay below the
    // excluded upper bound.
    EXPECT_LT(MathUtils::NormalizeAngle(-1e-7f), 360.0f);
    // 350 and 10 are 20 degrees apart across zero; over a range of 60 that leaves 1 - 20/60. With
    // 20 as the last argument, the same gap counts as full proximity.
    EXPECT_NEAR(MathUtils::CalculateRotationProximity(350, 10, 60, 3), 1.0f - 20.0f / 60.0f, 1e-6);
    EXPECT_FLOAT_EQ(MathUtils::CalculateRotationProximity(350, 10, 60, 20), 1.0f);
    EXPECT_FLOAT_EQ(MathUtils::CalculateRotationProximity(90, 10, 60, 3), 0.0f);
    // 185 is 5 degrees from the point opposite 0, inside the 10 that count as full, so the second
    // value is 1.
    auto two = MathUtils::CalculateRotationProximityTwoPoints(185, 0, 60, 10);
    EXPECT_EQ(two, std::make_pair(0.0f, 1.0f));
    auto near = MathUtils::CalculateRotationProximityTwoPoints(20, 0, 60, 10);
    EXPECT_NEAR(near.first, 1.0f - 20.0f / 60.0f, 1e-6);
    EXPECT_FLOAT_EQ(near.second, 0.0f);
    EXPECT_EQ(MathUtils::CumSum(std::vector<float>{2, 3}, 3), (std::vector<float>{0, 2, 5}));
    EXPECT_FLOAT_EQ(MathUtils::NormalizeToRange(3.0f, 2.0f, true), 1.0f);
    EXPECT_FLOAT_EQ(MathUtils::NormalizeToRange(3.0f, 2.0f, false), 1.5f);
    EXPECT_FLOAT_EQ(MathUtils::MaxAbs(-4.0f, 3.0f), 4.0f);
}

TEST(ColorUtilsTest, ParsingAndComparison) {
    // Spaces and a leading # are stripped; the empty item and zz are dropped without spoiling the
    // rest.
    auto colors = ColorUtils::ParseListFromStr("  FF0000 ,, #00FF00, zz");
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0], (Color{1, 0, 0, 1}));
    EXPECT_EQ(colors[1], (Color{0, 1, 0, 1}));
    EXPECT_TRUE(ColorUtils::ParseListFromStr("   ").empty());
    // The comparison has a tolerance: a difference of 0.001 in red passes, 0.003 does not.
    std::vector<Color> a{{0.5f, 0.5f, 0.5f, 1}}, b{{0.501f, 0.5f, 0.5f, 1}}, c{{0.503f, 0.5f, 0.5f, 1}};
    EXPECT_TRUE(ColorUtils::ArraysEqual(&a, &b));
    EXPECT_FALSE(ColorUtils::ArraysEqual(&a, &c));
    EXPECT_FALSE(ColorUtils::ArraysEqual(&a, nullptr));
    EXPECT_TRUE(ColorUtils::ArraysEqual(nullptr, nullptr));
    EXPECT_EQ(ColorUtils::FadeOut({1, 1, 1, 1}).a, 0.0f);
}

TEST(StringUtilsTest, FloatListAndInvariantNumbers) {
    EXPECT_EQ(StringUtils::ParseFloatList("1.5, -2e1,,abc"), (std::vector<float>{1.5f, -20.0f}));
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    for (auto c : {Case{" +3.25 ", true, 3.25f}, Case{".5", true, 0.5f}, Case{"5.", true, 5.0f},
                   Case{"1,000", false, 0}, Case{"0x10", false, 0}, Case{"nan", false, 0}, Case{"1e", false, 0},
                   Case{"-", false, 0}}) {
        auto v = StringUtils::TryParseFloat(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok && v) {
            EXPECT_FLOAT_EQ(*v, c.value) << c.text;
        }
    }
    EXPECT_EQ(StringUtils::FormatFixed(2.345, 2), "2.35");
    // Halves go away from zero, and a value that rounds to zero loses its minus sign.
    EXPECT_EQ(StringUtils::FormatFixed(-2.5, 0), "-3");
    EXPECT_EQ(StringUtils::FormatFixed(-0.001, 2), "0.00");
    // 1e20 does not fit a 64-bit integer, so formatting must not go through one.
    EXPECT_EQ(StringUtils::FormatFixed(1e20, 1), "100000000000000000000.0");
    {
        // A comma-decimal process locale must not leak into the texts.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        // Copied, because a later setlocale call may overwrite the returned string.
        std::string saved = previous ? previous : "C";
        // Without either locale installed, setlocale returns null, changes nothing, and the checks
        // are skipped.
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
            EXPECT_EQ(StringUtils::FormatFixed(1.5, 3), "1.500");
            EXPECT_EQ(*StringUtils::TryParseFloat("2.25"), 2.25f);
        }
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    float f = 0.1f;
    EXPECT_EQ(*StringUtils::TryParseFloat(StringUtils::FormatRoundTrip(f)), f);
}

TEST(ArrayUtilsTest, EnsureSizeKeepsOrReplaces) {
    std::vector<float> buf{1, 2, 3};
    const float* before = buf.data();
    ArrayUtils::EnsureSize(buf, 3);
    EXPECT_EQ(buf.data(), before);
    EXPECT_EQ(buf[0], 1);
    // Another size gives zeros, not the first two old values.
    ArrayUtils::EnsureSize(buf, 2);
    EXPECT_EQ(buf, (std::vector<float>{0, 0}));
}

TEST(BytesConverterTest, LittleEndianAndShortInput) {
    // 0x10 + 0x27 * 256 = 10000; the fifth byte is ignored.
    BytesConverterUnion4 a(std::vector<uint8_t>{0x10, 0x27, 0x00, 0x00, 0x99});
    EXPECT_EQ(a.UIntValue(), 10000u);
    EXPECT_EQ(a.IntValue(), 10000);
    BytesConverterUnion4 b(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(b.IntValue(), -1);
    EXPECT_EQ(b.UIntValue(), UINT32_MAX);
    try {
        BytesConverterUnion4 c(std::vector<uint8_t>{1, 2, 3});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Array length is less then 4");
    }
}
