// The filtered measurement step on the real command loop and transport over two emulated units.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alignment/math/fast_filter.h"
#include "device/link/bluetooth_error.h"
#include "device/units/facade/measure_with_custom_filter_command.h"
#include "device/units/facade/repeatable_command.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using Emulator::UnitFault;
using Libraries::FailurePtr;

namespace {

// Compared with the second byte of a received frame, both here and through
// `CountFramesWithOpcode`.
constexpr uint8_t MEASURE_OPCODE = 36;

// A repeated command of the current screen: counts how often the loop runs it.
DevicesService::FilterPair FastFilters() {
    // Two separate filter objects, so that the readings of one unit don't count towards the
    // convergence of the other.
    return {std::make_shared<ArvixOpticAlgorithms::FastFilter>(2), std::make_shared<ArvixOpticAlgorithms::FastFilter>(2)};
}

// The accumulation times the unit was asked to measure with, in order.
std::vector<uint16_t> MeasureTimes(const Emulator::UnitEmulator& unit) {
    std::vector<uint16_t> times;
    for (const auto& frame : unit.ReceivedFrames()) {
        // The size check comes first because the indexes below it would run past the end of a
        // short frame. The time is stored low byte first: bytes 244 and 1 give 244 + 256 = 500.
        // Shifting binds tighter than `|`, so the expression needs no inner parentheses.
        if (frame.size() >= 6 && frame[1] == MEASURE_OPCODE) times.push_back(static_cast<uint16_t>(frame[3] | frame[4] << 8));
    }
    return times;
}

// Converges in the n-th reading and passes every reading through.
class ConvergeAfter : public ArvixOpticAlgorithms::ICustomFilter {
public:
    explicit ConvergeAfter(int n) : _n(n) {}
    std::pair<double, Libraries::AOOption<UnitMeasurement>> AddNewPoint(const UnitMeasurement& point) override {
        // The count goes up before the comparison, so n = 1 converges on the very first reading
        // and n = 3 yields 0, 0, 1.
        ++Count;
        return {Count >= _n ? 1.0 : 0.0, point};
    }
    // `Clears` survives the reset, which lets a test prove how many times a run cleared its
    // filter.
    void Clear() override {
        Count = 0;
        ++Clears;
    }
    int Count = 0;
    int Clears = 0;

private:
    int _n;
};

// Links both emulated units and starts the loop with a repeated probe command, so that each test
// can see whether a run holds the repeated commands back and lets them go on afterwards.
class FilteredRunTest : public UnitsFixture {
public:
    void SetUp() override {
        LinkBoth();
        // The two positions differ in size and sign, so a result that mixed up the units would
        // fail the checks.
        aomUnit.State.LaserMm = 1.5;
        aosUnit.State.LaserMm = -0.75;
        aomUnit.State.AngleDeg = 90;
        aosUnit.State.AngleDeg = 90;
        probe = StartLoopWithProbe();
    }

    struct Outcome {
        // Starts as a failure, so a run that doesn't complete within its time can't pass for a
        // successful one.
        DevicesService::FilteredMeasurementResult Result = Libraries::MakeFailure("test", "not run");
        std::vector<double> Progress;
        // Filled together with `Progress`: the same index in both means the same pass.
        std::vector<int64_t> PassAtMs;
        int64_t StartMs = 0;
        int64_t EndMs = 0;
        int ProbeRunsDuring = 0;
        int ProbeRunsAfter = 0;
    };

    // Runs one step; onPass runs at each pass, after the progress is recorded.
    Outcome Run(bool recalculateAccTime = false, std::function<void(int pass)> onPass = {}, int64_t maxMs = 60000) {
        Outcome out;
        out.StartMs = clock.NowMs();
        int probeAtStart = probe->Runs;
        auto run = DevicesService::RunMeasureWithFilter(
            [&](double convergence) {
                out.Progress.push_back(convergence);
                out.PassAtMs.push_back(clock.NowMs());
                // The size is taken after the push, so pass numbers start at 1. What the callback
                // changes here is met by the next pass at the earliest, since this pass has
                // already measured.
                if (onPass) onPass(static_cast<int>(out.Progress.size()));
            },
            nullptr, filters, recalculateAccTime);
        // Drives the test clock until the run completes or `maxMs` has gone by. The default of 60
        // s leaves ample room for the 15 s limit of the run itself.
        EXPECT_TRUE(clock.RunUntil(run, maxMs));
        out.EndMs = clock.NowMs();
        // Taken before the clock advances again below, otherwise probe runs after the end would
        // count as runs during the step.
        out.ProbeRunsDuring = probe->Runs - probeAtStart;
        if (run.IsCompleted()) out.Result = run.Result();
        int probeAtEnd = probe->Runs;
        // Some tests stop the loop before or during the run. It must run again here, or the probe
        // would have no chance to show that the repeated commands go on.
        if (!loop.IsRunning()) StartLoop();
        clock.Advance(1000);
        out.ProbeRunsAfter = probe->Runs - probeAtEnd;
        return out;
    }

    // A test may replace the pair before calling `Run`. Reusing it over several runs works because
    // the run clears the filters before its first reading.
    DevicesService::FilterPair filters = FastFilters();
    std::shared_ptr<ProbeCommand> probe;
};

}  // namespace

TEST_F(FilteredRunTest, BothUnitsConvergeAndTheRunEndsInThePassThatReachesOne) {
    Outcome out = Run();
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    ASSERT_FALSE(out.Progress.empty());
    EXPECT_DOUBLE_EQ(out.Progress.back(), 1.0);
    // Writing `i + 1 < size` rather than subtracting from the unsigned size keeps the bound from
    // wrapping round at zero.
    for (size_t i = 0; i + 1 < out.Progress.size(); ++i) EXPECT_LT(out.Progress[i], 1.0) << "pass " << i;
    // The fast filter needs six readings of each unit to converge.
    EXPECT_EQ(out.Progress.size(), 6u);
    // One measurement frame for each unit in each pass: without recalculation no extra readings
    // are sent.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(MEASURE_OPCODE), 6);
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(MEASURE_OPCODE), 6);

    const auto& [aomReading, aosReading, times, statuses] = out.Result.Unwrap();
    // The filters see the detector position from its end (Center in mm).
    EXPECT_NEAR(aomReading.LaserValue, 1.5 + 14.0, 1e-9);
    // The result holds -0.75 + 14 = 13.25, while the device object below still reports the
    // position from the centre, -0.75.
    EXPECT_NEAR(aosReading.LaserValue, -0.75 + 14.0, 1e-9);
    EXPECT_NEAR(AOM().LaserValue(), 1.5, 1e-9);
    EXPECT_NEAR(AOS().LaserValue(), -0.75, 1e-9);
    EXPECT_NEAR(AOM().Angle(), 90.0, 0.2);
    // No accumulation time was set in this test, so both units measure with 1. The third member is
    // false because no recalculation was asked for.
    EXPECT_EQ(std::get<0>(times), 1u);
    EXPECT_EQ(std::get<1>(times), 1u);
    EXPECT_FALSE(std::get<2>(times));
    EXPECT_TRUE(statuses.first.IsDone);
    EXPECT_TRUE(statuses.second.IsMarkerNormal);

    EXPECT_EQ(out.ProbeRunsDuring, 0) << "the screen's repeated commands stop for the run";
    EXPECT_GT(out.ProbeRunsAfter, 0) << "and go on after it";
    // Each pass waits at least the loop's 300 ms hand-back.
    for (size_t i = 1; i < out.PassAtMs.size(); ++i) EXPECT_GE(out.PassAtMs[i] - out.PassAtMs[i - 1], 300);
}

// The cases share one fixture and run in order, so whatever a case leaves behind, such as a fault
// or a lost link, has to be undone before the next one.
TEST_F(FilteredRunTest, EndingsResumeTheRepeatedCommandsWhateverEndedTheRun) {
    struct Case {
        // `Arrange` runs before the step, `OnPass` at each pass and `Check` on the outcome. The
        // first two may be empty and are then skipped.
        const char* Name;
        std::function<void(FilteredRunTest&)> Arrange;
        std::function<void(FilteredRunTest&, int pass)> OnPass;
        std::function<void(FilteredRunTest&, const Outcome&)> Check;
    };
    const std::vector<Case> cases = {
        {"convergence", {}, {},
         [](FilteredRunTest&, const Outcome& out) {
             EXPECT_TRUE(out.Result.IsOk());
             EXPECT_DOUBLE_EQ(out.Progress.back(), 1.0);
         }},
        // The spot jumps between passes by far more than the filter's threshold.
        {"readings that never settle end at the time limit", {},
         [](FilteredRunTest& t, int pass) { t.aomUnit.State.LaserMm = pass % 2 == 0 ? 1.0 : 2.0; },
         [](FilteredRunTest&, const Outcome& out) {
             ASSERT_TRUE(out.Result.IsOk());
             EXPECT_LT(out.Progress.back(), 1.0);
             // The last two passes pin the limit from both sides: the one before last fell short
             // of 15 s, and the last reached it.
             EXPECT_LT(out.PassAtMs[out.PassAtMs.size() - 2] - out.StartMs, 15000) << "a pass before 15 s goes on";
             EXPECT_GE(out.PassAtMs.back() - out.StartMs, 15000) << "the first pass from 15 s on ends it";
         }},
        {"a unit that fails every pass ends at the time limit with its failure",
         [](FilteredRunTest& t) { t.aosUnit.SetPersistentFault(UnitFault::ErrorBit); },
         {},
         [](FilteredRunTest& t, const Outcome& out) {
             ASSERT_FALSE(out.Result.IsOk());
             // A refusal by the unit isn't a connection error, so the run keeps trying until the
             // time limit instead of ending at once.
             EXPECT_FALSE(DeviceLink::IsConnectionError(out.Result.AsError()));
             EXPECT_GE(out.PassAtMs.back() - out.StartMs, 15000);
             for (double c : out.Progress) EXPECT_EQ(c, 0.0) << "a pass whose execution failed reports 0";
             t.aosUnit.SetPersistentFault(std::nullopt);
         }},
        {"a lost link ends the run at once",
         {},
         [](FilteredRunTest& t, int pass) {
             // The link drops after pass 2 has measured, so pass 3 is the first to fail. It still
             // reports its progress, hence three entries.
             if (pass == 2) t.central->DropLink(AOS_ADDRESS);
         },
         [](FilteredRunTest&, const Outcome& out) {
             ASSERT_FALSE(out.Result.IsOk());
             EXPECT_TRUE(DeviceLink::IsConnectionError(out.Result.AsError()));
             EXPECT_EQ(out.Progress.size(), 3u);
         }},
        {"an empty hand-back (the loop stopped) ends the run with the last result",
         {},
         [](FilteredRunTest& t, int pass) {
             // Pass 2 is already recorded when the loop stops. The next hand-back is empty and
             // makes no progress call, so the count stays at two and the earlier result stands.
             if (pass == 2) platform::Forget(t.loop.Stop());
         },
         [](FilteredRunTest&, const Outcome& out) {
             EXPECT_EQ(out.Progress.size(), 2u);
             EXPECT_TRUE(out.Result.IsOk()) << "the result of the last execution";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh pair of links for each ending.
        if (bluetooth.AomState() != DeviceLink::BleDeviceState::Subscribed ||
            bluetooth.AosState() != DeviceLink::BleDeviceState::Subscribed) {
            for (auto [type, address] : {std::pair{AoDeviceType::Aom, AOM_ADDRESS}, std::pair{AoDeviceType::Aos, AOS_ADDRESS}}) {
                // Each unit is connected before its service is subscribed to. Both go through this
                // even if just one link was lost.
                ASSERT_TRUE(Await(connection.Connect(address, type)).IsOk());
                ASSERT_TRUE(Await(connection.SubscribeToCurrentService(type, address)));
            }
        }
        if (c.Arrange) c.Arrange(*this);
        // An empty `OnPass` must be handed on as an empty function. Wrapped in the lambda it would
        // look callable, pass the check in `Run` and throw `std::bad_function_call` when called.
        Outcome out = Run(false, c.OnPass ? std::function<void(int)>([&](int pass) { c.OnPass(*this, pass); })
                                          : std::function<void(int)>());
        c.Check(*this, out);
        EXPECT_EQ(out.ProbeRunsDuring, 0);
        EXPECT_GT(out.ProbeRunsAfter, 0);
    }
}

TEST_F(FilteredRunTest, StoredAccumulationTimesAreUsedWithoutRecalculationAZeroMemberMeaningOne) {
    // 0.34 times 500 is 170, the same product as 17.0 times 10 in the recalculation test.
    aosUnit.State.LevelPerAccumulationTime = 0.34;
    setup.SetAccumulationTime({0, 500});
    auto aomFilter = std::make_shared<ConvergeAfter>(3);
    auto aosFilter = std::make_shared<ConvergeAfter>(3);
    // Without the clearing, the first reading would raise the count to 6, which is past 3, and the
    // run would end after one pass instead of three.
    aomFilter->Count = 5;  // cleared by the run before the first reading
    filters = {aomFilter, aosFilter};
    Outcome out = Run(false);
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    EXPECT_EQ(aomFilter->Clears, 1);
    EXPECT_EQ(out.Progress, (std::vector<double>{0.0, 0.0, 1.0}));
    EXPECT_EQ(MeasureTimes(aomUnit), (std::vector<uint16_t>{1, 1, 1}));
    EXPECT_EQ(MeasureTimes(aosUnit), (std::vector<uint16_t>{500, 500, 500}));
    const auto& times = std::get<2>(out.Result.Unwrap());
    EXPECT_EQ(std::get<0>(times), 1u);
    EXPECT_EQ(std::get<1>(times), 500u);
    EXPECT_FALSE(std::get<2>(times));
}

TEST_F(FilteredRunTest, RecalculationFindsTheTimesInTheFirstPassAndKeepsThemForTheRest) {
    // At time 1 the AOM unit's signal is too weak for the strict window; the time computed from
    // it, 10, reaches it.
    aomUnit.State.LevelPerAccumulationTime = 17.0;
    for (int passes : {1, 4}) {
        SCOPED_TRACE(passes);
        // Set again for each round, because each round works out its time from a new first
        // reading.
        aomUnit.State.QueuedLevels = {85};
        filters = {std::make_shared<ConvergeAfter>(passes), std::make_shared<ConvergeAfter>(passes)};
        // The emulator keeps the frames of both rounds, so the earlier ones are counted here and
        // cut off below.
        const size_t framesBefore = MeasureTimes(aomUnit).size();
        Outcome out = Run(true);
        ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
        ASSERT_EQ(out.Progress.size(), static_cast<size_t>(passes));
        const auto& times = std::get<2>(out.Result.Unwrap());
        EXPECT_EQ(std::get<0>(times), 10u);
        EXPECT_EQ(std::get<1>(times), 1u);
        // Only the first execution recalculates.
        EXPECT_EQ(std::get<2>(times), passes == 1);
        auto sent = MeasureTimes(aomUnit);
        std::vector<uint16_t> thisRun(sent.begin() + static_cast<long>(framesBefore), sent.end());
        // The first pass sends two frames, the trial at 1 and the measurement at 10, and each
        // later pass sends one. Four passes therefore give 1, 10, 10, 10, 10.
        std::vector<uint16_t> expected{1, 10};
        for (int i = 1; i < passes; ++i) expected.push_back(10);
        EXPECT_EQ(thisRun, expected);
    }
}

TEST_F(FilteredRunTest, TheTimeLimitCountsWholeSecondsSo14Point9GoesOnAnd15Stops) {
    // The run's clock is the one reading that the test moves by hand, pass by pass.
    int64_t now = 0;
    DevicesService::SetClock([&now] { return now; });
    // A thousand readings are far more than the run makes, so convergence can't end it before the
    // time limit does.
    filters = {std::make_shared<ConvergeAfter>(1000), std::make_shared<ConvergeAfter>(1000)};
    const std::vector<int64_t> elapsedAtPass = {1000, 14000, 14900, 14999, 15000, 75000};
    Outcome out = Run(false, [&](int pass) {
        // Pass numbers start at 1, so passes 1 to 4 set 14000, 14900, 14999 and 15000. In whole
        // seconds 14999 is still 14, so pass 3 goes on and pass 4 ends the run. The fallback of
        // 90000 covers further passes without reading past the end of the list.
        now = pass < static_cast<int>(elapsedAtPass.size()) ? elapsedAtPass[pass] : 90000;
    });
    // The clock is read at each pass after the callback: the pass that sees 15000 ends the run.
    EXPECT_EQ(out.Progress.size(), 4u);
    EXPECT_TRUE(out.Result.IsOk());
}

TEST_F(FilteredRunTest, AnAomLinkLostWhileTheAosUnitAlsoFailsStillEndsTheRunAtOnce) {
    // The AOS unit refuses every command. Had both sides of the join taken the AOS failure, the
    // lost AOM link would hide behind it and the run would go on to the time limit.
    Outcome out = Run(false, [&](int pass) {
        // Both troubles are set in the same callback, so pass 3 meets them together.
        if (pass == 2) {
            aosUnit.SetPersistentFault(UnitFault::ErrorBit);
            central->DropLink(AOM_ADDRESS);
        }
    });
    ASSERT_FALSE(out.Result.IsOk());
    EXPECT_TRUE(DeviceLink::IsConnectionError(out.Result.AsError())) << out.Result.AsError()->ToString();
    EXPECT_EQ(out.Progress.size(), 3u);
    // Well under the 15 s limit, which shows that the lost link ended the run and not the time.
    EXPECT_LT(out.EndMs - out.StartMs, 10000);
}

TEST_F(FilteredRunTest, AnAosLinkLostWhileTheAomUnitAlsoFailsStillEndsTheRunAtOnce) {
    // Now that each side keeps its own failure, the AOM unit's refusal must not hide the lost AOS
    // link behind it either.
    Outcome out = Run(false, [&](int pass) {
        if (pass == 2) {
            // The mirror of the test above, with the roles of the units swapped: both tests are
            // needed to show that neither side's failure takes precedence by its position.
            aomUnit.SetPersistentFault(UnitFault::ErrorBit);
            central->DropLink(AOS_ADDRESS);
        }
    });
    aomUnit.SetPersistentFault(std::nullopt);
    ASSERT_FALSE(out.Result.IsOk());
    EXPECT_TRUE(DeviceLink::IsConnectionError(out.Result.AsError())) << out.Result.AsError()->ToString();
    EXPECT_EQ(out.Progress.size(), 3u);
    EXPECT_LT(out.EndMs - out.StartMs, 10000);
}

TEST_F(FilteredRunTest, WithoutARunningLoopTheFirstHandBackIsEmptyAndTheRunEndsWithEmptyError) {
    StopLoop();
    Outcome out = Run(false);
    // An empty hand-back ends the run before the progress callback, and as the command hasn't been
    // executed there is no earlier result to return, just its initial failure.
    EXPECT_TRUE(out.Progress.empty());
    ASSERT_FALSE(out.Result.IsOk());
    EXPECT_EQ(out.Result.AsError()->Name, "MeasureCommandForFiltering");
    EXPECT_EQ(out.Result.AsError()->Message, "Empty error");
    EXPECT_EQ(out.Result.AsError()->Type, Libraries::FailureType::Warning);
    // `EndMs` is taken before `Run` starts the loop again, so this measures the step alone.
    EXPECT_LT(out.EndMs - out.StartMs, 1000);
    EXPECT_GT(out.ProbeRunsAfter, 0) << "the repeated commands go on once a loop runs";
    // The run leaves the queue as it is: its command, still queued, runs once the loop runs again.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(MEASURE_OPCODE), 1);
}

TEST_F(FilteredRunTest, TheSameStepInDemoModeRunsOnTheSimulatedUnitsAndSendsNothing) {
    mocks.SetRotations(30);
    devices.StartManualMode();
    Outcome out = Run(false);
    // Manual mode is left before the assertions, because a failed `ASSERT` returns from the test
    // and would skip this call.
    devices.StopManualMode();
    ASSERT_TRUE(out.Result.IsOk()) << out.Result.AsError()->ToString();
    EXPECT_DOUBLE_EQ(out.Progress.back(), 1.0);
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(MEASURE_OPCODE), 0);
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(MEASURE_OPCODE), 0);
    const auto& [aomReading, aosReading, times, statuses] = out.Result.Unwrap();
    // 1.25 comes from the simulated unit. The emulated one stands at 1.5, so a reading taken from
    // it would fail here.
    EXPECT_NEAR(aomReading.LaserValue, 1.25 + 14.0, 1e-9);
    EXPECT_NEAR(AOM().LaserValue(), 1.25, 1e-9);
    EXPECT_NEAR(AOM().Angle(), 30.0, 0.2);
    EXPECT_NEAR(AOS().Angle(), 30.0, 0.2);
    EXPECT_EQ(statuses.first, DeviceLink::CommandStatus::MockStatus());
    EXPECT_EQ(out.ProbeRunsDuring, 0);
}

TEST_F(FilteredRunTest, TheSingleUnitFormMeasuresOneUnitWithItsOwnTimeAndFilter) {
    // Passing a device selects the single-unit form; a null pointer, as used further down, selects
    // the form for both units.
    auto command = std::make_shared<DevicesService::MeasureWithCustomFilterCommand>(&AOS(), true);
    auto aomFilter = std::make_shared<ConvergeAfter>(1);
    auto aosFilter = std::make_shared<ConvergeAfter>(2);
    command->filtrationAlgorithms = {aomFilter, aosFilter};
    // The 7 belongs to the AOM unit and must not reach the AOS unit, whose own member is 0.
    command->SetAccumulationTime({7, 0});
    auto handedBack = Await(loop.AddOneTimeCallCommand(command));
    DeviceLink::CommandsExecutionLoop::CommandPtr executed;
    // `TryPick` fails on an empty hand-back, so this also proves that the loop really ran the
    // command.
    ASSERT_TRUE(handedBack.TryPick(executed));
    EXPECT_EQ(executed.get(), command.get());
    auto single = command->GetCommandResultSingle();
    ASSERT_TRUE(single.IsOk()) << single.AsError()->ToString();
    EXPECT_EQ(std::get<1>(single.Unwrap()), 1u) << "the second member, zero replaced by one";
    EXPECT_NEAR(std::get<0>(single.Unwrap()).LaserValue, -0.75 + 14.0, 1e-9);
    EXPECT_EQ(aosFilter->Count, 1);
    EXPECT_EQ(aomFilter->Count, 0);
    // The AOS filter needs two readings and has had one, giving 0. The AOM filter would have given
    // 1 on its first reading, so the value also shows which filter was used.
    EXPECT_EQ(command->ConvergenceCoefficient, 0.0);
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(MEASURE_OPCODE), 0);
    EXPECT_EQ(MeasureTimes(aosUnit), (std::vector<uint16_t>{1}));

    // Each form answers the other form's getter with a failure, even after a successful execution.
    auto wrong = command->GetCommandResult();
    ASSERT_FALSE(wrong.IsOk());
    EXPECT_EQ(wrong.AsError()->Name, "TryingGetWrongResult");
    EXPECT_EQ(wrong.AsError()->Message, "For single unit use `GetCommandResultSingle`");
    EXPECT_EQ(wrong.AsError()->Type, Libraries::FailureType::Error);
    DevicesService::MeasureWithCustomFilterCommand both(nullptr, true);
    EXPECT_EQ(both.GetCommandResultSingle().AsError()->Message, "For multiple unit use `GetCommandResult`");
    EXPECT_EQ(both.GetCommandResult().AsError()->Message, "Empty error") << "before its first execution";
}

TEST(MeasureWithCustomFilterCommand, ZeroAccumulationTimesBecomeOne) {
    const std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>>> cases = {
        {{0, 0}, {1, 1}}, {{0, 500}, {1, 500}}, {{500, 0}, {500, 1}}, {{3, 5}, {3, 5}}};
    // The mixed pairs show that each member is replaced on its own, without touching the other.
    for (const auto& [given, stored] : cases) {
        DevicesService::MeasureWithCustomFilterCommand command(nullptr, true);
        EXPECT_FALSE(command.AccumulationTime().has_value());
        command.SetAccumulationTime(given);
        // Comparing the optional with a pair is true just when it holds a value equal to that
        // pair, so no separate check for a value is needed.
        EXPECT_EQ(command.AccumulationTime(), stored);
    }
}
