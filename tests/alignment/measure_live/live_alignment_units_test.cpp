// The live-alignment calculator inside the unit operations' live-alignment command, over two
// emulated units on the real command loop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "alignment/math/measurement_result_calculation.h"
#include "alignment/measure_live/live_alignment_factory.h"
#include "alignment/measure_live/live_alignment_run_algorithm.h"
#include "device/units/facade/live_alignment_command.h"
#include "tests/device/units/facade/units_fixture.h"

namespace {

using Command = DeviceUnits::DevicesService::LiveAlignmentCommand;
using Mode = DeviceUnits::ILiveAlignment::LiveAlignmentMode;

// Adds to the two-unit fixture a running loop and a way to execute one live command and get its
// result.
class LiveAlignmentOverUnits : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        StartLoop();
        Command::SetSelectedResultPresent([] { return true; });
    }
    // The callback is static and would otherwise stay set for tests that run later in the same
    // process.
    void TearDown() override { Command::SetSelectedResultPresent({}); }

    // Queues the command for a single pass and waits until the loop hands it back. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value; a failed command
    // therefore yields a default result along with the reported failure.
    MeasurementResult RunOnce(const std::shared_ptr<Command>& command) {
        auto handedBack = Await(loop.AddOneTimeCallCommand(command), 60000);
        DeviceLink::CommandsExecutionLoop::CommandPtr executed;
        EXPECT_TRUE(handedBack.TryPick(executed)) << "the loop ran the command";
        auto result = command->GetCommandResult();
        EXPECT_TRUE(result.IsOk()) << (result.IsOk() ? "" : result.AsError()->ToString());
        return result.IsOk() ? result.Unwrap() : MeasurementResult{};
    }
};

TEST_F(LiveAlignmentOverUnits, TheResultFollowsTheMovableUnitsSpot) {
    for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = 90.0;
    // Measured from the detector's end, the spots are at 14 + 2 = 16 mm and 14 - 1 = 13 mm,
    // matching the constant terms of the vectors below.
    aomUnit.State.LaserMm = 2.0;
    aosUnit.State.LaserMm = -1.0;
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 300.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 150.0f);
    // Sines flat at the spots' places: the readings lie on them (Center is micrometres from the
    // detector's end, 14 mm from its middle).
    const ArvixOpticAlgorithms::VectorPair vectors{MeasurementVector(0, 0, 16.0), MeasurementVector(0, 0, 13.0)};
    const auto units = settings.UnitType();
    // Shared with the command so that the test can read the calculator's shifts after each run.
    auto live = std::make_shared<Models::LiveAlignmentRunAlgorithm>(LiveAlignmentFactory::Create(vectors, setup, units));
    const std::vector<double> noShifts{0, 0, 0, 0};
    auto command = std::make_shared<Command>(live, Mode::Horizontal, std::pair<uint32_t, uint32_t>{1, 1}, noShifts);
    command->AddMeasurementVectors(vectors);

    const MeasurementResult still = RunOnce(command);
    const auto projections = ArvixOpticAlgorithms::ConvertVectorsToProjections(vectors.first, vectors.second);
    const MeasurementResult measured =
        ArvixOpticAlgorithms::CalculateMeasurementProjections(projections, setup.ToEquipmentParameters(units), units);
    // Both readings lie on their sines, so the shifts are zero and the live result must equal the
    // plain calculation from the same projections.
    EXPECT_EQ(still, measured);

    // Moves one spot by 0.1 mm and runs the same command again. Only the first shift may follow,
    // to within 0.002 mm, and in horizontal mode only the horizontal offset may change.
    aomUnit.State.LaserMm = 2.1;
    const MeasurementResult moved = RunOnce(command);
    EXPECT_NEAR(live->Calculator().SortedShifts().first, 0.1, 2e-3);
    EXPECT_EQ(live->Calculator().SortedShifts().second, 0.0);
    EXPECT_NE(moved.HorizontalOffset, measured.HorizontalOffset);
    EXPECT_EQ(moved.VerticalOffset, measured.VerticalOffset);
}

}  // namespace
