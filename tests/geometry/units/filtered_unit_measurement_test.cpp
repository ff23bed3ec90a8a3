// The geometry grid's reading over the emulated units, the real command loop and transport, and
// the simulated units of demo mode, on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "device/link/bluetooth_error.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/repeatable_command.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/units/filtered_unit_measurement.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace UnitsTest;
using Geometry::FilteredUnitMeasurement;
using Geometry::GridPoint;

namespace {

// Every reading sends one frame with this opcode, so counting such frames in an emulated unit
// counts its readings.
constexpr uint8_t MEASURE_OPCODE = 36;
// The filters see the detector position from its end.
constexpr double DETECTOR_CENTER_MM = 14.0;
// The fast filter has a point from its third reading on and settles with the sixth.
constexpr int FIRST_FILTERED_READING = 3;
constexpr int SETTLED_READING = 6;

// A repeated command of the current screen: counts how often the loop runs it.
class OneTimeProbe : public DeviceLink::IExecutableCommand {
public:
    // Completes without suspending. Runs staying at 0 is what shows that a queued command was
    // thrown away.
    platform::Task<void> Execute() override {
        ++Runs;
        co_return;
    }
    int Runs = 0;
};

// Runs the model's Measure against two emulated units while a probe command repeats in the loop.
// The probe shows when the screen's own commands are held back and when they go on.
class GeometryReadingTest : public UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        // The two units get different values, so a reading taken from the wrong one is noticed:
        // AOM gives 1.5 + 14 = 15.5 and AOS gives -0.75 + 14 = 13.25.
        aomUnit.State.LaserMm = 1.5;
        aosUnit.State.LaserMm = -0.75;
        aomUnit.State.AngleDeg = 0;
        aosUnit.State.AngleDeg = 0;
        probe = StartLoopWithProbe();

        grid.SetHorizontalLength(3);
        grid.SetVerticalLength(3);
        // Connects the reading to the model, so it has to come before the first Measure.
        FilteredUnitMeasurement::Install(model);
        devices.CurrentDevice = &AOM();
    }

    // What one Measure did. The counts are differences over that run, not totals of the test.
    struct Outcome {
        std::vector<float> Progress;  // every value the model showed, in order, repeats left out
        int64_t StartMs = 0;
        int64_t EndMs = 0;
        int ProbeRunsDuring = 0;
        int ProbeRunsAfter = 0;
        int AomMeasures = 0;
        int AosMeasures = 0;
    };

    // One Measure of the model at point; onFrame runs every frame while it runs.
    Outcome Measure(GridPoint point, std::function<void()> onFrame = {}) {
        Outcome out;
        model.SetCurrentPoint(point);
        // The emulators and the probe count from the start of the test, so the values before the
        // run are kept and subtracted afterwards.
        const int aomBefore = aomUnit.CountFramesWithOpcode(MEASURE_OPCODE);
        const int aosBefore = aosUnit.CountFramesWithOpcode(MEASURE_OPCODE);
        const int probeAtStart = probe->Runs;
        // Adds the progress only when it differs from the last one noted, so a value that stays
        // for many frames appears once.
        auto record = [&out, this] {
            const float p = model.MeasuringProgress();
            if (out.Progress.empty() || out.Progress.back() != p) out.Progress.push_back(p);
        };
        // The progress is noted before onFrame acts, so each frame's value is the one from before
        // the test interferes.
        auto unsubscribe = clock.Loop().OnFrame([&] {
            record();
            if (onFrame) onFrame();
        });
        out.StartMs = clock.NowMs();
        auto task = model.Measure();
        // Catches the value set by the start of Measure, before any frame has passed. The call
        // after the wait does the same for the final 0, which may come too late for the frame
        // callback.
        record();
        // Sixty seconds is well beyond the run's own limit of fifteen, so it is reached only when
        // a reading hangs.
        EXPECT_TRUE(clock.RunUntil(task, 60000)) << "the reading did not end";
        record();
        // The callback refers to locals of this method and must be gone before it returns.
        unsubscribe();
        // Taken before the extra second below, which would otherwise count as part of the reading.
        out.EndMs = clock.NowMs();
        out.ProbeRunsDuring = probe->Runs - probeAtStart;
        out.AomMeasures = aomUnit.CountFramesWithOpcode(MEASURE_OPCODE) - aomBefore;
        out.AosMeasures = aosUnit.CountFramesWithOpcode(MEASURE_OPCODE) - aosBefore;
        const int probeAtEnd = probe->Runs;
        // A test may have stopped the loop. It has to run again here, or the probe could not show
        // whether the repeated commands were resumed.
        if (!loop.IsRunning()) StartLoop();
        clock.Advance(1000);
        out.ProbeRunsAfter = probe->Runs - probeAtEnd;
        return out;
    }

    // A point is written column first, while the table is indexed row first: {1, 2} reads row 2,
    // column 1. A point without a measurement gives nullopt.
    std::optional<float> At(GridPoint p) const { return model.MeasurementPoints()[p.Row][p.Column]; }

    // Restores a dropped link in two steps, first the connection and then the subscription to the
    // unit's service. A failed ASSERT leaves this helper only, not the test that called it.
    void Relink(AoDeviceType type, const char* address) {
        ASSERT_TRUE(Await(connection.Connect(address, type)).IsOk());
        ASSERT_TRUE(Await(connection.SubscribeToCurrentService(type, address)));
    }

    // Must stand before the model, which is constructed from it.
    Geometry::SetupModel grid;
    Geometry::MeasurementModel model{grid};
    std::shared_ptr<ProbeCommand> probe;
    Libraries::Log::ScopedCapture log;
};

}  // namespace

TEST_F(GeometryReadingTest, LevelUnitSettlesAndItsFilteredLaserValueIsStoredWithProgressOnTheWay) {
    Outcome out = Measure({1, 2});
    // On failure, prints the last log line, which usually tells more than the empty value.
    ASSERT_TRUE(At({1, 2}).has_value()) << (log.Lines().empty() ? "" : log.Lines().back().Text);
    EXPECT_NEAR(*At({1, 2}), static_cast<float>(1.5 + DETECTOR_CENTER_MM), 1e-5);
    EXPECT_EQ(out.AomMeasures, SETTLED_READING) << "the first two readings, without a filtered value, never end it";
    EXPECT_EQ(out.AosMeasures, 0) << "only the unit in use is measured";

    // 0.01 from the start, untouched by the readings without a filtered value, then the
    // filter's convergence up to 1, and 0 once the value is stored.
    ASSERT_GE(out.Progress.size(), 3u);
    EXPECT_EQ(out.Progress.front(), Geometry::MeasurementModel::START_PROGRESS);
    // The last entry is the reset to 0, so the one before it is the progress at which the run
    // ended.
    EXPECT_EQ(out.Progress[out.Progress.size() - 2], 1.0f);
    EXPECT_EQ(out.Progress.back(), 0.0f);
    for (size_t i = 1; i + 1 < out.Progress.size(); ++i) {
        EXPECT_GT(out.Progress[i], 0.0f);
        EXPECT_LE(out.Progress[i], 1.0f);
    }

    EXPECT_EQ(out.ProbeRunsDuring, 0) << "the screen's repeated commands stop for the reading";
    EXPECT_GT(out.ProbeRunsAfter, 0) << "and go on after it";
}

// The angle wraps at 360: 355 lies 5 degrees to one side of zero and 358 only 2. Units at 2 and
// 358 settle with the sixth reading; those at 5, 355 and 180 stop at the third, the first that has
// a filtered value.
TEST_F(GeometryReadingTest, AUnitTurnedOutOfItsZeroPositionEndsTheRunAtItsFirstFilteredValue) {
    struct Case {
        AoDeviceType Unit;
        double AngleDeg;
        int Readings;
    };
    const std::vector<Case> cases = {
        {AoDeviceType::Aom, 5.0, FIRST_FILTERED_READING}, {AoDeviceType::Aom, 355.0, FIRST_FILTERED_READING},
        {AoDeviceType::Aom, 180.0, FIRST_FILTERED_READING}, {AoDeviceType::Aom, 2.0, SETTLED_READING},
        {AoDeviceType::Aom, 358.0, SETTLED_READING},       {AoDeviceType::Aos, 5.0, FIRST_FILTERED_READING},
        {AoDeviceType::Aos, 2.0, SETTLED_READING},
    };
    int column = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Unit == AoDeviceType::Aom ? "AOM at " : "AOS at ") + std::to_string(c.AngleDeg));
        auto& unit = c.Unit == AoDeviceType::Aom ? aomUnit : aosUnit;
        const double laser = c.Unit == AoDeviceType::Aom ? 1.5 : -0.75;
        unit.State.AngleDeg = c.AngleDeg;
        devices.CurrentDevice = &devices.GetDevice(c.Unit);
        // Seven cases need seven columns. Each writes to its own, so a value left by an earlier
        // case cannot pass for the current one.
        grid.SetHorizontalLength(static_cast<int>(cases.size()));
        const GridPoint point{column++, 0};
        Outcome out = Measure(point);
        EXPECT_EQ(c.Unit == AoDeviceType::Aom ? out.AomMeasures : out.AosMeasures, c.Readings);
        ASSERT_TRUE(At(point).has_value()) << "the value that ended the run is stored";
        EXPECT_NEAR(*At(point), static_cast<float>(laser + DETECTOR_CENTER_MM), 1e-5);
        EXPECT_EQ(model.MeasuringProgress(), 0.0f);
        unit.State.AngleDeg = 0;
    }
}

TEST_F(GeometryReadingTest, DemoModeDrawsANewAomHeightForEachPointAndNeverTestsTheAngle) {
    mocks.SetRotations(90);  // far outside the zero zone: a real unit would end the run at once
    devices.StartManualMode();
    std::vector<float> heights;
    for (int column = 0; column < 3; ++column) {
        Outcome out = Measure({column, 0});
        EXPECT_EQ(out.AomMeasures + out.AosMeasures, 0) << "the simulated units send nothing";
        EXPECT_EQ(out.Progress[out.Progress.size() - 2], 1.0f) << "the run goes on to convergence";
        EXPECT_EQ(out.ProbeRunsDuring, 0);
        ASSERT_TRUE(At({column, 0}).has_value());
        // Read after the run: the simulated unit still holds the height drawn for this point.
        const float drawn = mocks.Aom().laserValue;
        EXPECT_GE(drawn, FilteredUnitMeasurement::DEMO_LASER_MIN_MM);
        EXPECT_LE(drawn, FilteredUnitMeasurement::DEMO_LASER_MAX_MM);
        // To the simulated unit's resolution.
        EXPECT_NEAR(*At({column, 0}), drawn + DETECTOR_CENTER_MM, 1e-3) << "measured with the height just drawn";
        heights.push_back(*At({column, 0}));
    }
    EXPECT_NE(heights[0], heights[1]);
    EXPECT_NE(heights[1], heights[2]);

    // The stationary unit in use keeps its own simulated height; only the movable one is redrawn.
    devices.CurrentDevice = &AOS();
    const float aosHeight = mocks.Aos().laserValue;
    const float aomBefore = mocks.Aom().laserValue;
    // Repeats the measurement with the other unit: its height must be the same afterwards, while
    // that of the unit not in use changes.
    Measure({0, 1});
    EXPECT_EQ(mocks.Aos().laserValue, aosHeight);
    EXPECT_NE(mocks.Aom().laserValue, aomBefore);
    ASSERT_TRUE(At({0, 1}).has_value());
    EXPECT_NEAR(*At({0, 1}), aosHeight + DETECTOR_CENTER_MM, 1e-3);
    devices.StopManualMode();
}

TEST_F(GeometryReadingTest, ReadingsThatNeverSettleEndAtFifteenSecondsWithTheLastFilteredValue) {
    // The run's clock moves by hand, one step per execution; the spot jumps between readings by
    // far more than the filter's threshold.
    int64_t now = 0;
    // Replaces the clock the run measures its duration with, so the exact millisecond of the limit
    // can be tested whatever the frames take.
    DeviceUnits::DevicesService::SetClock([&now] { return now; });
    // Entry n - 1 is the time set once reading n has been sent. The third sets 14999, which is
    // still below the limit, so a fourth follows; that one sets 15000 and ends the run. The fifth
    // entry would only be used if the limit were missed.
    const std::vector<int64_t> elapsedAtReading = {1000, 14000, 14999, 15000, 30000};
    int seen = 0;
    Outcome out = Measure({2, 2}, [&] {
        const int sent = aomUnit.CountFramesWithOpcode(MEASURE_OPCODE);
        // Lets the step run once for each new reading, not in every frame. It also returns while
        // nothing has been sent, so the index below never starts from -1.
        if (sent == seen) return;
        seen = sent;
        // Odd readings set the spot to 2.0 and even ones to 1.0, a jump of 1 mm that keeps the
        // filter from converging.
        aomUnit.State.LaserMm = sent % 2 == 0 ? 1.0 : 2.0;
        now = elapsedAtReading[std::min<size_t>(static_cast<size_t>(sent - 1), elapsedAtReading.size() - 1)];
    });
    EXPECT_EQ(out.AomMeasures, 4) << "the reading seen at 14999 ms goes on, the one at 15000 ms ends it";
    for (float p : out.Progress) EXPECT_LT(p, 1.0f);
    ASSERT_TRUE(At({2, 2}).has_value()) << "the last filtered value is stored though it never settled";
    // The filter mixes readings of 1.0 and 2.0, so the stored value lies strictly between 15 and
    // 16.
    EXPECT_GT(*At({2, 2}), 1.0 + DETECTOR_CENTER_MM);
    EXPECT_LT(*At({2, 2}), 2.0 + DETECTOR_CENTER_MM);
    EXPECT_GT(out.ProbeRunsAfter, 0);
}

TEST_F(GeometryReadingTest, OnTheFrameClockTheLimitEndsTheFirstCycleFromFifteenSecondsOn) {
    // The same jumping spot, now with the time taken from the frames, so the end can only be
    // bounded and not fixed to a millisecond.
    Outcome out = Measure({0, 0}, [&] {
        aomUnit.State.LaserMm = aomUnit.CountFramesWithOpcode(MEASURE_OPCODE) % 2 == 0 ? 1.0 : 2.0;
    });
    EXPECT_GE(out.EndMs - out.StartMs, FilteredUnitMeasurement::TIME_LIMIT_MS);
    // One cycle is the loop's hand-back (at least 300 ms) and a reply.
    EXPECT_LT(out.EndMs - out.StartMs, FilteredUnitMeasurement::TIME_LIMIT_MS + 1000);
    EXPECT_TRUE(At({0, 0}).has_value());
}

TEST_F(GeometryReadingTest, ALostLinkStoresNothingAndTheNextReadingStartsNormally) {
    Outcome out = Measure({1, 1}, [&] {
        // Drops the link after the second reading, before the third could give a filtered value,
        // so there is nothing to store. The second condition keeps the link from being dropped
        // again in later frames.
        if (aomUnit.CountFramesWithOpcode(MEASURE_OPCODE) == 2 && !aomUnit.IsLinkLost()) central->DropLink(AOM_ADDRESS);
    });
    EXPECT_FALSE(At({1, 1}).has_value());
    EXPECT_EQ(model.MeasuringProgress(), 0.0f);
    EXPECT_LT(out.EndMs - out.StartMs, 5000) << "the lost link ends the run at once, not at the time limit";
    EXPECT_TRUE(log.Contains(DeviceLink::BluetoothConnectionError::NAME));
    EXPECT_EQ(out.ProbeRunsDuring, 0);
    EXPECT_GT(out.ProbeRunsAfter, 0);

    Relink(AoDeviceType::Aom, AOM_ADDRESS);
    // Measures the same point again, to show that the failed run left nothing behind that blocks
    // it.
    Measure({1, 1});
    ASSERT_TRUE(At({1, 1}).has_value());
    EXPECT_NEAR(*At({1, 1}), static_cast<float>(1.5 + DETECTOR_CENTER_MM), 1e-5);
}

TEST_F(GeometryReadingTest, AUnitFailureIsLoggedAndRetried) {
    bool faulted = false;
    Outcome out = Measure({0, 2}, [&] {
        // The flag lets the fault be set once. Without it, the fault would come back in the frames
        // after it has been cleared.
        if (!faulted && aomUnit.CountFramesWithOpcode(MEASURE_OPCODE) >= 2) {
            faulted = true;
            aomUnit.SetPersistentFault(Emulator::UnitFault::ErrorBit);
        }
        // The fault stays until two failures are logged, so the run has to survive more than one
        // failed cycle before it can settle.
        if (faulted && log.Count("MeasureWithFilter") >= 2) aomUnit.SetPersistentFault(std::nullopt);
    });
    EXPECT_GE(log.Count("MeasureWithFilter"), 2u) << "each failed cycle is logged";
    ASSERT_TRUE(At({0, 2}).has_value()) << "the run goes on after the failures and settles";
    EXPECT_NEAR(*At({0, 2}), static_cast<float>(1.5 + DETECTOR_CENTER_MM), 1e-5);
    EXPECT_LT(out.EndMs - out.StartMs, FilteredUnitMeasurement::TIME_LIMIT_MS);
}

TEST_F(GeometryReadingTest, TheReadingLandsOnThePointCurrentAtItsStart) {
    bool moved = false;
    Measure({2, 1}, [&] {
        if (!moved && aomUnit.CountFramesWithOpcode(MEASURE_OPCODE) >= 1) {
            moved = true;
            model.SetCurrentPoint({0, 0});  // a tap on another point while the reading runs
        }
    });
    // Without this check, a tap that never happened would leave {0, 0} empty too, and the test
    // would pass for no reason.
    ASSERT_TRUE(moved);
    EXPECT_TRUE(At({2, 1}).has_value());
    EXPECT_FALSE(At({0, 0}).has_value());
    // The reading writes to its own point and does not take the selection back from the user's
    // tap.
    EXPECT_EQ(model.CurrentMeasurementPoint(), (GridPoint{0, 0}));
}

TEST_F(GeometryReadingTest, OneTimeCommandsQueuedBeforeTheReadingAreDropped) {
    auto queued = std::make_shared<OneTimeProbe>();
    // Queued with no frame in between, so the loop has had no chance to run it before the reading
    // starts.
    auto handedBack = loop.AddOneTimeCallCommand(queued);
    Measure({0, 0});
    // Checked first, as a result can be read only from a completed task.
    ASSERT_TRUE(handedBack.IsCompleted());
    DeviceLink::CommandsExecutionLoop::CommandPtr executed;
    EXPECT_FALSE(handedBack.Result().TryPick(executed)) << "its caller is told it did not run";
    EXPECT_EQ(queued->Runs, 0);
    EXPECT_TRUE(At({0, 0}).has_value());
}

TEST_F(GeometryReadingTest, WithoutACommandLoopTheRunEndsWithTheCommandsInitialFailure) {
    // The reading finds no loop to hand its command to. The helper starts one again afterwards,
    // which the last check relies on.
    StopLoop();
    Outcome out = Measure({0, 0});
    EXPECT_FALSE(At({0, 0}).has_value());
    EXPECT_EQ(model.MeasuringProgress(), 0.0f);
    EXPECT_LT(out.EndMs - out.StartMs, 1000);
    EXPECT_TRUE(log.Contains("MeasureCommandForFiltering"));
    EXPECT_TRUE(log.Contains("Empty error"));
    EXPECT_GT(out.ProbeRunsAfter, 0) << "the repeated commands are resumed";
}

TEST_F(GeometryReadingTest, WithoutASingleUnitNothingIsMeasured) {
    devices.CurrentDevice = nullptr;
    Outcome out = Measure({0, 0});
    EXPECT_FALSE(At({0, 0}).has_value());
    EXPECT_EQ(out.AomMeasures + out.AosMeasures, 0);
    // No time passed at all: the refusal comes before the first frame, not after a failed attempt
    // to reach a unit.
    EXPECT_EQ(out.EndMs, out.StartMs) << "refused at once";
    // A refused reading must release the repeated commands as well, or the screen would stay
    // silent after it.
    EXPECT_GT(out.ProbeRunsAfter, 0);
    EXPECT_TRUE(log.Contains("No single unit is chosen to measure with"));
}
