// The soft-foot and gyroscope runs, the distance query and the display update on the real command
// loop and transport over two emulated units.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "device/link/bluetooth_error.h"
#include "device/link/lcd_config.h"
#include "device/units/facade/get_distance_between_units_command.h"
#include "device/units/facade/get_gyroscope_command.h"
#include "device/units/facade/measure_soft_foot_command.h"
#include "device/units/facade/repeatable_command.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using Emulator::UnitFault;

namespace {

constexpr uint8_t MEASURE_OPCODE = 36;
constexpr uint8_t GYRO_OPCODE = 42;
enum GyroSub : uint8_t { GYRO_START = 1, GYRO_READ = 2, GYRO_STOP = 3 };

// Counts frames as the unit received them, so repeated sends of a refused command count too. The
// size test comes first because the sub-command is read from byte 3.
int CountGyro(const Emulator::UnitEmulator& unit, uint8_t sub) {
    int n = 0;
    for (const auto& frame : unit.ReceivedFrames()) {
        if (frame.size() >= 5 && frame[1] == GYRO_OPCODE && frame[3] == sub) ++n;
    }
    return n;
}

// A running spread with a fixed coefficient, and the geometry it was made from.
struct SpreadAlgorithm : ISoftFootAlgorithm {
    // The coefficient is fixed by the test, which makes the expected results easy to work out:
    // readings 1000 and 1040 with 0.5 give 20 micrometres, reported as 0.02 mm.
    explicit SpreadAlgorithm(double coefficient) : Coefficient(coefficient) {}
    Libraries::AOResult<double> AddLaserValueAndRecalculate(double laserValue) override {
        Min = std::min(Min, laserValue);
        Max = std::max(Max, laserValue);
        // Recorded before the failure test, so Values also counts the readings for which no result
        // is given. FailFrom depends on this: 2 makes the second reading and those after it fail,
        // and 0 turns failing off.
        Values.push_back(laserValue);
        if (FailFrom > 0 && static_cast<int>(Values.size()) >= FailFrom) {
            return Libraries::MakeFailure("SoftFootAlgorithm", "not a finite number", Libraries::FailureType::Warning);
        }
        return (Max - Min) * Coefficient;
    }
    int FailFrom = 0;
    double Coefficient;
    // Min starts at the largest double and Max at the most negative one, so the first reading
    // replaces both and gives a spread of 0.
    double Min = std::numeric_limits<double>::max();
    double Max = -std::numeric_limits<double>::max();
    std::vector<double> Values;
};

// Each run under test is a task driven by the fixture's clock on the real loop. The probe is a
// repeated command standing for the screen's own work: its run count tells whether a run paused
// the loop's repeated commands and whether they resumed. The soft-foot algorithm is replaced by
// SpreadAlgorithm, which the tests can inspect and make fail.
class UnitRunsTest : public UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        probe = StartLoopWithProbe();
        // The factory keeps a copy of the pointer, so the test sees the same algorithm object that
        // the run feeds. Each call replaces the previous object and records the geometry it was
        // given.
        DevicesService::MeasureSoftFootCommand::SetAlgorithmFactory([this](const EquipmentParameters& parameters) {
            madeFrom = parameters;
            algorithm = std::make_shared<SpreadAlgorithm>(0.5);
            return algorithm;
        });
    }
    // The factory is static and captures this fixture, so it has to be cleared before the fixture
    // goes away; otherwise a later run would call into a destroyed object.
    void TearDown() override { DevicesService::MeasureSoftFootCommand::SetAlgorithmFactory({}); }

    // Laser position on the detector whose Center (micrometres from the detector's end) is given.
    static double SpotForCenter(int center) { return center / 1000.0 - 14.0; }

    // Runs until the task ends; reports how often the screen's repeated command ran meanwhile and
    // in the second after.
    template <class T>
    std::pair<int, int> Finish(const platform::Task<T>& task, int64_t maxMs = 120000) {
        const int before = probe->Runs;
        // A task that does not end in time is recorded as a failure but does not stop the helper,
        // so callers check completion before they read the result.
        EXPECT_TRUE(clock.RunUntil(task, maxMs));
        const int during = probe->Runs - before;
        const int atEnd = probe->Runs;
        // One soft-foot case stops the loop on purpose. It is started again here, since the probe
        // could not run in the second that follows, nor could the next case.
        if (!loop.IsRunning()) StartLoop();
        clock.Advance(1000);
        return {during, probe->Runs - atEnd};
    }

    std::shared_ptr<ProbeCommand> probe;
    std::shared_ptr<SpreadAlgorithm> algorithm;
    std::optional<EquipmentParameters> madeFrom;
    // Points to the stop event of the current case when it is to be raised right after the run has
    // been started; null otherwise.
    platform::Event<>* stopAtOnce = nullptr;
};

}  // namespace

TEST_F(UnitRunsTest, SoftFootReportsTheGrowingSpreadOfTheAomReadingsInMillimetres) {
    platform::Event<float> values;
    platform::Event<> stop;
    std::vector<float> reported;
    const std::vector<int> centers = {1000, 1040, 1010};
    aomUnit.State.LaserMm = SpotForCenter(centers[0]);
    values.Subscribe([&](float v) {
        reported.push_back(v);
        // The next position is set while the current value is being reported, so the following
        // reading already sees it. After the first value the spot moves to 1040, after the second
        // to 1010, and the third value raises the stop.
        if (reported.size() < centers.size()) aomUnit.State.LaserMm = SpotForCenter(centers[reported.size()]);
        if (reported.size() == centers.size()) stop.Invoke();
    });
    auto run = DevicesService::RunSoftFootCheck(&values, &stop);
    auto [during, after] = Finish(run);
    ASSERT_TRUE(run.Result().IsOk()) << run.Result().AsError()->ToString();
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_NEAR(reported[0], 0.0f, 1e-6);
    EXPECT_NEAR(reported[1], 0.02f, 1e-4);
    // 1010 lies between 1000 and 1040, so the spread stays at 40 and the value does not go back.
    EXPECT_NEAR(reported[2], 0.02f, 1e-4);
    EXPECT_NEAR(run.Result().Unwrap(), 0.02f, 1e-4);
    ASSERT_EQ(algorithm->Values.size(), 3u);
    EXPECT_NEAR(algorithm->Values[1], 1040.0, 1.0) << "the algorithm sees the signed Center of each reading";
    ASSERT_TRUE(madeFrom.has_value()) << "one algorithm per foot, from the job's geometry";
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(MEASURE_OPCODE), 0) << "only the movable unit is measured";
    EXPECT_EQ(during, 0) << "the screen's repeated commands stop for the run";
    EXPECT_GT(after, 0) << "and go on after it";
    // The test does not subscribe to stop itself, so a count of zero means that the run has
    // removed its own subscription.
    EXPECT_EQ(stop.Count(), 0u);
}

TEST_F(UnitRunsTest, SoftFootEndings) {
    // Arrange runs before the task is made, OnValue at each reported value, and Check on the final
    // result with the number of values. Arrange and OnValue may be left empty, and calling an
    // empty std::function throws, so both are tested before use.
    struct Case {
        const char* Name;
        std::function<void(UnitRunsTest&, platform::Event<>& stop)> Arrange;
        std::function<void(UnitRunsTest&, int value)> OnValue;
        std::function<void(const Libraries::AOResult<float>&, int values)> Check;
    };
    const std::vector<Case> cases = {
        {"a stop before the first hand-back ends the run after that pass",
         [](UnitRunsTest& t, platform::Event<>& stop) { t.stopAtOnce = &stop; }, {},
         [](const Libraries::AOResult<float>& result, int values) {
             EXPECT_TRUE(result.IsOk());
             // The stop does not cut off the pass under way: its value is still reported, and then
             // the run ends successfully.
             EXPECT_EQ(values, 1);
         }},
        {"without a running loop the first hand-back is empty: Empty error",
         [](UnitRunsTest& t, platform::Event<>&) { t.StopLoop(); }, {},
         [](const Libraries::AOResult<float>& result, int values) {
             ASSERT_FALSE(result.IsOk());
             EXPECT_EQ(result.AsError()->Name, "MeasureSoftFootCommand");
             EXPECT_EQ(result.AsError()->Message, "Empty error");
             EXPECT_EQ(result.AsError()->Type, Libraries::FailureType::Warning);
             EXPECT_EQ(values, 0);
         }},
        {"a lost link ends the run at once and is returned",
         {},
         [](UnitRunsTest& t, int value) {
             if (value == 2) t.central->DropLink(AOM_ADDRESS);
         },
         [](const Libraries::AOResult<float>& result, int values) {
             ASSERT_FALSE(result.IsOk());
             EXPECT_TRUE(DeviceLink::IsConnectionError(result.AsError())) << result.AsError()->ToString();
             // The link drops while the second value is being reported. The count staying at 2
             // shows that no value follows the loss.
             EXPECT_EQ(values, 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The units are shared by the cases, and a case may drop the AOM link. Connecting again
        // here keeps each case independent of the one before it.
        if (bluetooth.AomState() != DeviceLink::BleDeviceState::Subscribed) {
            ASSERT_TRUE(Await(connection.Connect(AOM_ADDRESS, AoDeviceType::Aom)).IsOk());
            ASSERT_TRUE(Await(connection.SubscribeToCurrentService(AoDeviceType::Aom, AOM_ADDRESS)));
        }
        platform::Event<float> values;
        platform::Event<> stop;
        int count = 0;
        values.Subscribe([&](float) {
            ++count;
            if (c.OnValue) c.OnValue(*this, count);
        });
        if (c.Arrange) c.Arrange(*this, stop);
        auto run = DevicesService::RunSoftFootCheck(&values, &stop);
        // Raised after the run has been started, so that the run can already be listening. The
        // pointer is then cleared because the event is local to this pass of the loop.
        if (stopAtOnce != nullptr) stopAtOnce->Invoke();
        stopAtOnce = nullptr;
        auto [during, after] = Finish(run);
        ASSERT_TRUE(run.IsCompleted());
        c.Check(run.Result(), count);
        EXPECT_EQ(during, 0);
        EXPECT_GT(after, 0);
    }
}

TEST_F(UnitRunsTest, SoftFootPassesOverAFailedReadingAndKeepsTheLastValue) {
    platform::Event<float> values;
    platform::Event<> stop;
    std::vector<float> reported;
    aomUnit.State.LaserMm = SpotForCenter(1000);
    values.Subscribe([&](float v) {
        reported.push_back(v);
        if (reported.size() == 1) {
            // The next reading is refused; the one after comes 60 um further.
            aomUnit.InjectFault(UnitFault::ErrorBit, 3);
            // The fault and the new position are both set during the first report, before the next
            // reading. The good reading after the refusal gives (1060 - 1000) * 0.5 = 30
            // micrometres, or 0.03 mm.
            aomUnit.State.LaserMm = SpotForCenter(1060);
        }
        if (reported.size() == 2) stop.Invoke();
    });
    auto run = DevicesService::RunSoftFootCheck(&values, &stop);
    Finish(run);
    ASSERT_TRUE(run.Result().IsOk()) << run.Result().AsError()->ToString();
    ASSERT_EQ(reported.size(), 2u) << "no value for the failed reading";
    EXPECT_NEAR(reported[1], 0.03f, 1e-4);
    // Two values were reported, so more than two measure frames show that the refused reading did
    // go out.
    EXPECT_GT(aomUnit.CountFramesWithOpcode(MEASURE_OPCODE), 2);
}

TEST_F(UnitRunsTest, SoftFootPassesOverAValueTheAlgorithmCannotGive) {
    platform::Event<float> values;
    platform::Event<> stop;
    int reported = 0;
    values.Subscribe([&](float) {
        ++reported;
        // Set at the first report, when one value has been recorded, so the second reading is the
        // first to fail.
        algorithm->FailFrom = 2;
    });
    auto run = DevicesService::RunSoftFootCheck(&values, &stop);
    // Waiting for three readings, two of them failed, shows that the run goes on after a failure
    // of the algorithm. The condition reads through algorithm, so the factory must have been
    // called by the time it is first evaluated.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return algorithm->Values.size() >= 3; }, 60000));
    stop.Invoke();
    Finish(run);
    EXPECT_EQ(reported, 1);
    ASSERT_FALSE(run.Result().IsOk());
    // Unlike a refused reading, which leaves the last value as the result, the algorithm's failure
    // is what the run returns when it is stopped after it.
    EXPECT_EQ(run.Result().AsError()->Name, "SoftFootAlgorithm");
}

TEST_F(UnitRunsTest, GyroscopeStartsReadsAndStopsBothUnitsAndAlwaysSucceeds) {
    struct Case {
        const char* Name;
        // Counts callbacks, and the first comes after the start, before any read. A stop at call 4
        // therefore allows three reads, at calls 2, 3 and 4.
        int StopAfterCalls;  // 0: stop during the first pass
        std::optional<UnitFault> Fault;
        int Reads;
    };
    const std::vector<Case> cases = {
        {"a stop during the first pass: start, then stop", 0, std::nullopt, 0},
        {"three reads between start and stop", 4, std::nullopt, 3},
        {"units that refuse everything", 2, UnitFault::ErrorBit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Received frames pile up over the cases, so each case compares with the counts before it.
        // Starts and stops are taken from AOM and reads from AOS, which brings both units into the
        // check.
        const int startsBefore = CountGyro(aomUnit, GYRO_START);
        const int readsBefore = CountGyro(aosUnit, GYRO_READ);
        const int stopsBefore = CountGyro(aomUnit, GYRO_STOP);
        if (c.Fault) {
            aomUnit.SetPersistentFault(c.Fault);
            aosUnit.SetPersistentFault(c.Fault);
        }
        platform::Event<> stop;
        int calls = 0;
        auto run = DevicesService::RunGyroscope(
            [&] {
                ++calls;
                if (calls == c.StopAfterCalls) stop.Invoke();
            },
            &stop);
        // The callback raises its count before comparing, so 0 never matches there; this case is
        // stopped from outside, directly after the run is started.
        if (c.StopAfterCalls == 0) stop.Invoke();
        auto [during, after] = Finish(run);
        aomUnit.SetPersistentFault(std::nullopt);
        aosUnit.SetPersistentFault(std::nullopt);
        ASSERT_TRUE(run.IsCompleted());
        ASSERT_TRUE(run.Result().IsOk());
        // The result is true even when the units refused every command, so a caller can't learn
        // from it whether they answered.
        EXPECT_TRUE(run.Result().Unwrap());
        // Once after the start, after every read, once after the stop.
        EXPECT_EQ(calls, c.Reads + 2);
        // A refused command is sent three times before it is given up, so one start leaves three
        // frames, and one read likewise.
        EXPECT_EQ(CountGyro(aomUnit, GYRO_START) - startsBefore, c.Fault ? 3 : 1);
        EXPECT_EQ(CountGyro(aosUnit, GYRO_READ) - readsBefore, c.Fault ? 3 * c.Reads : c.Reads);
        EXPECT_GE(CountGyro(aomUnit, GYRO_STOP) - stopsBefore, 1);
        if (!c.Fault) {
            EXPECT_FALSE(aomUnit.State.GyroRunning);
            EXPECT_FALSE(aosUnit.State.GyroRunning);
        }
        EXPECT_EQ(during, 0);
        EXPECT_GT(after, 0);
        EXPECT_EQ(stop.Count(), 0u);
    }
}

TEST_F(UnitRunsTest, DistanceQueryComparesTheTwoReadings) {
    struct Case {
        const char* Name;
        int32_t Aom;
        int32_t Aos;
        std::optional<UnitFault> AosFault;
        std::optional<std::pair<double, double>> Distances;
        // Null together with empty Distances means that the unit's own failure is expected, not
        // the accuracy failure.
        const char* Failure;
        size_t LogLines;
    };
    const std::vector<Case> cases = {
        {"7 apart: out of accuracy", 1200, 1207, std::nullopt, std::nullopt, "Distances are out of accuracy range!", 0},
        {"6 apart: accepted", 1200, 1206, std::nullopt, std::pair<double, double>{1200.0, 1206.0}, nullptr, 0},
        {"AOS fails: its failure, logged once", 1200, 1200, UnitFault::ErrorBit, std::nullopt, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        aomUnit.State.Distance = c.Aom;
        aosUnit.State.Distance = c.Aos;
        aosUnit.SetPersistentFault(c.AosFault);
        // Opened anew for each case, so LogLines counts that case alone.
        Libraries::Log::ScopedCapture log;
        auto query = DevicesService::RunGetDistanceCommand(false, false);
        auto result = Await(query);
        aosUnit.SetPersistentFault(std::nullopt);
        std::vector<std::string> lines;
        for (const auto& line : log.Lines()) {
            if (line.Category == DevicesService::LOG_CATEGORY) lines.push_back(line.Text);
        }
        EXPECT_EQ(lines.size(), c.LogLines);
        if (c.Distances) {
            ASSERT_TRUE(result.IsOk()) << result.AsError()->ToString();
            // Both readings come back as they were measured, AOM first, without being averaged.
            EXPECT_EQ(result.Unwrap(), *c.Distances);
            continue;
        }
        ASSERT_FALSE(result.IsOk());
        if (c.Failure) {
            EXPECT_EQ(result.AsError()->Name, "DistanceUnknownError");
            EXPECT_EQ(result.AsError()->Message, c.Failure);
            EXPECT_EQ(result.AsError()->Type, Libraries::FailureType::Warning);
        } else {
            EXPECT_NE(result.AsError()->Name, "DistanceUnknownError");
            ASSERT_EQ(lines.size(), 1u);
            // The returned failure and the logged line must tell of the same error, so the log can
            // be matched with what the caller got.
            EXPECT_NE(lines[0].find(result.AsError()->Message), std::string::npos) << lines[0];
        }
    }
}

TEST_F(UnitRunsTest, DistanceQueriesShareTwoCommandsAndLeaveTheRepeatedCommandsRunning) {
    aomUnit.State.Distance = 1500;
    aosUnit.State.Distance = 1502;
    const int probeBefore = probe->Runs;
    auto written = Await(DevicesService::RunGetDistanceCommand(true, true));
    ASSERT_TRUE(written.IsOk()) << written.AsError()->ToString();
    // The field takes the AOM reading, 1500, and not the AOS reading of 1502 or the mean of 1501.
    EXPECT_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), 1500.0);
    EXPECT_TRUE(DevicesService::GetDistanceCommand()->IsTurningOnLDM()) << "and stays on for later queries";
    // The first argument chooses between two shared commands, so turning the laser on for the one
    // that writes the field leaves the other as it was.
    EXPECT_FALSE(DevicesService::GetDistanceCommandDoNotSetFields()->IsTurningOnLDM());
    clock.Advance(1000);
    EXPECT_GT(probe->Runs, probeBefore) << "the query does not pause the screen's commands";

    aomUnit.State.Distance = 900;
    aosUnit.State.Distance = 900;
    auto notWritten = Await(DevicesService::RunGetDistanceCommand(false, false));
    ASSERT_TRUE(notWritten.IsOk());
    EXPECT_EQ(notWritten.Unwrap(), (std::pair<double, double>{900.0, 900.0}));
    // The second query measured 900, but with false as its first argument it leaves the dimension
    // alone.
    EXPECT_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), 1500.0);

    // A loop that does not run the command: the shared command's previous answer comes back.
    StopLoop();
    auto stale = Await(DevicesService::RunGetDistanceCommand(true, false));
    ASSERT_TRUE(stale.IsOk());
    // The answer is 1500 and 1502, not the later 900, because the two shared commands each keep
    // their own last answer. A successful result is therefore no proof of a new measurement when
    // the loop is stopped.
    EXPECT_EQ(stale.Unwrap(), (std::pair<double, double>{1500.0, 1502.0}));
}

TEST_F(UnitRunsTest, DisplayUpdateSendsTheConfigurationToBothUnits) {
    DeviceLink::LCDConfig config;
    config.ScreenType = DeviceLink::LCDScreenType::Result;
    config.VerticalOffset = 0.12f;
    config.HorizontalAngleTolerance = DeviceLink::LCDTolerance::Bad;
    // The awaited result is not looked at; the payload stored in each unit decides, compared byte
    // for byte with the configuration's own encoding.
    Await(DevicesService::RunSetLCDConfigCommand(config));
    EXPECT_EQ(aomUnit.State.LcdPayload, config.AsBytes());
    EXPECT_EQ(aosUnit.State.LcdPayload, config.AsBytes());
}
