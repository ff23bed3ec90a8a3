/*
 * Checks the calculation of alignment limits from accuracy class, shaft speed, units and coupling
 * type, and the grading of measured results against them. The formula tests call the specific
 * functions and then the general Calc, which has to pick the matching one from the units and the
 * spacer shaft flag. Later tests build on those limits: one turns them into a complete tolerance,
 * another finds the best class a measurement reaches. Floats are mostly compared exactly, so a
 * change in rounding or in the precision of an intermediate step shows up here.
 */
#include "alignment/models/tolerance_gost.h"

#include <gtest/gtest.h>

#include <limits>

#include "alignment/math/measurement_result.h"
#include "alignment/models/argument_errors.h"

namespace {

using A = ToleranceGOST::Accuracy;
using Units = ArvixOpticAlgorithms::Units;
using Limits = ToleranceGOST::Limits;

// The limits are the single-precision values of the two-decimal numbers.
Limits L(float offset, float angle) { return {offset, angle}; }

// Limits tighten as speed rises and as the class gets stricter: Standard allows 0.12 at 1500 rpm
// but 0.08 at 3000, and at 1500 High allows 0.08 where Minimal allows 0.16.
TEST(ToleranceGOST, MetricFormula) {
    struct Case {
        A accuracy;
        float rpm;
        Limits limits;
    };
    const Case cases[] = {
        {A::Standard, 1500, L(0.12f, 0.08f)}, {A::Standard, 3000, L(0.08f, 0.05f)}, {A::Minimal, 1500, L(0.16f, 0.12f)},
        {A::High, 3000, L(0.06f, 0.03f)},     {A::High, 1500, L(0.08f, 0.05f)},     {A::Minimal, 3000, L(0.11f, 0.09f)},
        {A::Standard, 3600, L(0.08f, 0.05f)},  // sqrt(1): the coefficients themselves, rounded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToleranceGOST::CalcGost(c.accuracy, c.rpm), c.limits) << int(c.accuracy) << " @ " << c.rpm;
        EXPECT_EQ(ToleranceGOST::Calc(c.accuracy, Units::Mm, false, c.rpm), c.limits);
    }
}

TEST(ToleranceGOST, SpacerShaftAndInchFormulas) {
    EXPECT_EQ(ToleranceGOST::CalcSpacerShaft(A::Standard, Units::Mm, 1500), 0.14f);
    EXPECT_EQ(ToleranceGOST::CalcSpacerShaft(A::Standard, Units::Inch, 1500), 1.39f);
    // A spacer shaft has a single limit, which Calc returns as both offset and angle, so 0.14
    // becomes the pair 0.14, 0.14.
    EXPECT_EQ(ToleranceGOST::Calc(A::Standard, Units::Mm, true, 1500), L(0.14f, 0.14f));
    EXPECT_EQ(ToleranceGOST::CalcAnsi(A::Standard, false, 1500), L(3.49f, 0.7f));
    EXPECT_EQ(ToleranceGOST::CalcAnsi(A::Standard, true, 1500), L(1.39f, 1.39f));
    EXPECT_EQ(ToleranceGOST::Calc(A::Standard, Units::Inch, true, 1500), L(1.39f, 1.39f));
    EXPECT_EQ(ToleranceGOST::Calc(A::Standard, Units::Inch, false, 1500), L(3.49f, 0.7f));
}

// 0.125 is exact in binary and therefore a true tie, rounded outward for either sign.
TEST(ToleranceGOST, RoundToTwoDecimalsIsHalfAwayFromZeroInSinglePrecision) {
    struct Case {
        float value;
        float rounded;
    };
    const Case cases[] = {{0.125f, 0.13f}, {-0.125f, -0.13f}, {0.1180478f, 0.12f}, {0.0774597f, 0.08f},
                          {3.4871302f, 3.49f}, {0.004f, 0.0f}, {2.0f, 2.0f},
                          // Just below the half: scaling by 100 in single precision would land on it and round up.
                          {0.145f, 0.14f}, {0.225f, 0.22f}, {-0.225f, -0.22f}};
    for (const auto& c : cases) EXPECT_EQ(ToleranceGOST::RoundToTwoDecimals(c.value), c.rounded) << c.value;
    // 0.45 / sqrt(4) is 0.22499999 in single precision.
    EXPECT_EQ(ToleranceGOST::CalcSpacerShaft(A::Minimal, Units::Mm, 3000), 0.22f);
}

TEST(ToleranceGOST, CreateToleranceMakesAcceptableOneAndAHalfTimesExcellent) {
    const auto t = ToleranceGOST::CreateTolerance(A::Standard, 1500, Units::Mm, false);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->Name, "GOST");
    EXPECT_EQ(t->Rpm, 1500.0f);
    EXPECT_EQ(t->ExcellentOffset, 0.12f);
    EXPECT_EQ(t->RawExcellentFissure(), 0.08f);
    // 1.5 x 0.12 in single precision is 0.17999999, one step below the float nearest 0.18.
    EXPECT_EQ(t->AcceptableOffset, 1.5f * 0.12f);
    EXPECT_NEAR(t->AcceptableOffset, 0.18f, 1e-7);
    EXPECT_EQ(t->RawAcceptableFissure(), 0.12f);
    // A calculated tolerance belongs to one speed, not to a band, so both ends of the range stay
    // zero.
    EXPECT_EQ(t->MinRpm, 0);
    EXPECT_EQ(t->MaxRpm, 0);
    EXPECT_EQ(t->Id.size(), 36u);
    const auto again = ToleranceGOST::CreateTolerance(A::Standard, 1500, Units::Mm, false);
    EXPECT_NE(again->Id, t->Id) << "every tolerance made gets its own id";
}

TEST(ToleranceGOST, NoCalculatedToleranceWithoutAValidSpeed) {
    // Limits from these speeds would be infinite or not a number and grade everything alike.
    const float speeds[] = {0.0f, -0.0f, -1500.0f, -1000.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float rpm : speeds) {
        for (A a : ToleranceGOST::Accuracies) {
            for (Units u : {Units::Mm, Units::Inch}) {
                for (bool spacer : {false, true}) {
                    EXPECT_FALSE(ToleranceGOST::CreateTolerance(a, rpm, u, spacer).has_value()) << rpm;
                }
            }
        }
    }
    // There is no lower bound above zero; even half a revolution per minute gives a tolerance.
    EXPECT_TRUE(ToleranceGOST::CreateTolerance(A::High, 0.5f, Units::Mm, false).has_value());
}

TEST(ToleranceGOST, ValuesOutsideTheEnumerationsAreErrors) {
    // 3 and -1 lie just outside the accuracy values on either side. They must throw and not fall
    // through to some class's coefficients.
    EXPECT_THROW(ToleranceGOST::CalcGost(static_cast<A>(3), 1500), ArgumentError);
    EXPECT_THROW(ToleranceGOST::CalcSpacerShaft(static_cast<A>(-1), Units::Mm, 1500), ArgumentError);
    // EXPECT_THROW does not hand over the exception, so a try block is used to inspect the
    // parameter name and message. ADD_FAILURE covers the case where nothing is thrown.
    try {
        ToleranceGOST::Calc(A::Standard, static_cast<Units>(2), false, 1500);
        ADD_FAILURE();
    } catch (const ArgumentOutOfRangeError& e) {
        EXPECT_EQ(e.ParamName(), "units");
        EXPECT_STREQ(e.what(), "Unsupported units");
    }
}

// Arguments come in vertical, horizontal pairs: offset, fissure, then the spacer shaft fissure,
// which stays zero for ordinary couplings.
MeasurementResult Result(double vOffset, double hOffset, double vFissure, double hFissure, double vSpacer = 0,
                         double hSpacer = 0) {
    MeasurementResult r;
    r.VerticalOffset = vOffset;
    r.HorizontalOffset = hOffset;
    r.VerticalFissure = vFissure;
    r.HorizontalFissure = hFissure;
    r.VerticalFissureSpacerShaft = vSpacer;
    r.HorizontalFissureSpacerShaft = hSpacer;
    return r;
}

TEST(ToleranceGOST, AchievedAccuracy) {
    struct Case {
        const char* name;
        MeasurementResult result;
        A target;
        float rpm;
        Units units;
        bool spacer;
        // The flag says whether the target was reached, the second value is the best class met.
        // False with Minimal is ambiguous: it is returned when nothing is met, and also when
        // Minimal is met but the target is stricter.
        std::pair<bool, A> expected;
    };
    // At 1500 rpm in mm the limits are High (0.08, 0.05), Standard (0.12, 0.08), Minimal (0.16, 0.12);
    // spacer shaft High 0.08, Standard 0.14, Minimal 0.28.
    const Case cases[] = {
        {"High met", Result(0.05, -0.02, 0.03, 0.01), A::Standard, 1500, Units::Mm, false, {true, A::High}},
        {"none met", Result(0.2, -0.02, 0.03, 0.01), A::Standard, 1500, Units::Mm, false, {false, A::Minimal}},
        {"below target", Result(0.1, 0, -0.1, 0), A::Standard, 1500, Units::Mm, false, {false, A::Minimal}},
        {"at the limits", Result(-0.12, 0.12, 0.08, -0.08), A::Standard, 1500, Units::Mm, false, {true, A::Standard}},
        {"Standard below High target", Result(0.1, 0, 0, 0), A::High, 1500, Units::Mm, false, {false, A::Standard}},
        {"spacer ignores offset", Result(5, 5, 0.07, 0, 0.05, -0.06), A::High, 1500, Units::Mm, true, {true, A::High}},
        {"spacer angle limits", Result(0, 0, 0.01, 0, 0.2, 0), A::Minimal, 1500, Units::Mm, true, {true, A::Minimal}},
        {"inch", Result(3.0, 0, 0.6, 0), A::Standard, 1500, Units::Inch, false, {true, A::Standard}},
        {"no speed", Result(0, 0, 0, 0), A::Minimal, 0, Units::Mm, false, {false, A::Minimal}},
        {"negative speed", Result(0, 0, 0, 0), A::Minimal, -10, Units::Inch, true, {false, A::Minimal}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToleranceGOST::CalcAchievedAccuracy(c.result, c.target, c.rpm, c.units, c.spacer), c.expected)
            << c.name;
    }
}

}  // namespace
