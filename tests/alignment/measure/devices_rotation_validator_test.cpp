// The rotation validator over the unit models: proximity to a target, measured sectors, zones,
// the agreement of both units and the bubble levels.
#include <gtest/gtest.h>

#include <memory>

#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"

namespace {

// The validator gets its angles from the unit models, so a test sets them first and then asks.
// Members are destroyed in reverse order, so the validator goes before the devices it reads.
class RotationValidatorTest : public ::testing::Test {
public:
    void SetUp() override {
        devices.Initialize();
        validator.Initialize();
    }
    // The AOS angle comes first.
    void SetAngles(float aos, float aom) {
        devices.AOS().SetAngle(aos);
        devices.AOM().SetAngle(aom);
    }

    Devices devices;
    DevicesRotationValidator validator;
};

TEST_F(RotationValidatorTest, ProximityToATargetFallsOffLinearly) {
    validator.SetAreaForMeasure(270, MeasurementMethodType::Oclock, false, 0, false);
    EXPECT_FLOAT_EQ(validator.Accuracy(), 3.0f);
    struct Case {
        float angle;
        float proximity;
    };
    // The accuracy of 3 is inclusive: 268 and 273 both count as on target. Farther out the values
    // fit 1 - distance / 60, so 300 is 30 away and gives 0.5, while 200 is 70 away and stops at 0.
    for (auto c : {Case{268, 1.0f}, Case{300, 0.5f}, Case{200, 0.0f}, Case{273, 1.0f}}) {
        SetAngles(c.angle, c.angle);
        EXPECT_NEAR(validator.ProximityTargetRotationS().first, c.proximity, 1e-3) << c.angle;
        EXPECT_EQ(validator.ProximityTargetRotationS().second, TargetType::Main);
        EXPECT_EQ(validator.IsRotationValidSM(), c.proximity == 1.0f) << c.angle;
    }
}

TEST_F(RotationValidatorTest, TwoDimensionalTargetReachesTheOppositeAngleAndTiesGoThere) {
    validator.SetAreaForMeasure(0, MeasurementMethodType::MirelAngle, true, 0, true);
    EXPECT_FLOAT_EQ(validator.Accuracy(), 35.0f);
    // 178 is 2 degrees from the opposite angle 180, well within the accuracy of 35.
    SetAngles(178, 178);
    EXPECT_EQ(validator.ProximityTargetRotationM(), (DevicesRotationValidator::Proximity{1.0f, TargetType::Opposite}));
    // 90 is equally far from 0 and 180, which makes it the tie.
    SetAngles(90, 90);
    EXPECT_EQ(validator.ProximityTargetRotationM(), (DevicesRotationValidator::Proximity{0.0f, TargetType::Opposite}));
    SetAngles(10, 10);
    EXPECT_EQ(validator.ProximityTargetRotationM(), (DevicesRotationValidator::Proximity{1.0f, TargetType::Main}));
}

TEST_F(RotationValidatorTest, MeasuredSectorsBlockThePositionsAroundEachStepAndStepBackFreesThem) {
    validator.ReinitializeBoundariesArray(5);
    // The angles must be set before the call below, because a higher step count records a sector
    // around the angle where the units stand now.
    SetAngles(100, 100);
    // Here the first argument is the half width and the fourth the number of steps done, so this
    // blocks 100 - 20 to 100 + 20.
    validator.SetAreaForMeasure(20, MeasurementMethodType::MirelAngle, false, 1, false);
    EXPECT_FLOAT_EQ(validator.Accuracy(), 360.0f);
    EXPECT_FALSE(validator.IsRotationValid());
    SetAngles(110, 110);
    // Inside a measured sector there is no target at all, hence None with a proximity of 0.
    EXPECT_EQ(validator.ProximityTargetRotationM(), (DevicesRotationValidator::Proximity{0.0f, TargetType::None}));
    EXPECT_FALSE(validator.IsRotationValid());
    SetAngles(121, 121);
    EXPECT_TRUE(validator.IsRotationValid());
    // A second step at 121, then back to one step: only the first sector stays.
    validator.SetAreaForMeasure(20, MeasurementMethodType::MirelAngle, false, 2, false);
    // The units stand at 121, so the second sector is 101 to 141 and blocks them where they are.
    EXPECT_FALSE(validator.IsRotationValid());
    validator.SetAreaForMeasure(20, MeasurementMethodType::MirelAngle, false, 1, false);
    EXPECT_TRUE(validator.IsRotationValid());
    SetAngles(95, 95);
    EXPECT_FALSE(validator.IsRotationValid());
    // A clear empties every sector.
    validator.SetAreaForMeasure(20, MeasurementMethodType::MirelAngle, false, 0, false);
    EXPECT_TRUE(validator.IsRotationValid());
}

TEST_F(RotationValidatorTest, SectorMethodRecordsTheSectorCentreAndZonesBlockTheBorders) {
    validator.ReinitializeBoundariesArray(8);
    // The last argument is the full width of a zone, so each reaches 11.25 to both sides: 112.5
    // gives 101.25 to 123.75.
    validator.AddUnmeasurebleZones({22.5f, 67.5f, 112.5f, 157.5f, 202.5f, 247.5f, 292.5f, 337.5f}, 22.5f);
    SetAngles(100, 100);
    // The units stand at 100, but the sector is recorded around its centre 90: 90 - 23 = 67 and 90
    // + 23 = 113. Around the reading itself it would be 77 to 123.
    validator.SetAreaForMeasure(23, MeasurementMethodType::MirelSector, false, 1, false);
    const auto& first = validator.MeasuredPointsBoundaries().Slots()[0];
    ASSERT_TRUE(first.has_value());
    EXPECT_FLOAT_EQ(first->first, 67.0f);
    EXPECT_FLOAT_EQ(first->second, 113.0f);
    const auto& zone = validator.UnmeasurebleZones().Slots()[2];
    ASSERT_TRUE(zone.has_value());
    EXPECT_FLOAT_EQ(zone->first, 101.25f);
    EXPECT_FLOAT_EQ(zone->second, 123.75f);
    SetAngles(118, 118);  // outside the sector, inside the border zone
    EXPECT_FALSE(validator.IsRotationValid());
    SetAngles(130, 130);
    EXPECT_TRUE(validator.IsRotationValid());
    validator.RemoveUnmeasurebleZones();
    SetAngles(118, 118);
    EXPECT_TRUE(validator.IsRotationValid());
}

TEST_F(RotationValidatorTest, TheUnitsMustAgreeAcrossZero) {
    validator.SetAreaForMeasure(0, MeasurementMethodType::MirelSpin, false, 0, false);
    // Across zero these are 1.1 degrees apart, while plain subtraction would give 358.9. The 2
    // degrees below are already too much.
    SetAngles(359.4f, 0.5f);
    EXPECT_TRUE(validator.IsRotationDifferenceValid());
    EXPECT_TRUE(validator.IsRotationValid());
    SetAngles(10, 12);
    EXPECT_FALSE(validator.IsRotationDifferenceValid());
    EXPECT_FALSE(validator.IsRotationValid());
}

TEST_F(RotationValidatorTest, BubbleLevels) {
    validator.SetAreaForMeasure(90, MeasurementMethodType::Oclock, false, 0, false);
    // With a target, each level is the offset divided by the accuracy of 3: 1.5 / 3 = 0.5, and -10
    // / 3 is cut to -1.
    auto target = validator.GetBubbleLevels(91.5f, 80.0f);
    EXPECT_FLOAT_EQ(target.first, 0.5f);
    EXPECT_FLOAT_EQ(target.second, -1.0f);
    validator.ClearAccuracy(MeasurementMethodType::MirelAngle, false);
    EXPECT_FLOAT_EQ(validator.Accuracy(), 360.0f);
    // With the accuracy back at 360 the levels no longer refer to a target: the first unit is the
    // zero and the second shows its distance from it. The values fit difference / 1.5, so 0.75
    // gives 0.5, and 359 to 0.5 is 1.5 across zero and gives 1.
    auto relative = validator.GetBubbleLevels(10.0f, 10.75f);
    EXPECT_FLOAT_EQ(relative.first, 0.0f);
    EXPECT_FLOAT_EQ(relative.second, 0.5f);
    EXPECT_FLOAT_EQ(validator.GetBubbleLevels(359.0f, 0.5f).second, 1.0f);
}

TEST(AtomFixedPointsBoundariesArrayTest, WrappingIntervalsRemovalAndFullArrays) {
    AtomFixedPointsBoundariesArray array(5);
    EXPECT_TRUE(array.IsEmpty());
    array.AddSectorBounadries(350, 20);
    EXPECT_EQ(array.Slots()[0], (AtomFixedPointsBoundariesArray::Interval{330, 10}));
    // CheckBoundaries answers 0 inside an interval and 1 outside. The interval 330 to 10 runs
    // through zero, so a plain start <= angle <= end test would never match it.
    EXPECT_EQ(array.CheckBoundaries(5), 0);
    EXPECT_EQ(array.CheckBoundaries(330), 0);
    EXPECT_EQ(array.CheckBoundaries(15), 1);
    for (float a : {50.f, 100.f, 150.f, 200.f, 250.f}) array.AddSectorBounadries(a, 1);
    EXPECT_EQ(array.CheckBoundaries(250), 1);  // the sixth did not fit
    // The argument is the number of slots to keep, so slots 3 and 4 are emptied. The result tells
    // whether anything was removed, which is why the same call returns false the second time.
    EXPECT_TRUE(array.RemoveClearedPoints(3));
    EXPECT_FALSE(array.Slots()[3].has_value());
    EXPECT_FALSE(array.Slots()[4].has_value());
    EXPECT_FALSE(array.RemoveClearedPoints(3));
    EXPECT_FALSE(array.RemoveClearedPoints(5));
    // Two centres do not match the five slots, so the array is refused, as is a null pointer.
    std::vector<float> wrong{1, 2};
    EXPECT_FALSE(array.AddBounadriesFromArray(&wrong, 1));
    EXPECT_FALSE(array.AddBounadriesFromArray(nullptr, 1));
    array.Clear();
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.CheckBoundaries(5), 1);
}

// There is one current validator, and the first to initialize keeps that place. The test also
// relies on validators from earlier tests in the same process having given it up.
TEST(RotationValidatorInstanceTest, ASecondValidatorStepsAside) {
    DevicesRotationValidator first;
    first.Initialize();
    DevicesRotationValidator second;
    second.Initialize();
    EXPECT_EQ(DevicesRotationValidator::Instance(), &first);
    EXPECT_TRUE(second.IsDestroyed());
}

}  // namespace
