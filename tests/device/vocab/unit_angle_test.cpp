/*
 * Checks the conversion between a unit's raw cosine and sine pair, scaled to 1000, and its angle
 * in degrees or radians. The raw angle is added to 270 degrees for AOS and subtracted from it for
 * AOM, then wrapped into one turn. The corrections travel in the device value passed to each call,
 * so both directions of a round trip need the same one. Exact comparisons are used where two paths
 * must agree fully, and tolerances where single-precision pi or truncation to int16_t costs
 * accuracy.
 */
#include "device/vocab/unit_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device/vocab/unit_measurement.h"

namespace {

using namespace ArvixOpticAlgorithms;

constexpr double PI = 3.141592653589793;

// The two numbers are the orthogonal correction, which changes the sine, and the axes shift, which
// moves the angle.
ArvixOpticDevice Aos(float orth = 0, float shift = 0) { return {AoDeviceType::Aos, orth, shift}; }
ArvixOpticDevice Aom(float orth = 0, float shift = 0) { return {AoDeviceType::Aom, orth, shift}; }

TEST(AngleConversion, RawPairsToDegreesCarryTheSinglePrecisionPi) {
    struct Case {
        ArvixOpticDevice device;
        double cos, sin, degrees;
    } cases[] = {
        {Aos(), 1000, 0, 270.0},
        {Aos(), 0, 1000, 359.9999975},
        {Aom(), 1000, 0, 270.0},
        {Aom(), 0, 1000, 180.0000025},
        {Aos(), 0, 0, 270.0},
        {Aos(), -1000, 0, 89.999995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << AoDeviceTypeName(c.device.Type) << " " << c.cos << "," << c.sin);
        // For AOS with (0, 1000) the raw angle is 90 degrees, but dividing by the slightly larger
        // pi makes it 89.9999975, and adding 270 gives 359.9999975. The tolerance is tight enough
        // to reject a result computed with the double pi, which is 2.5e-6 away.
        EXPECT_NEAR(ConvertDeviceInclinometerDataToDegrees(c.device, c.cos, c.sin), c.degrees, 1e-7);
    }
    // Not 0: the pi of the unit is a little larger than the double pi.
    EXPECT_LT(ConvertDeviceInclinometerDataToDegrees(Aos(), 0, 1000), 360.0);
}

TEST(AngleConversion, BothConvertsLikeAos) {
    // Nonzero corrections make a wrong correction sign for Both show up as well as a wrong
    // direction.
    ArvixOpticDevice both{AoDeviceType::Both, 3.5f, 12.0f};
    ArvixOpticDevice aos = Aos(3.5f, 12.0f);
    for (double deg = 0; deg < 360; deg += 17) {
        double c = 1000 * std::cos(deg * PI / 180), s = 1000 * std::sin(deg * PI / 180);
        EXPECT_EQ(ConvertDeviceInclinometerDataToDegrees(both, c, s), ConvertDeviceInclinometerDataToDegrees(aos, c, s));
        EXPECT_EQ(ConvertDeviceInclinometerDataToRadians(both, c, s), ConvertDeviceInclinometerDataToRadians(aos, c, s));
    }
    EXPECT_EQ(ConvertDegreesToCosSin(both, 33), ConvertDegreesToCosSin(aos, 33));
}

TEST(AngleConversion, OrthogonalCorrectionChangesOnlyTheSineWithTheUnitsSign) {
    auto aos = CalculateRealCosSin(Aos(5.0f), 500, 100);
    auto aom = CalculateRealCosSin(Aom(5.0f), 500, 100);
    EXPECT_EQ(aos.first, 500);
    EXPECT_DOUBLE_EQ(aos.second, 105);
    EXPECT_EQ(aom.first, 500);
    EXPECT_DOUBLE_EQ(aom.second, 95);
}

TEST(AngleConversion, RadiansAgreeWithDegrees) {
    ArvixOpticDevice devices[] = {Aos(), Aom(), Aos(2.0f, 15.0f), Aom(-3.0f, -7.0f)};
    for (const auto& d : devices) {
        for (double deg = 1; deg < 360; deg += 13) {
            double c = 1000 * std::cos(deg * PI / 180), s = 1000 * std::sin(deg * PI / 180);
            double r = ConvertDeviceInclinometerDataToRadians(d, c, s);
            EXPECT_GE(r, 0.0);
            EXPECT_LT(r, 2 * PI);
            EXPECT_NEAR(r * 180 / PI, ConvertDeviceInclinometerDataToDegrees(d, c, s), 1e-4);
        }
    }
}

TEST(AngleConversion, DegreesToRawPair) {
    EXPECT_EQ(ConvertDegreesToCosSin(Aos(), 0), std::make_pair(int16_t{0}, int16_t{1000}));
    EXPECT_EQ(ConvertDegreesToCosSin(Aos(), 90), std::make_pair(int16_t{-1000}, int16_t{0}));
    // Truncation toward zero, not rounding.
    auto p = ConvertDegreesToCosSin(Aos(), 30);  // a = 120: cos -500.000..., sin 866.02
    EXPECT_EQ(p.second, 866);
    // The cosine of 120 degrees may land just above or below -500 in double arithmetic, and
    // truncation then gives -499 or -500.
    EXPECT_TRUE(p.first == -500 || p.first == -499);
}

TEST(AngleConversion, RoundTripThroughTheRawPair) {
    for (double deg = 0; deg < 360; deg += 7.5) {
        for (const auto& d : {Aos(), Aom(), Aos(4.0f), Aom(4.0f)}) {
            auto m = UnitMeasurement::FromDegrees(d, deg, 0.5);
            double back = m.Angle(d);
            double diff = std::fabs(back - deg);
            // Angles near 0 and 360 are neighbours: 359.95 against 0 is 0.05 apart, not 359.95.
            diff = std::min(diff, 360 - diff);
            // Truncation of the raw pair costs up to about 0.1 degree.
            EXPECT_LT(diff, 0.12) << deg;
            EXPECT_EQ(m.LaserValue, 0.5);
        }
    }
    // The axes shift is subtracted both ways, so it comes back doubled: -2 degrees for AOS, +2 for AOM.
    auto s = UnitMeasurement::FromDegrees(Aos(0, 20), 0, 0);
    // The raw angle 90 - 2 = 88 gives 34.9 and 999.4, cut to 34 and 999. That reads back as
    // 358.05, and taking off the second 2 leaves 356.05.
    EXPECT_NEAR(s.Angle(Aos(0, 20)), 356.05, 0.06);
    auto m = UnitMeasurement::FromDegrees(Aom(0, 20), 0, 0);
    EXPECT_NEAR(m.Angle(Aom(0, 20)), 3.95, 0.06);
}

TEST(AngleConversion, NonFiniteAngleGivesZeroRawPair) {
    // Infinity has no sine or cosine, and converting a NaN to int16_t is undefined in C++, so the
    // zero pair has to be chosen explicitly.
    auto p = ConvertDegreesToCosSin(Aos(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(p, std::make_pair(int16_t{0}, int16_t{0}));
}

TEST(AngleNormalisation, WrapsIntoOneTurn) {
    struct Case {
        double in, deg;
    } cases[] = {{0, 0}, {360, 0}, {-90, 270}, {725, 5}, {-725, 355}, {359.5, 359.5}};
    // -725 needs three turns: -725 + 1080 = 355. An input of 360 becomes 0, so the upper end is
    // not part of the range.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NormalizeAngle(c.in), c.deg) << c.in;
    EXPECT_DOUBLE_EQ(NormalizeRadians(-1.0), 6.283185307179586 - 1.0);
    EXPECT_DOUBLE_EQ(NormalizeRadians(7.0), 7.0 - 6.283185307179586);
}

}  // namespace
