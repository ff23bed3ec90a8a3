// The continuous recording on the real command loop and transport over two emulated units: start,
// state polls, stop, the units' data filter and the download of 604-byte blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/link/device_commands.h"
#include "device/units/facade/measure_continuous_command.h"
#include "device/units/facade/repeatable_command.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using Emulator::EmulatedPoint;
using Emulator::UnitFault;

namespace {

// Checks a recording run from start to returned store. The fixture's Start takes a baseline of the
// frames each unit has received and launches the run. A test then shapes the emulated units' State
// while they record, raises the stop event or lets the run end by itself, and hands the task to
// Finish, which drives the clock and gathers an Outcome. Checks compare that Outcome, the values
// reported through MethodResults and the frames the units received. The stop event, the progress
// list and the emulated units are shared by the cases of one test, so table-driven tests reset
// what they reuse before each Start.
constexpr uint8_t CONTINUOUS_OPCODE = 41;
enum Sub : uint8_t { START = 1, STATE = 2, STOP = 3, BLOCK = 4, FILTER = 5 };

// Counts what reached the unit, not what the host meant to send, so a request repeated on the wire
// counts once per frame. The size check comes first because the opcode and the sub-opcode are read
// by position.
int CountSub(const Emulator::UnitEmulator& unit, uint8_t sub) {
    int n = 0;
    for (const auto& frame : unit.ReceivedFrames()) {
        if (frame.size() >= 5 && frame[1] == CONTINUOUS_OPCODE && frame[3] == sub) ++n;
    }
    return n;
}

// The block indexes asked for, in order.
std::vector<int> AskedBlocks(const Emulator::UnitEmulator& unit) {
    // The index is read from a single byte, which is enough here: the longest recording in these
    // tests has 5000 points at 50 per block, so the highest index is 99. A block asked for twice
    // appears twice, which lets a test see repeated requests.
    std::vector<int> blocks;
    for (const auto& frame : unit.ReceivedFrames()) {
        if (frame.size() >= 6 && frame[1] == CONTINUOUS_OPCODE && frame[3] == BLOCK) blocks.push_back(frame[4]);
    }
    return blocks;
}

// count points turning by 0.5 degrees, laser value k/100 mm at point k.
std::vector<EmulatedPoint> Points(int count, double laserOffset = 0.0) {
    // The offset moves the whole laser series, so the two units can be given data that cannot be
    // mistaken for each other. With offset -1.0, point 30 has the laser value -0.7 and the angle
    // 15 degrees.
    std::vector<EmulatedPoint> points;
    for (int k = 0; k < count; ++k) points.push_back({k * 0.5, laserOffset + k / 100.0, 170, 0});
    return points;
}

// Keeps what the run reports outside its result. The fields are optional so that a test can tell a
// value that was never reported from a reported zero.
struct MethodResults : IContinuousMethodResults {
    void SetArcAngle(double degrees) override { Arc = degrees; }
    void SetFilteredPointsCount(int32_t count) override { Filtered = count; }
    std::optional<double> Arc;
    std::optional<int32_t> Filtered;
};

// The probe is a command on the same loop as the run, and its run count shows whether the loop's
// other commands are held back and later resumed.
class ContinuousRunTest : public UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        settings.SetMirelSpinDataFilter(0);
        probe = StartLoopWithProbe();
        // The command keeps this pointer in static state, beyond the life of one run, so TearDown
        // has to set it back to null before the fixture and its method member are destroyed.
        DevicesService::MeasureContinuousCommand::SetMethodResults(&method);
    }
    void TearDown() override { DevicesService::MeasureContinuousCommand::SetMethodResults(nullptr); }

    struct Outcome {
        // Starts as a failure, so a run that does not complete within its time limit leaves a
        // result that a success check rejects.
        Libraries::AOResult<DevicesService::ContinuousStore> Result = Libraries::MakeFailure("test", "not run");
        std::vector<double> Progress;
        int ProbeRunsDuring = 0;
        int ProbeRunsAfter = 0;
    };

    // The progress callback and the stop event belong to the fixture, so the fixture has to
    // outlive the returned task. Progress is appended and not cleared here; a test that starts
    // several runs clears it itself.
    platform::Task<Libraries::AOResult<DevicesService::ContinuousStore>> Start(
        std::optional<std::pair<uint32_t, uint32_t>> accTime = std::nullopt) {
        _probeAtStart = probe->Runs;
        // The emulators keep their frames across the runs of one test. Remembering the counts per
        // sub-opcode lets Since report this run alone. The index is the sub-opcode itself, so slot
        // 0 is filled but belongs to no named one.
        for (uint8_t sub = 0; sub < 6; ++sub) {
            _baseline[0][sub] = CountSub(aomUnit, sub);
            _baseline[1][sub] = CountSub(aosUnit, sub);
        }
        _blocksBefore = {AskedBlocks(aomUnit).size(), AskedBlocks(aosUnit).size()};
        return DevicesService::RunMeasureContinuous([this](double p) { progress.push_back(p); }, &stop, accTime, false);
    }

    // Runs frames until both units record (the start went through).
    void UntilRecording() {
        ASSERT_TRUE(clock.RunUntilTrue([&] { return aomUnit.State.Recording && aosUnit.State.Recording; }, 20000));
    }

    // Drives the clock until the run ends or maxMs of emulated time has passed, then lets one more
    // second go by to see whether the probe runs again. The two probe counts are taken on either
    // side of the end, so runs after it are not charged to the recording.
    Outcome Finish(const platform::Task<Libraries::AOResult<DevicesService::ContinuousStore>>& run, int64_t maxMs = 300000) {
        Outcome out;
        EXPECT_TRUE(clock.RunUntil(run, maxMs));
        out.ProbeRunsDuring = probe->Runs - _probeAtStart;
        if (run.IsCompleted()) out.Result = run.Result();
        out.Progress = progress;
        const int atEnd = probe->Runs;
        // One case stops the loop to end its run. Without a new start the probe could not run in
        // the following second, and the next run would have no loop.
        if (!loop.IsRunning()) StartLoop();
        clock.Advance(1000);
        out.ProbeRunsAfter = probe->Runs - atEnd;
        return out;
    }

    platform::Event<> stop;
    std::vector<double> progress;
    MethodResults method;
    std::shared_ptr<ProbeCommand> probe;

    // Frames of this sub-opcode since the run started.
    int Since(const Emulator::UnitEmulator& unit, uint8_t sub) const {
        // The unit is recognised by its address, so the argument has to be the fixture's own
        // emulator. Anything that is not aomUnit is measured against the second baseline.
        return CountSub(unit, sub) - _baseline[&unit == &aomUnit ? 0 : 1][sub];
    }
    std::vector<int> BlocksSince(const Emulator::UnitEmulator& unit) const {
        auto all = AskedBlocks(unit);
        const size_t before = &unit == &aomUnit ? _blocksBefore.first : _blocksBefore.second;
        // Skips the block requests that were already there at Start and keeps the order of the
        // rest.
        return std::vector<int>(all.begin() + static_cast<long>(before), all.end());
    }

private:
    int _probeAtStart = 0;
    int _baseline[2][6] = {};
    std::pair<size_t, size_t> _blocksBefore;
};

// The ASSERT leaves this helper on an Ok result before AsError is read. The texts are compared
// exactly as the command writes them, spelling included.
void ExpectTooFewPoints(const Libraries::AOResult<DevicesService::ContinuousStore>& result) {
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.AsError()->Name, "MesureContinuousCommand");
    EXPECT_EQ(result.AsError()->Message, "Received less then 3 points from one of units");
    EXPECT_EQ(result.AsError()->Type, Libraries::FailureType::Warning);
}

// Only the start of the message is compared, because what follows the prefix depends on how the
// run broke off. rfind with position 0 can match only at the beginning, so 0 means the prefix is
// there.
void ExpectIncomplete(const Libraries::AOResult<DevicesService::ContinuousStore>& result) {
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.AsError()->Name, "MesureContinuousCommand");
    EXPECT_EQ(result.AsError()->Message.rfind("Recording incomplete: ", 0), 0u) << result.AsError()->Message;
}

}  // namespace

// The full path with unequal point counts, so that a mix-up of the two units would show in the
// counts, the laser values, the requested blocks and the log lines.
TEST_F(ContinuousRunTest, AStopRequestEndsTheRecordingAndTheBlocksOfBothUnitsFillTheStore) {
    std::vector<std::pair<DevLogLine, std::string>> devLog;
    settings.SetUseDevLog(true);
    DevicesService::MeasureContinuousCommand::SetDevLog(
        [&](DevLogLine line, const std::string& text) { devLog.emplace_back(line, text); });
    // The first number goes to the AOM unit and the second to the AOS unit; different values make
    // a swap visible.
    auto run = Start(std::pair<uint32_t, uint32_t>{3, 5});
    UntilRecording();
    EXPECT_EQ(aomUnit.State.RecordingAccumulationTime, 3u);
    EXPECT_EQ(aosUnit.State.RecordingAccumulationTime, 5u);
    EXPECT_EQ(aomUnit.State.RecordingPointsLimit, 5000);
    EXPECT_EQ(aosUnit.State.RecordingMinStep, 2);
    // The points are put in only after the start went through. 120 points need three blocks of 50
    // and 100 points need two.
    aomUnit.State.RecordedPoints = Points(120);
    aosUnit.State.RecordedPoints = Points(100, -1.0);
    // Recording goes on while nobody asks it to stop: the units are polled once a second.
    clock.Advance(3500);
    EXPECT_FALSE(run.IsCompleted());
    EXPECT_GE(CountSub(aomUnit, STATE), 2);
    EXPECT_EQ(CountSub(aomUnit, STOP), 0);
    stop.Invoke();
    Outcome out = Finish(run);

    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    const auto& store = *out.Result.Unwrap();
    ASSERT_EQ(store.CountM(), 120);
    ASSERT_EQ(store.CountS(), 100);
    // Points 49 and 50 lie on either side of the first block boundary and 119 is the last one, so
    // a lost or doubled point between blocks would shift these values. The store holds the
    // emulated laser value plus 14: point 50 is sent as 0.5 and stored as 14.5.
    for (int k : {0, 49, 50, 119}) EXPECT_NEAR(store.LaserValuesM[k], 14.0 + k / 100.0, 1e-3) << k;
    for (int k : {0, 99}) EXPECT_NEAR(store.LaserValuesS[k], 14.0 - 1.0 + k / 100.0, 1e-3) << k;
    EXPECT_EQ(CountSub(aomUnit, STOP), 1);
    EXPECT_EQ(CountSub(aosUnit, FILTER), 1);
    // Counts (120, 100): last indexes 2 and 1; the unit ahead keeps asking for its last block.
    EXPECT_EQ(AskedBlocks(aomUnit), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(AskedBlocks(aosUnit), (std::vector<int>{0, 1, 1}));
    // The pass that starts the download reports 0, then (1/2 + 1/1) x 0.5 and 1.
    EXPECT_EQ(out.Progress, (std::vector<double>{0.0, 0.75, 1.0}));
    // The larger of the two filtered counts, 120 and 100, is the one reported.
    EXPECT_EQ(method.Filtered, 120);
    ASSERT_TRUE(method.Arc.has_value());
    EXPECT_EQ(out.ProbeRunsDuring, 0) << "the screen's repeated commands stop for the run";
    EXPECT_GT(out.ProbeRunsAfter, 0) << "and go on after it";
    EXPECT_EQ(stop.Count(), 0u) << "the run removes every listener of the stop event";
    // The callback writes into the local devLog by reference, so it is taken out before that
    // vector goes out of scope.
    DevicesService::MeasureContinuousCommand::SetDevLog({});
    ASSERT_EQ(devLog.size(), 4u);
    EXPECT_EQ(devLog[0].first, DevLogLine::AosStatus);
    EXPECT_EQ(devLog[0].second.rfind("MEAS_STS: ", 0), 0u) << devLog[0].second;
    EXPECT_EQ(devLog[1], (std::pair<DevLogLine, std::string>{DevLogLine::AosParameter, "filterd count: 100"}));
    EXPECT_EQ(devLog[2].first, DevLogLine::AomStatus);
    EXPECT_EQ(devLog[3], (std::pair<DevLogLine, std::string>{DevLogLine::AomParameter, "filterd count: 120"}));
}

// Manual mode is entered before Start, so the run gets its points from the simulation while the
// emulated units stay linked and would show any frame sent to them.
TEST_F(ContinuousRunTest, InDemoModeTheSimulatedUnitsRecordAndNothingIsSent) {
    devices.StartManualMode();
    auto run = Start();
    clock.Advance(5000);
    stop.Invoke();
    Outcome out = Finish(run);
    devices.StopManualMode();
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    // Three points per unit is the least a run accepts; below that it ends with the too-few
    // failure.
    EXPECT_GE(out.Result.Unwrap()->MinCount(), 3);
    EXPECT_EQ(Since(aomUnit, START), 0);
    EXPECT_EQ(Since(aosUnit, BLOCK), 0);
}

// 5000 is the limit the units are started with. The second unit is first held at 4999, one short,
// to show that the run waits for both.
TEST_F(ContinuousRunTest, BothUnitsAtTheirPointsLimitEndTheRecordingWithoutAStop) {
    auto run = Start();
    UntilRecording();
    aomUnit.State.RecordedPoints = Points(5000);
    aosUnit.State.RecordedPoints = Points(4999);
    // One unit done and the other not: recording goes on.
    clock.Advance(3500);
    EXPECT_FALSE(run.IsCompleted());
    // The filter request follows the end of recording, so its absence shows that the run has not
    // moved on.
    EXPECT_EQ(CountSub(aomUnit, FILTER), 0);
    aosUnit.State.RecordedPoints = Points(5000);
    Outcome out = Finish(run);
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    EXPECT_EQ(out.Result.Unwrap()->CountM(), 5000);
    EXPECT_EQ(out.Result.Unwrap()->CountS(), 5000);
    EXPECT_EQ(CountSub(aomUnit, STOP), 0);
    EXPECT_EQ(AskedBlocks(aomUnit).size(), 100u);
    // With 5000 points the last index is 99. One entry comes from the filter's pass and 99 from
    // blocks 0 to 98, which makes 100; block 99 ends the download without a report.
    ASSERT_EQ(out.Progress.size(), 100u) << "the filter's pass, then every block's but the last";
    EXPECT_EQ(out.Progress[0], 0.0);
    // After block 0 both units stand at 1/99, and so does their mean. The quotient is formed in
    // single precision and then widened; a double 1.0/99.0 would differ by more than this
    // comparison allows.
    EXPECT_DOUBLE_EQ(out.Progress[1], static_cast<double>(1.0f / 99.0f));
    EXPECT_DOUBLE_EQ(out.Progress.back(), 1.0);
}

// Each case prepares the units while they record, brings the run to an end in its own way and
// checks the result. The loop around them adds what holds in all cases: the probe rests during the
// run and works after it.
TEST_F(ContinuousRunTest, EndingsAndTheirResults) {
    struct Case {
        const char* Name;
        std::function<void(ContinuousRunTest&)> WhileRecording;
        std::function<void(ContinuousRunTest&, const Outcome&)> Check;
    };
    const std::vector<Case> cases = {
        {"a unit with fewer than 3 filtered points: no download and the too-few failure",
         [](ContinuousRunTest& t) {
             // Two points are one below the minimum. The other unit has plenty, so the failure
             // shows that the smaller count decides.
             t.aomUnit.State.RecordedPoints = Points(2);
             t.aosUnit.State.RecordedPoints = Points(400);
             t.stop.Invoke();
         },
         [](ContinuousRunTest& t, const Outcome& out) {
             ExpectTooFewPoints(out.Result);
             EXPECT_EQ(t.Since(t.aomUnit, BLOCK), 0);
             EXPECT_EQ(t.method.Filtered, 400);
         }},
        {"one block each: Stopped after the first block, which reports no progress",
         [](ContinuousRunTest& t) {
             // 50 points fill exactly one block, so the last index is 0 and the first block is
             // also the final one.
             t.aomUnit.State.RecordedPoints = Points(50);
             t.aosUnit.State.RecordedPoints = Points(50);
             t.stop.Invoke();
         },
         [](ContinuousRunTest& t, const Outcome& out) {
             ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
             EXPECT_EQ(out.Result.Unwrap()->MinCount(), 50);
             EXPECT_EQ(out.Progress, (std::vector<double>{0.0})) << "only the download's start is reported";
             EXPECT_EQ(t.BlocksSince(t.aosUnit), (std::vector<int>{0}));
         }},
        {"a stop that one unit does not answer ends with the too-few failure",
         [](ContinuousRunTest& t) {
             t.aomUnit.State.RecordedPoints = Points(100);
             t.aosUnit.State.RecordedPoints = Points(100);
             // The fault is persistent, so the wire protocol's repeated attempts at the stop are
             // refused too.
             t.aosUnit.SetPersistentFault(UnitFault::ErrorBit);
             t.stop.Invoke();
         },
         [](ContinuousRunTest& t, const Outcome& out) {
             // Taken off first, because the emulator is shared and the next case has to start its
             // recording on a unit that answers.
             t.aosUnit.SetPersistentFault(std::nullopt);
             ExpectTooFewPoints(out.Result);
             // The healthy unit gets no filter request either: the run gives up as a whole when
             // one unit has not confirmed the stop.
             EXPECT_EQ(t.Since(t.aomUnit, FILTER), 0);
         }},
        {"an empty hand-back (the loop stopped) ends the run as an incomplete recording, not a result; the units "
         "go on recording",
         [](ContinuousRunTest& t) { platform::Forget(t.loop.Stop()); },
         [](ContinuousRunTest& t, const Outcome& out) {
             ExpectIncomplete(out.Result);
             EXPECT_EQ(t.Since(t.aomUnit, STOP), 0);
             EXPECT_FALSE(t.method.Arc.has_value() && *t.method.Arc != 0.0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        progress.clear();
        // Replaces the contents and not the object, so the pointer registered in SetUp stays
        // valid.
        method = MethodResults{};
        // A flag left on by an earlier case, such as the one with the refused stop, would let
        // UntilRecording return before the new start went through.
        for (auto* unit : {&aomUnit, &aosUnit}) unit->State.Recording = false;
        auto run = Start();
        UntilRecording();
        c.WhileRecording(*this);
        Outcome out = Finish(run);
        c.Check(*this, out);
        EXPECT_EQ(out.ProbeRunsDuring, 0);
        EXPECT_GT(out.ProbeRunsAfter, 0);
    }
}

// The units hold six blocks each. The second stop comes when at least two have been asked for, and
// the run still has to deliver all 300 points and send one stop to the unit.
TEST_F(ContinuousRunTest, AStopRequestDuringTheDownloadIsIgnored) {
    auto run = Start();
    UntilRecording();
    aomUnit.State.RecordedPoints = Points(300);
    aosUnit.State.RecordedPoints = Points(300);
    stop.Invoke();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return CountSub(aomUnit, BLOCK) >= 2; }, 60000));
    stop.Invoke();
    Outcome out = Finish(run);
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    EXPECT_EQ(out.Result.Unwrap()->CountM(), 300);
    EXPECT_EQ(CountSub(aomUnit, STOP), 1);
}

// The fault is put on one unit after its first block request, so start, stop and filter have
// already worked and only the download fails. The kinds of failure differ in how the host notices
// them but have to end the same way.
TEST_F(ContinuousRunTest, ADownloadThatAUnitKeepsFailingGivesUpAndAStopEndsItAtOnce) {
    struct Case {
        const char* Name;
        UnitFault Fault;
        bool StopDuringTheFailures;
    };
    const Case cases[] = {
        {"no reply to any block", UnitFault::NoReply, false},
        {"the error bit on every block", UnitFault::ErrorBit, false},
        {"a wrong checksum on every block", UnitFault::WrongChecksum, false},
        {"no reply, and the user stops", UnitFault::NoReply, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (auto* unit : {&aomUnit, &aosUnit}) unit->State.Recording = false;
        auto run = Start();
        UntilRecording();
        aomUnit.State.RecordedPoints = Points(300);
        aosUnit.State.RecordedPoints = Points(300);
        stop.Invoke();
        ASSERT_TRUE(clock.RunUntilTrue([&] { return !BlocksSince(aosUnit).empty(); }, 60000));
        aosUnit.SetPersistentFault(c.Fault);
        // Requests up to here were sent before the fault took effect, so they do not count against
        // the limit checked below.
        const int asked = static_cast<int>(BlocksSince(aosUnit).size());
        if (c.StopDuringTheFailures) {
            // Waits for one more request than before the fault, so the stop falls among the
            // failures and not ahead of them.
            ASSERT_TRUE(clock.RunUntilTrue([&] { return static_cast<int>(BlocksSince(aosUnit).size()) > asked; }, 60000));
            stop.Invoke();
        }
        // Twice the usual limit, since requests without a reply take up emulated time before they
        // are given up.
        Outcome out = Finish(run, 600000);
        aosUnit.SetPersistentFault(std::nullopt);
        ASSERT_TRUE(run.IsCompleted());
        ExpectIncomplete(out.Result);
        // Each request is sent up to DEFAULT_ATTEMPTS times by the wire protocol.
        const int framesAfter = static_cast<int>(BlocksSince(aosUnit).size()) - asked;
        // The bound is in frames, while the command counts failed requests. One request can cost
        // DEFAULT_ATTEMPTS frames, hence the product.
        const int framesAllowed = DevicesService::MeasureContinuousCommand::MAX_FAILED_DATA_REQUESTS *
                                  DeviceLink::DeviceCommands::DEFAULT_ATTEMPTS;
        EXPECT_LE(framesAfter, framesAllowed);
        if (c.StopDuringTheFailures) {
            // Strictly fewer frames than the limit shows that the stop ended the download before
            // the failures ran out.
            EXPECT_LT(framesAfter, framesAllowed);
        }
        // The screen's own commands run again.
        EXPECT_GT(out.ProbeRunsAfter, 0);
    }
}

// The angles are fed one poll at a time, since the arc is built from the readings of successive
// polls.
TEST_F(ContinuousRunTest, TheArcAddsUpPairsOfPollsInTheDirectionOfTheFirstMovement) {
    struct Case {
        double Start;
        std::vector<double> Polls;
        double Arc;
    };
    // From 10 up to 130 degrees gives 120. From 100 down to 40 gives 60; taken in the wrong
    // direction the same movement would count as 300.
    const std::vector<Case> cases = {{10, {40, 70, 100, 130}, 120}, {100, {80, 40}, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        method = MethodResults{};
        // Sets the angle in the unit model, from which the first movement is measured. Without it
        // the first case could not reach 120, as 40 to 130 is only 90.
        AOM().SetAngle(static_cast<float>(c.Start));
        auto run = Start();
        UntilRecording();
        for (double angle : c.Polls) {
            // Taken before the new angle is set, so the wait below ends with a poll that can
            // already see it.
            const int polls = CountSub(aomUnit, STATE);
            aomUnit.State.RecordedPoints = {EmulatedPoint{angle, 0.0, 170, 0}};
            aosUnit.State.RecordedPoints = Points(10);
            ASSERT_TRUE(clock.RunUntilTrue([&] { return CountSub(aomUnit, STATE) > polls; }, 5000));
        }
        // A single point would end in the too-few failure, so the recording gets ten before the
        // stop.
        aomUnit.State.RecordedPoints = Points(10);
        stop.Invoke();
        Outcome out = Finish(run);
        ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
        ASSERT_TRUE(method.Arc.has_value());
        // Each pair's arc is truncated to whole degrees from readings good to a few hundredths.
        EXPECT_NEAR(*method.Arc, c.Arc, 2.0);
    }
}

// With the polls switched off the host cannot learn that the units reached their limit, so 5000
// points on both do not end the run.
TEST_F(ContinuousRunTest, SkippingTheStatePollsLeavesOnlyTheStopRequestToEndTheRecording) {
    settings.SetSkipMirelSpinState(true);
    auto run = Start();
    UntilRecording();
    aomUnit.State.RecordedPoints = Points(5000);
    aosUnit.State.RecordedPoints = Points(5000);
    clock.Advance(5000);
    EXPECT_FALSE(run.IsCompleted());
    EXPECT_EQ(CountSub(aomUnit, STATE), 0);
    // Fewer points keep the download short: 60 points are two blocks, where 5000 would be a
    // hundred.
    aomUnit.State.RecordedPoints = Points(60);
    aosUnit.State.RecordedPoints = Points(60);
    stop.Invoke();
    Outcome out = Finish(run);
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    EXPECT_EQ(out.Result.Unwrap()->MinCount(), 60);
    // An empty optional is not equal to 0.0, so this also checks that the arc was reported at all.
    EXPECT_EQ(method.Arc, 0.0);
}

// The AOS unit refuses while the AOM unit accepts, and no polling may begin until both have
// started.
TEST_F(ContinuousRunTest, AStartThatAUnitRefusesIsSentAgainByTheNextPass) {
    aosUnit.SetPersistentFault(UnitFault::ErrorBit);
    auto run = Start();
    // The AOM unit answers normally, so a second start on it is a new pass of the command and not
    // a repeated attempt on the wire.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Since(aomUnit, START) >= 2; }, 60000));
    EXPECT_EQ(Since(aomUnit, STATE), 0) << "no polls before both units record";
    aosUnit.SetPersistentFault(std::nullopt);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Since(aomUnit, STATE) >= 1; }, 60000));
    aomUnit.State.RecordedPoints = Points(10);
    aosUnit.State.RecordedPoints = Points(10);
    stop.Invoke();
    Outcome out = Finish(run);
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    EXPECT_EQ(out.Result.Unwrap()->MinCount(), 10);
}

// The refusal by firmware does not end the run by itself: the command goes on trying until the
// stop request, and with nothing recorded the outcome is the too-few failure.
TEST_F(ContinuousRunTest, AnOldUnitIsNeverStartedAndAStopRequestEndsTheRunWithTheTooFewFailure) {
    AOS().SetFirmwareMajor(4);
    auto run = Start();
    clock.Advance(5000);
    EXPECT_FALSE(run.IsCompleted()) << "the start is asked again pass after pass";
    EXPECT_EQ(Since(aosUnit, START), 0) << "the facade refuses the old unit before anything is sent";
    EXPECT_EQ(Since(aomUnit, STATE), 0);
    stop.Invoke();
    Outcome out = Finish(run);
    ExpectTooFewPoints(out.Result);
    EXPECT_EQ(out.ProbeRunsDuring, 0);
    EXPECT_GT(out.ProbeRunsAfter, 0);
}

// Works on a bare command without loop or units, so it shows the state rules alone. A command that
// has not run yet gives an Ok result with state None, while asking it for intermediate data is a
// failure.
TEST(MeasureContinuousCommand, ResultsBeforeAnyExecutionAndTheStopRule) {
    DevicesService::MeasureContinuousCommand command(0.0, false);
    auto result = command.GetCommandResult();
    ASSERT_TRUE(result.IsOk());
    EXPECT_EQ(result.Unwrap().first, MeasureContinuousState::None);
    EXPECT_EQ(command.GetIntermediateData().AsError()->Message, "Command didn't receive data");
    command.SetAccumulationTime({0, 7});
    EXPECT_EQ(command.AccumulationTime(), (std::pair<uint32_t, uint32_t>{0, 7})) << "zero stays zero";
    command.Stop();
    EXPECT_EQ(command.State(), MeasureContinuousState::NeedToStop);
    // Clear takes back both the stop request and the accumulation times, so a reused command
    // starts with neither.
    command.Clear();
    EXPECT_EQ(command.State(), MeasureContinuousState::None);
    EXPECT_EQ(command.AccumulationTime(), (std::pair<uint32_t, uint32_t>{0, 0}));
}
