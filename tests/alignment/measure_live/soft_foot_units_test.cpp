// The soft-foot model over the unit operations' run and two emulated units.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alignment/math/soft_foot_algorithm.h"
#include "alignment/measure_live/soft_foot.h"
#include "device/units/facade/measure_soft_foot_command.h"
#include "tests/device/units/facade/units_fixture.h"

namespace {

using Models::SoftFoot;

// Both units are linked and the loop runs for 500 ms of clock time before a test body starts. The
// algorithm factory belongs to the command class, not to the fixture, so it is cleared after each
// test to keep one test's factory out of the next.
class SoftFootOverUnits : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        StartLoop();
        clock.Advance(500);
    }
    void TearDown() override { DeviceUnits::DevicesService::MeasureSoftFootCommand::SetAlgorithmFactory({}); }

    // Turns a spot centre into the laser position in millimetres: 1000 gives -13.0 and 1040 gives
    // -12.96, so 40 units of centre are 0.04 mm.
    static double SpotForCenter(int center) { return center / 1000.0 - 14.0; }
};

TEST_F(SoftFootOverUnits, AFootReadsTheScaledSpreadOfTheAomSpotInMillimetres) {
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 50.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToFirstFootM, 200.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenFeetM, 400.0f);
    // The coefficient comes from the same dimensions the model uses. The value and the tolerance
    // expected below both scale with it, so a zero or non-finite one must stop the test here.
    const double c = ArvixOpticAlgorithms::SoftFootAlgorithm(setup.ToEquipmentParameters(settings.UnitType())).Coefficient();
    ASSERT_TRUE(std::isfinite(c) && c > 0.0) << c;

    SoftFoot model;
    model.Initialize();
    aomUnit.State.LaserMm = SpotForCenter(1000);
    model.SetActiveFoot(1);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return (*model.Feet())[1].value_or(0.0f) == 0.0f; }, 5000));
    clock.Advance(1500);
    aomUnit.State.LaserMm = SpotForCenter(1040);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return (*model.Feet())[1].value_or(0.0f) > 0.0f; }, 10000));
    // The spot goes 1000, 1040, 1020. The expected 0.04 * c is highest minus lowest; the last
    // position alone would give 0.02 * c.
    aomUnit.State.LaserMm = SpotForCenter(1020);
    clock.Advance(1500);
    EXPECT_NEAR(*(*model.Feet())[1], 0.04 * c, 2e-3 * c);

    // Releasing the foot ends the measurement, but the save may land later, so the wait polls the
    // stored data itself.
    model.SetActiveFoot(std::nullopt);
    ASSERT_TRUE(clock.RunUntilTrue(
        [&] {
            SoftFootDto dto;
            return Libraries::SaveSystem::Load<SoftFootDto>("soft_foot").TryPick(dto) && dto.Feet.size() == 4 &&
                   dto.Feet[1] > 0.0f;
        },
        20000));
    EXPECT_NEAR(*(*model.Feet())[1], 0.04 * c, 2e-3 * c);
    EXPECT_FALSE((*model.Feet())[0].has_value());
}

TEST_F(SoftFootOverUnits, AFreshSetupWithoutDimensionsLeavesTheFootUnmeasured) {
    SoftFoot model;
    model.Initialize();
    // The capture has to exist before the foot is activated, or the message could be missed.
    platform::Log::ScopedCapture log;
    model.SetActiveFoot(0);
    clock.Advance(2000);
    model.SetActiveFoot(std::nullopt);
    clock.Advance(3000);
    EXPECT_EQ((*model.Feet())[0], std::nullopt);
    EXPECT_TRUE(log.Contains("not a finite number"));
    SoftFoot reloaded;
    // The first model is destroyed before the second initialises. Default feet in the second show
    // that the failed measurement left no value behind.
    model.Destroy();
    reloaded.Initialize();
    EXPECT_EQ(*reloaded.Feet(), SoftFoot::DEFAULT_FEET);
}

}  // namespace
