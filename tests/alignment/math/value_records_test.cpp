/*
 * Checks three small records of the alignment math on their own: laser values projected from two
 * fitted sines onto the clock positions, results rounded through float, and the flag for thermal
 * values. The cases share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "alignment/math/equipment_parameters.h"
#include "alignment/math/measurement_result.h"
#include "alignment/math/projection_of_measurement.h"

namespace {

constexpr double PI = 3.141592653589793;

TEST(Projections, SineMinusShiftAtTheFourUnitAngles) {
    // The arguments are amplitude, phase and shift. The large shifts 7 and -3 appear in no
    // expected value, so a projection that kept its shift would fail at once.
    MeasurementVector m(0.5, 1.0, 7.0), s(0.2, PI, -3.0);
    struct Case {
        ClockPositions position;
        double aom, aos;
    } cases[] = {
        {ClockPositions::Twelve, 0.5 * std::cos(1.0), 0.2 * std::cos(PI)},
        {ClockPositions::Three, 0.5 * std::sin(1.0), 0.2 * std::sin(PI)},
        {ClockPositions::Six, -0.5 * std::cos(1.0), -0.2 * std::cos(PI)},
        {ClockPositions::Nine, -0.5 * std::sin(1.0), -0.2 * std::sin(PI)},
    };
    // Each expectation is amplitude * cos(angle - phase) at 0, 90, 180 and 270 degrees, which
    // turns into cos, sin, -cos and -sin of the phase.
    for (const auto& c : cases) {
        auto p = ProjectionOfMeasurement::CreateFromVectors(c.position, m, s);
        EXPECT_EQ(p.Position, c.position);
        EXPECT_DOUBLE_EQ(p.AomLaserValue, c.aom);
        EXPECT_DOUBLE_EQ(p.AosLaserValue, c.aos);
    }
    EXPECT_THROW(ProjectionOfMeasurement::CreateFromVectors(static_cast<ClockPositions>(4), m, s), std::out_of_range);
}

TEST(ResultRounding, HalfAwayFromZeroThroughSinglePrecision) {
    // 0.125 is exact in binary and therefore a true tie; rounding to even would give 0.12.
    EXPECT_EQ(MeasurementResult::RoundResultValue(0.125, 2), 0.13f);
    EXPECT_EQ(static_cast<double>(MeasurementResult::RoundResultValue(0.125, 2)), 0.12999999523162842);
    EXPECT_EQ(MeasurementResult::RoundResultValue(-0.125, 2), -0.13f);
    EXPECT_EQ(MeasurementResult::RoundResultValue(2.5, 0), 3.0f);
    EXPECT_EQ(MeasurementResult::RoundResultValue(-0.0005, 3), -0.001f);
    EXPECT_EQ(MeasurementResult::RoundResultValue(0.1234, 1), 0.1f);
    EXPECT_THROW(MeasurementResult::RoundResultValue(1, 16), std::out_of_range);
    EXPECT_THROW(MeasurementResult::RoundResultValue(1, -1), std::out_of_range);

    MeasurementResult r{0.12, -0.125, 1.0049, 0, 3.14159, -2.71828};
    r.Round(2);
    // This is 0.12f widened to double. The fields are doubles but hold float precision after
    // Round, so comparing them with 0.12 would fail.
    EXPECT_EQ(r.VerticalFissure, 0.11999999731779099);
    EXPECT_EQ(r.VerticalFissureSpacerShaft, static_cast<double>(-0.13f));
    EXPECT_EQ(r.VerticalOffset, static_cast<double>(1.0f));
    EXPECT_EQ(r.HorizontalFissure, 0.0);
    EXPECT_EQ(r.HorizontalFissureSpacerShaft, static_cast<double>(3.14f));
    EXPECT_EQ(r.HorizontalOffset, static_cast<double>(-2.72f));
}

TEST(EquipmentParametersTest, HasThermalWhenAnyValueIsSet) {
    EquipmentParameters p;
    EXPECT_FALSE(p.HasThermal());
    p.Thermal = {0, 0, 0, 0.01};
    EXPECT_TRUE(p.HasThermal());
    // A negative value counts as set too, so the check cannot be a test for greater than zero.
    p.Thermal = {-0.2, 0, 0, 0};
    EXPECT_TRUE(p.HasThermal());
}

}  // namespace
