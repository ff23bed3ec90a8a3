#include "device/link/transport/commands_execution_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/link/transport/i_command_with_result.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/core/log.h"

using namespace DeviceLink;
using Libraries::AOOption;
using Libraries::AOResult;
using platform::FakeClock;
using platform::Task;

namespace {

// Who ran when, across all commands of a test, and whether two ever overlapped.
struct RunLog {
    std::vector<std::string> Names;
    std::vector<int64_t> StartedAt;
    int Running = 0;
    bool Overlapped = false;

    int CountOf(const std::string& name) const {
        int n = 0;
        for (auto& s : Names) n += s == name ? 1 : 0;
        return n;
    }
};

// A one-time command that takes durationMs on the frame clock and then holds the value it read.
class FakeCommand : public IExecutableCommand, public ICommandWithResult<int> {
public:
    FakeCommand(RunLog& log, std::string name, int durationMs = 0, const int* source = nullptr)
        : _log(log), _name(std::move(name)), _durationMs(durationMs), _source(source) {}

    Task<void> Execute() override {
        _log.Names.push_back(_name);
        _log.StartedAt.push_back(platform::FrameLoop::Current().NowMs());
        if (++_log.Running > 1) _log.Overlapped = true;
        if (_durationMs > 0) co_await platform::Delay(_durationMs);
        --_log.Running;
        ++Runs;
        if (Throws) throw std::runtime_error("broken " + _name);
        Value = _source ? *_source : Runs;
    }
    AOResult<int> GetCommandResult() override { return Value; }

    int Runs = 0;
    int Value = -1;
    bool Throws = false;

private:
    RunLog& _log;
    std::string _name;
    int _durationMs;
    const int* _source;
};

// A periodic command with the scheduling rule of the app's repeated commands: after each run its
// next time moves on by period plus run time; once that reaches the cycle length it goes back to
// the period and is marked until the loop refreshes it.
class FakeRepeatable : public IRepeatableCommand {
public:
    FakeRepeatable(RunLog& log, std::string name, int periodMs, int durationMs = 0)
        : _log(log), _name(std::move(name)), _period(periodMs), _next(periodMs), _durationMs(durationMs) {}

    Task<void> Execute() override {
        _log.Names.push_back(_name);
        _log.StartedAt.push_back(platform::FrameLoop::Current().NowMs());
        RunTimes.push_back(platform::FrameLoop::Current().NowMs());
        if (++_log.Running > 1) _log.Overlapped = true;
        if (_durationMs > 0) co_await platform::Delay(_durationMs);
        --_log.Running;
        if (Throws) throw std::runtime_error("broken " + _name);
    }
    AOOption<int> NextExecutionTime() override { return _next; }
    AOOption<int> ExecutionFrequency() override { return _period; }
    void RecaculateNextExecutionTime(int lessFrequentCommandTime, int delay) override {
        Delays.push_back(delay);
        _next += _period + delay;
        if (_next >= lessFrequentCommandTime) {
            _next = _period;
            _isExecuted = true;
        }
    }
    bool IsExecuted() override { return _isExecuted; }
    void Refresh() override {
        _isExecuted = false;
        ++Refreshes;
    }

    std::vector<int64_t> RunTimes;
    std::vector<int> Delays;
    int Refreshes = 0;
    bool Throws = false;

private:
    RunLog& _log;
    std::string _name;
    int _period;
    int _next;
    int _durationMs;
    bool _isExecuted = false;
};

class CommandsExecutionLoopTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (loop.IsRunning()) {
            platform::Forget(loop.Stop());
            clock.RunFrames(3);
        }
    }

    std::shared_ptr<FakeCommand> OneTime(const std::string& name, int durationMs = 0, const int* source = nullptr) {
        return std::make_shared<FakeCommand>(log, name, durationMs, source);
    }
    std::shared_ptr<FakeRepeatable> Repeated(const std::string& name, int periodMs, int durationMs = 0) {
        return std::make_shared<FakeRepeatable>(log, name, periodMs, durationMs);
    }
    void Install(std::vector<CommandsExecutionLoop::RepeatablePtr> cmds) {
        auto t = loop.ReplaceMainCommandsWith(std::move(cmds));
        ASSERT_TRUE(clock.RunUntil(t, 1000));
    }

    FakeClock clock;
    RunLog log;
    CommandsExecutionLoop loop;
};

TEST_F(CommandsExecutionLoopTest, OneTimeCommandsGoFirstOnePerStep) {
    auto battery = Repeated("battery", 300);
    Install({battery});
    auto a = OneTime("a");
    auto b = OneTime("b");
    auto c = OneTime("c");
    auto ha = loop.AddOneTimeCallCommand(a);
    auto hb = loop.AddOneTimeCallCommand(b);
    auto hc = loop.AddOneTimeCallCommand(c);
    // The loop starts stepping at once; then one step per frame: the queued commands in order.
    auto running = loop.Execute();
    ASSERT_EQ(log.Names, std::vector<std::string>{"a"});
    clock.Tick();
    EXPECT_EQ(log.Names, (std::vector<std::string>{"a", "b"}));
    clock.Tick();
    EXPECT_EQ(log.Names, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(clock.RunUntil(hc, 2000));
    clock.Advance(100);
    EXPECT_GE(log.CountOf("battery"), 1) << "the repeated commands run once the queue is empty";
    EXPECT_EQ(log.Names[3], "battery");
    EXPECT_FALSE(log.Overlapped);
}

TEST_F(CommandsExecutionLoopTest, HandBackLastsAtLeast300MsAndGivesTheExecutedCommand) {
    Install({});
    auto running = loop.Execute();
    auto cmd = OneTime("probe");
    int64_t start = clock.NowMs();
    auto call = loop.AddOneTimeCallCommand(cmd);
    ASSERT_TRUE(clock.RunUntil(call, 2000));
    EXPECT_GE(clock.NowMs() - start, 300);
    EXPECT_LT(clock.NowMs() - start, 300 + 3 * FakeClock::FRAME_MS);
    CommandsExecutionLoop::CommandPtr handed;
    ASSERT_TRUE(call.Result().TryPick(handed));
    EXPECT_EQ(handed, cmd);
    EXPECT_EQ(cmd->Runs, 1);
    EXPECT_EQ(loop.ExecutedOneTimeCount(), 0u);
}

TEST_F(CommandsExecutionLoopTest, CallerHoldsTheQueuesSoTheLoopCannotStepMeanwhile) {
    auto tick = Repeated("tick", 16);
    Install({tick});
    auto running = loop.Execute();
    clock.Advance(200);
    auto call = loop.AddOneTimeCallCommand(OneTime("once"));
    clock.Advance(100);  // the call now holds the queues for 250 ms
    size_t runsBefore = tick->RunTimes.size();
    clock.Advance(150);
    EXPECT_EQ(tick->RunTimes.size(), runsBefore) << "no step while a caller holds the queues";
    ASSERT_TRUE(clock.RunUntil(call, 1000));
    clock.Advance(200);
    EXPECT_GT(tick->RunTimes.size(), runsBefore);
}

// A pass under way: a caller waits for it to end before its command is even queued.
struct BusyLoopFixture : CommandsExecutionLoopTest {
    void StartBusyLoop() {
        measure = Repeated("measure", 100, 400);
        Install({Repeated("battery", 30000), measure});
        running = loop.Execute();
        clock.Advance(150);  // the measure query is now inside its 400 ms run
        ASSERT_EQ(log.CountOf("measure"), 1);
    }
    std::shared_ptr<FakeRepeatable> measure;
    Task<void> running;
};

TEST_F(BusyLoopFixture, CommandQueuedDuringAPassRunsRightAfterItAndComesBack) {
    StartBusyLoop();
    auto cmd = OneTime("during pass");
    auto call = loop.AddOneTimeCallCommand(cmd);
    ASSERT_TRUE(clock.RunUntil(call, 5000));
    CommandsExecutionLoop::CommandPtr handed;
    ASSERT_TRUE(call.Result().TryPick(handed));
    EXPECT_EQ(handed, cmd);
    ASSERT_EQ(log.Names.size(), 3u);
    EXPECT_EQ(log.Names[1], "during pass") << "one-time commands go before the next pass";
    EXPECT_GE(log.StartedAt[1], 550);
}

// Two callers queue in the same frame and the first one's command is slow (a unit that does not
// answer keeps a command in its step for seconds). The second caller's 300 ms end while the slow
// command's caller holds the queues, so the second command has not run yet when its caller looks.
struct SlowCommandAheadFixture : CommandsExecutionLoopTest {
    void SetUp() override {
        Install({});
        running = loop.Execute();
        clock.Tick();
    }
    Task<void> running;
};

TEST_F(SlowCommandAheadFixture, ProbeBehindASlowCommandReadsItsOwnFreshResult) {
    // A link probe reads its own command once the call returns. With the oldest-first hand-back
    // it got nothing back and read its command before that had run: "no answer" from a unit
    // that answers.
    int unitAnswers = 1;
    auto slow = OneTime("slow", 1000);
    auto probe = OneTime("probe", 0, &unitAnswers);
    auto slowCall = loop.AddOneTimeCallCommand(slow);
    auto probeCall = loop.AddOneTimeCallCommand(probe);
    ASSERT_TRUE(clock.RunUntil(probeCall, 5000));
    CommandsExecutionLoop::CommandPtr handed;
    ASSERT_TRUE(probeCall.Result().TryPick(handed));
    EXPECT_EQ(handed, probe);
    EXPECT_EQ(probe->Value, 1);
    ASSERT_TRUE(slowCall.IsCompleted());
    ASSERT_TRUE(slowCall.Result().TryPick(handed));
    EXPECT_EQ(handed, slow);
}

TEST_F(SlowCommandAheadFixture, NoLeftoverReachesTheNextCaller) {
    // With the oldest-first hand-back the late command stayed behind and the next caller got it
    // instead of its own; every later caller then got the command of the one before.
    auto slowCall = loop.AddOneTimeCallCommand(OneTime("slow", 1000));
    auto late = OneTime("late");
    auto lateCall = loop.AddOneTimeCallCommand(late);
    ASSERT_TRUE(clock.RunUntil(lateCall, 5000));

    for (int i = 0; i < 3; ++i) {
        auto mine = OneTime("next " + std::to_string(i));
        auto call = loop.AddOneTimeCallCommand(mine);
        ASSERT_TRUE(clock.RunUntil(call, 5000));
        CommandsExecutionLoop::CommandPtr handed;
        ASSERT_TRUE(call.Result().TryPick(handed));
        EXPECT_EQ(handed, mine) << "call " << i;
    }
    EXPECT_EQ(loop.ExecutedOneTimeCount(), 0u);
    EXPECT_FALSE(log.Overlapped);
}

TEST_F(SlowCommandAheadFixture, SameObjectQueuedAgainAndAgainComesBackEachTime) {
    // The measurement runs queue their one command object pass after pass.
    auto run = OneTime("run", 40);
    for (int pass = 1; pass <= 4; ++pass) {
        auto call = loop.AddOneTimeCallCommand(run);
        ASSERT_TRUE(clock.RunUntil(call, 5000));
        CommandsExecutionLoop::CommandPtr handed;
        ASSERT_TRUE(call.Result().TryPick(handed));
        EXPECT_EQ(handed, run);
        EXPECT_EQ(run->Runs, pass);
    }
    EXPECT_EQ(loop.ExecutedOneTimeCount(), 0u);
}

TEST_F(BusyLoopFixture, ClearingTheQueueWhileACallerWaitsHandsBackNothing) {
    StartBusyLoop();
    auto cmd = OneTime("dropped");
    auto call = loop.AddOneTimeCallCommand(cmd);
    clock.Advance(100);
    auto clear = loop.ClearOneTimeCommandsBuffers();
    ASSERT_TRUE(clock.RunUntil(call, 5000));
    CommandsExecutionLoop::CommandPtr handed;
    EXPECT_FALSE(call.Result().TryPick(handed));
    clock.Advance(1000);
    EXPECT_EQ(cmd->Runs, 0);
}

TEST_F(CommandsExecutionLoopTest, CallWithoutARunningLoopHandsBackNothingAfter300Ms) {
    auto cmd = OneTime("never");
    int64_t start = clock.NowMs();
    auto call = loop.AddOneTimeCallCommand(cmd);
    ASSERT_TRUE(clock.RunUntil(call, 2000));
    EXPECT_GE(clock.NowMs() - start, 300);
    CommandsExecutionLoop::CommandPtr handed;
    EXPECT_FALSE(call.Result().TryPick(handed));
    EXPECT_EQ(loop.PendingOneTimeCount(), 1u) << "the command stays queued for a loop that starts later";

    auto running = loop.Execute();
    clock.Advance(100);
    EXPECT_EQ(cmd->Runs, 1);
    EXPECT_EQ(loop.ExecutedOneTimeCount(), 0u) << "a command whose caller has gone is not kept";
}

TEST_F(CommandsExecutionLoopTest, BatteryAndMeasureCycle) {
    // Each two-unit query takes three frames.
    auto battery = Repeated("battery", 30000, 40);
    auto measure = Repeated("measure", 100, 40);
    Install({battery, measure});
    auto running = loop.Execute();
    clock.Advance(29900);
    EXPECT_EQ(log.CountOf("battery"), 0);
    clock.Advance(1000);
    ASSERT_EQ(log.CountOf("battery"), 1);

    // In one cycle the measure query runs while its next time (100, then +100+48 per run) is
    // below 30000: 203 runs, the last in the pass of the battery query; then both are marked,
    // the cycle time goes back to 0 and both are refreshed.
    ASSERT_EQ(measure->Delays.front(), 48);
    int64_t batteryAt = battery->RunTimes.front();
    EXPECT_GE(batteryAt, 30000);
    EXPECT_LT(batteryAt, 30000 + 5 * FakeClock::FRAME_MS);
    auto firstOfNextCycle = std::find_if(measure->RunTimes.begin(), measure->RunTimes.end(),
                                         [&](int64_t t) { return t > batteryAt + 100; });
    ASSERT_NE(firstOfNextCycle, measure->RunTimes.end());
    EXPECT_EQ(firstOfNextCycle - measure->RunTimes.begin(), 203);
    EXPECT_EQ(battery->Refreshes, 1);
    EXPECT_EQ(measure->Refreshes, 1);

    // The pass ends about 128 ms after the battery query started; the new cycle is then due from
    // 100, which an iteration of three frames (a pass of two commands and the frame wait) reaches late.
    EXPECT_GE(*firstOfNextCycle - batteryAt, 128 + 100);
    EXPECT_LE(*firstOfNextCycle - batteryAt, 128 + 100 + 5 * FakeClock::FRAME_MS);
    EXPECT_FALSE(log.Overlapped);
}

TEST_F(CommandsExecutionLoopTest, MeasureQueryRunsAboutEveryPeriodPlusItsRunTime) {
    auto measure = Repeated("measure", 100, 40);
    Install({Repeated("battery", 30000, 40), measure});
    auto running = loop.Execute();
    clock.Advance(5000);
    ASSERT_GE(measure->RunTimes.size(), 10u);
    for (size_t i = 1; i < measure->RunTimes.size(); ++i) {
        int64_t gap = measure->RunTimes[i] - measure->RunTimes[i - 1];
        EXPECT_GE(gap, 100 + 48 - 2 * FakeClock::FRAME_MS) << "run " << i;
        EXPECT_LE(gap, 100 + 48 + 3 * FakeClock::FRAME_MS) << "run " << i;
    }
}

TEST_F(CommandsExecutionLoopTest, LongIterationsAddTheirWholeLengthAndOverdueCommandsCatchUp) {
    auto measure = Repeated("measure", 100, 0);
    auto slowRepeated = Repeated("slow", 30000, 0);
    Install({slowRepeated, measure});
    auto running = loop.Execute();
    clock.Advance(200);
    ASSERT_GE(measure->RunTimes.size(), 1u);

    auto slow = OneTime("slow one-time", 2500);
    auto call = loop.AddOneTimeCallCommand(slow);
    ASSERT_TRUE(clock.RunUntil(call, 5000));
    size_t slowIndex = std::find(log.Names.begin(), log.Names.end(), "slow one-time") - log.Names.begin();
    ASSERT_LT(slowIndex, log.Names.size());
    int64_t slowEnd = log.StartedAt[slowIndex] + 2500;

    // The 2.5 s iteration moved the cycle time past many due times of the measure query: it now
    // runs in consecutive passes (one pass every couple of frames), far more often than every 100 ms.
    size_t before = measure->RunTimes.size();
    clock.Advance(300);
    size_t caughtUp = measure->RunTimes.size() - before;
    EXPECT_GE(caughtUp, 5u);
    for (size_t i = before + 1; i < measure->RunTimes.size(); ++i) {
        EXPECT_LT(measure->RunTimes[i] - measure->RunTimes[i - 1], 100);
    }
    EXPECT_GT(measure->RunTimes[before], slowEnd - 1);
}

TEST_F(CommandsExecutionLoopTest, RunDurationIsPassedAsDelay) {
    auto slow = Repeated("slow", 30000, 0);
    auto measure = Repeated("measure", 100, 1200);
    Install({slow, measure});
    auto running = loop.Execute();
    clock.Advance(1500);
    ASSERT_GE(measure->Delays.size(), 1u);
    EXPECT_GE(measure->Delays.front(), 1200);
    EXPECT_LT(measure->Delays.front(), 1200 + FakeClock::FRAME_MS);
}

TEST_F(CommandsExecutionLoopTest, EmptyListOrZeroPeriodsResetTheCycleEveryStep) {
    auto zero = Repeated("zero", 0);
    Install({zero});
    EXPECT_EQ(loop.LessFrequentCommandTime(), 0);
    auto running = loop.Execute();
    clock.Advance(500);
    EXPECT_EQ(log.CountOf("zero"), 0) << "a pass with cycle length 0 runs nothing";
    EXPECT_EQ(zero->Refreshes, 0) << "a period-0 command is never marked, so the cycle never closes";

    Install({});
    auto cmd = OneTime("after");
    auto call = loop.AddOneTimeCallCommand(cmd);
    ASSERT_TRUE(clock.RunUntil(call, 2000));
    EXPECT_EQ(cmd->Runs, 1);
}

TEST_F(CommandsExecutionLoopTest, PausedMainCommandsStillAdvanceAndCloseTheCycle) {
    auto battery = Repeated("battery", 1000);
    Install({battery});
    auto running = loop.Execute();
    clock.Advance(1100);
    ASSERT_EQ(log.CountOf("battery"), 1);
    loop.PauseMainCommandsExecution();
    clock.Advance(3000);
    EXPECT_EQ(log.CountOf("battery"), 1);
    EXPECT_GE(battery->Refreshes, 1) << "the marked command is refreshed by a step that runs nothing";
    auto call = loop.AddOneTimeCallCommand(OneTime("one-time"));
    ASSERT_TRUE(clock.RunUntil(call, 2000));
    EXPECT_EQ(log.CountOf("one-time"), 1) << "one-time commands still run";

    loop.ContinueMainCommandsExecution();
    clock.Advance(50);
    EXPECT_EQ(log.CountOf("battery"), 2) << "the cycle time kept growing, so the command is due at once";
}

TEST_F(CommandsExecutionLoopTest, PausePermits) {
    Install({});  // the first screen's entry gives the pause semaphore a spare permit
    auto running = loop.Execute();
    clock.Tick();

    auto spare = loop.PauseExecution();
    EXPECT_TRUE(spare.IsCompleted()) << "takes the spare permit at once";
    auto first = loop.AddOneTimeCallCommand(OneTime("still running"));
    ASSERT_TRUE(clock.RunUntil(first, 2000));
    EXPECT_EQ(log.CountOf("still running"), 1);

    auto halt = loop.PauseExecution();
    ASSERT_TRUE(clock.RunUntil(halt, 1000));
    auto blocked = OneTime("blocked");
    auto call = loop.AddOneTimeCallCommand(blocked);
    clock.Advance(2000);
    EXPECT_EQ(blocked->Runs, 0) << "no permit left: the loop is halted";

    loop.ContinueExecution();
    clock.Advance(3 * FakeClock::FRAME_MS);
    EXPECT_EQ(blocked->Runs, 1);

    // A screen entry frees a halted loop as well.
    auto haltAgain = loop.PauseExecution();
    ASSERT_TRUE(clock.RunUntil(haltAgain, 1000));
    auto later = OneTime("later");
    auto callLater = loop.AddOneTimeCallCommand(later);
    clock.Advance(1000);
    EXPECT_EQ(later->Runs, 0);
    Install({});
    clock.Advance(3 * FakeClock::FRAME_MS);
    EXPECT_EQ(later->Runs, 1);
}

TEST_F(CommandsExecutionLoopTest, CallOnAHaltedLoopHandsBackNothingInsteadOfWaitingForGood) {
    // A pause that is never continued (a failed reconnection) can take the last permit; shut-down
    // then queues its turn-off and quits only when the call returns.
    Install({});
    auto running = loop.Execute();
    clock.Tick();
    auto spare = loop.PauseExecution();
    auto halt = loop.PauseExecution();
    ASSERT_TRUE(clock.RunUntil(halt, 1000));

    auto turnOff = OneTime("turn off");
    int64_t start = clock.NowMs();
    auto call = loop.AddOneTimeCallCommand(turnOff);
    ASSERT_TRUE(clock.RunUntil(call, 5000)) << "a halted loop cannot run the command: the call must not wait for it";
    EXPECT_GE(clock.NowMs() - start, 300);
    EXPECT_LT(clock.NowMs() - start, 300 + 3 * FakeClock::FRAME_MS);
    CommandsExecutionLoop::CommandPtr handed;
    EXPECT_FALSE(call.Result().TryPick(handed));
    EXPECT_EQ(turnOff->Runs, 0);

    // Once the loop steps again the command still runs, but it reaches no later caller.
    loop.ContinueExecution();
    auto mine = OneTime("mine");
    auto next = loop.AddOneTimeCallCommand(mine);
    ASSERT_TRUE(clock.RunUntil(next, 2000));
    EXPECT_EQ(turnOff->Runs, 1);
    ASSERT_TRUE(next.Result().TryPick(handed));
    EXPECT_EQ(handed, mine);
    EXPECT_EQ(loop.ExecutedOneTimeCount(), 0u);
}

TEST_F(CommandsExecutionLoopTest, ReplaceDuringAStepWaitsAndKeepsTheCycleTime) {
    auto rare = Repeated("rare", 5000);
    Install({rare});
    auto running = loop.Execute();
    clock.Advance(700);
    auto slow = OneTime("slow", 500);
    auto call = loop.AddOneTimeCallCommand(slow);
    clock.Advance(100);
    ASSERT_EQ(log.CountOf("slow"), 1);

    auto second = Repeated("second", 1000);
    auto replace = loop.ReplaceMainCommandsWith({second});
    clock.Tick();
    EXPECT_FALSE(replace.IsCompleted()) << "waits for the step under way";
    EXPECT_EQ(loop.MainCommands().size(), 1u);
    EXPECT_EQ(loop.MainCommands().front(), rare);
    ASSERT_TRUE(clock.RunUntil(replace, 2000));
    EXPECT_EQ(loop.MainCommands().front(), second);
    EXPECT_EQ(loop.LessFrequentCommandTime(), 1000);

    // The cycle time (about 1.3 s by now) carries over, so the new command is due at once.
    ASSERT_TRUE(clock.RunUntil(call, 2000));
    clock.Advance(3 * FakeClock::FRAME_MS);
    ASSERT_EQ(second->RunTimes.size(), 1u);
    EXPECT_LT(second->RunTimes.front(), 1700);
    EXPECT_EQ(log.CountOf("rare"), 0);
}

TEST_F(CommandsExecutionLoopTest, TwoLoopsShareTheQueuesAndNeverOverlap) {
    auto measure = Repeated("measure", 100, 40);
    Install({Repeated("battery", 30000, 40), measure});
    auto first = loop.Execute();
    clock.Advance(200);
    auto second = loop.Execute();
    std::vector<Task<AOOption<CommandsExecutionLoop::CommandPtr>>> calls;
    std::vector<std::shared_ptr<FakeCommand>> cmds;
    for (int i = 0; i < 6; ++i) {
        cmds.push_back(OneTime("one-time " + std::to_string(i), 30));
        calls.push_back(loop.AddOneTimeCallCommand(cmds.back()));
        clock.Advance(40);
    }
    clock.Advance(5000);
    for (size_t i = 0; i < calls.size(); ++i) {
        ASSERT_TRUE(calls[i].IsCompleted());
        CommandsExecutionLoop::CommandPtr handed;
        ASSERT_TRUE(calls[i].Result().TryPick(handed));
        EXPECT_EQ(handed, cmds[i]);
    }
    EXPECT_FALSE(log.Overlapped);
    EXPECT_GT(measure->RunTimes.size(), 20u);

    auto stop = loop.Stop();
    ASSERT_TRUE(clock.RunUntil(first, 2000));
    ASSERT_TRUE(clock.RunUntil(second, 2000));
    EXPECT_FALSE(loop.IsRunning());
}

TEST_F(CommandsExecutionLoopTest, StopEndsAfterTheStepAndStopBeforeExecuteHasNoLastingEffect) {
    auto early = loop.Stop();
    EXPECT_TRUE(early.IsCompleted());
    Install({});
    auto running = loop.Execute();
    EXPECT_TRUE(loop.IsRunning());

    auto slow = OneTime("slow", 200);
    auto call = loop.AddOneTimeCallCommand(slow);
    clock.Advance(50);
    ASSERT_EQ(slow->Runs + static_cast<int>(log.CountOf("slow")), 1);
    auto stop = loop.Stop();
    EXPECT_TRUE(stop.IsCompleted()) << "the loop semaphore always has a free permit";
    ASSERT_TRUE(clock.RunUntil(running, 1000));
    EXPECT_EQ(slow->Runs, 1) << "the step under way finished";
    ASSERT_TRUE(clock.RunUntil(call, 1000));
    auto after = loop.AddOneTimeCallCommand(OneTime("after stop"));
    ASSERT_TRUE(clock.RunUntil(after, 1000));
    EXPECT_EQ(log.CountOf("after stop"), 0);

    auto again = loop.Execute();
    clock.Advance(50);
    EXPECT_EQ(log.CountOf("after stop"), 1) << "Execute may be called again after a loop has ended";
}

TEST_F(CommandsExecutionLoopTest, ThrowingCommandsAreLoggedAndTheLoopGoesOn) {
    platform::Log::ScopedCapture capture;
    auto broken = Repeated("broken", 100);
    broken->Throws = true;
    auto healthy = Repeated("healthy", 100);
    Install({Repeated("battery", 30000), broken, healthy});
    auto running = loop.Execute();

    auto bad = OneTime("bad");
    bad->Throws = true;
    auto call = loop.AddOneTimeCallCommand(bad);
    ASSERT_TRUE(clock.RunUntil(call, 2000));
    CommandsExecutionLoop::CommandPtr handed;
    EXPECT_FALSE(call.Result().TryPick(handed)) << "a command that threw is not handed back as executed";

    auto good = OneTime("good");
    auto next = loop.AddOneTimeCallCommand(good);
    ASSERT_TRUE(clock.RunUntil(next, 2000));
    EXPECT_TRUE(next.Result().TryPick(handed));
    EXPECT_EQ(good->Runs, 1);

    clock.Advance(1000);
    EXPECT_FALSE(running.IsCompleted());
    EXPECT_GE(broken->RunTimes.size(), 3u);
    EXPECT_LE(broken->RunTimes.size(), static_cast<size_t>(clock.NowMs() / 100 + 1))
        << "a throwing command keeps its schedule instead of running every pass";
    EXPECT_GE(healthy->RunTimes.size(), 3u) << "the commands after it still run";
    EXPECT_TRUE(capture.Contains("broken bad"));
    EXPECT_TRUE(capture.Contains("broken broken"));
}

TEST(CommandsExecutionLoopInstance, TestsCanPutTheirOwnLoopInPlace) {
    CommandsExecutionLoop mine;
    auto* previous = CommandsExecutionLoop::SetInstance(&mine);
    EXPECT_EQ(&CommandsExecutionLoop::Instance(), &mine);
    CommandsExecutionLoop::SetInstance(previous);
    EXPECT_NE(&CommandsExecutionLoop::Instance(), &mine);
    EXPECT_EQ(&CommandsExecutionLoop::Instance(), &CommandsExecutionLoop::Instance());
}

}  // namespace

namespace {

TEST_F(CommandsExecutionLoopTest, CommandPassesHoldTheRepeatedCommandsAndResumeThemHoweverTheRunEnds) {
    auto tick = Repeated("tick", 16);
    Install({tick});
    auto running = loop.Execute();
    clock.Advance(100);
    auto pass = OneTime("pass");
    std::vector<IExecutableCommand*> handed;
    int ticksAtStart = log.CountOf("tick");
    auto run = loop.RunCommandPasses(pass, [&](IExecutableCommand& executed) {
        handed.push_back(&executed);
        return handed.size() < 3;
    });
    ASSERT_TRUE(clock.RunUntil(run, 5000));
    EXPECT_EQ(handed, (std::vector<IExecutableCommand*>(3, pass.get())));
    EXPECT_EQ(pass->Runs, 3);
    EXPECT_LE(log.CountOf("tick"), ticksAtStart + 1) << "at most the step already under way";
    clock.Advance(100);
    EXPECT_GT(log.CountOf("tick"), ticksAtStart + 1);

    // A pass that throws ends the run with its exception, after the repeated commands resumed.
    auto broken = loop.RunCommandPasses(pass, [](IExecutableCommand&) -> bool { throw std::runtime_error("pass broke"); });
    ASSERT_TRUE(clock.RunUntil(broken, 5000));
    EXPECT_TRUE(broken.IsFaulted());
    ticksAtStart = log.CountOf("tick");
    clock.Advance(100);
    EXPECT_GT(log.CountOf("tick"), ticksAtStart);

    // Asked before the first pass: nothing is queued at all.
    const int runs = pass->Runs;
    PassRunOptions never;
    never.KeepGoing = [] { return false; };
    auto none = loop.RunCommandPasses(pass, [](IExecutableCommand&) { return true; }, never);
    ASSERT_TRUE(clock.RunUntil(none, 1000));
    EXPECT_EQ(pass->Runs, runs);
}

TEST(CommandsExecutionLoopPasses, APassThatCouldNotRunEndsTheRunWithoutAHandler) {
    FakeClock clock;
    RunLog log;
    CommandsExecutionLoop idle;  // never executing
    auto pass = std::make_shared<FakeCommand>(log, "pass");
    int handled = 0;
    auto run = idle.RunCommandPasses(pass, [&](IExecutableCommand&) {
        ++handled;
        return true;
    });
    ASSERT_TRUE(clock.RunUntil(run, 5000));
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(pass->Runs, 0);
}

}  // namespace

TEST_F(CommandsExecutionLoopTest, ALoopWithNothingToStepLetsTheFrameLoopSleepAndWakesForWork) {
    auto running = loop.Execute();
    clock.RunFrames(2);
    EXPECT_EQ(clock.Loop().NextTick(), platform::TickDue::Never()) << "no command: no frame needed";

    auto cmd = OneTime("woken");
    auto call = loop.AddOneTimeCallCommand(cmd);
    EXPECT_EQ(clock.Loop().NextTick().kind, platform::TickDue::Kind::At) << "only the hand-back delay";
    const int64_t queuedAt = clock.NowMs();
    clock.Tick();
    ASSERT_EQ(log.Names, std::vector<std::string>{"woken"});
    EXPECT_EQ(log.StartedAt[0], queuedAt + FakeClock::FRAME_MS) << "on the next frame, as when stepping each frame";
    ASSERT_TRUE(clock.RunUntil(call, 2000));

    // New repeated commands wake a sleeping host; between their runs it sleeps until the next
    // one is due, and wakes for it.
    clock.RunFrames(2);
    ASSERT_EQ(clock.Loop().NextTick(), platform::TickDue::Never());
    int wakes = 0;
    clock.Loop().SetWakeHandler([&] { ++wakes; });
    auto battery = Repeated("battery", 300);
    Install({battery});
    clock.Loop().SetWakeHandler(nullptr);
    EXPECT_GE(wakes, 1);
    clock.RunFrames(2);
    const auto due = clock.Loop().NextTick();
    ASSERT_EQ(due.kind, platform::TickDue::Kind::At) << "no step each frame while nothing is due";
    EXPECT_LE(due.atMs, clock.NowMs() + 300);
    // Ticked only when the loop asks: the battery query still runs on time.
    const int64_t installedAt = clock.NowMs();
    // Its run may have been due at once: the cycle time went on while nothing was installed.
    const size_t runsBefore = battery->RunTimes.size();
    int ticks = 0;
    int frameTicks = 0;
    while (battery->RunTimes.size() == runsBefore && clock.NowMs() < installedAt + 1000) {
        const auto next = clock.Loop().NextTick();
        ASSERT_NE(next.kind, platform::TickDue::Kind::Never);
        frameTicks += next.kind == platform::TickDue::Kind::Now;
        clock.Loop().Tick(next.kind == platform::TickDue::Kind::At ? std::max(next.atMs, clock.NowMs() + 1)
                                                                    : clock.NowMs() + FakeClock::FRAME_MS);
        ++ticks;
    }
    ASSERT_EQ(battery->RunTimes.size(), runsBefore + 1);
    EXPECT_LE(battery->RunTimes.front(), installedAt + 300 + 5 * FakeClock::FRAME_MS);
    // One tick, at its due time: no frame before it and none for its step.
    EXPECT_EQ(battery->RunTimes.back(), due.atMs);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(frameTicks, 0);
    EXPECT_EQ(clock.Loop().NextTick(), platform::TickDue::At(due.atMs + 300)) << "asleep until the next cycle's";

    // A stop reaches a sleeping loop (at most the wake-up planned for the battery is left).
    Install({});
    clock.RunFrames(2);
    EXPECT_NE(clock.Loop().NextTick().kind, platform::TickDue::Kind::Now);
    auto stop = loop.Stop();
    ASSERT_TRUE(clock.RunUntil(stop, 1000));
    clock.RunFrames(3);
    EXPECT_TRUE(running.IsCompleted());
}

namespace {

// Ticks as a sleeping host does: at the time the loop asks for, on the next frame when it asks
// for one now, and on the next frame after anything woke it.
struct HostTicks {
    int AtTime = 0;
    int Frames = 0;
    int Woken = 0;
};
class SleepingHost {
public:
    explicit SleepingHost(FakeClock& clock) : _clock(clock) {
        _clock.Loop().SetWakeHandler([this] { _woken = true; });
    }
    ~SleepingHost() { _clock.Loop().SetWakeHandler(nullptr); }
    SleepingHost(const SleepingHost&) = delete;
    SleepingHost& operator=(const SleepingHost&) = delete;

    // Until done() or maxMs have passed; the clock ends at that time however the loop slept.
    template <class Done>
    HostTicks Run(Done done, int64_t maxMs) {
        HostTicks count;
        const int64_t end = _clock.NowMs() + maxMs;
        while (!done()) {
            const auto next = _clock.Loop().NextTick();
            int64_t at = _clock.NowMs() + FakeClock::FRAME_MS;
            if (!_woken && next.kind == platform::TickDue::Kind::Never) break;
            if (!_woken && next.kind == platform::TickDue::Kind::At) at = std::max(next.atMs, _clock.NowMs() + 1);
            if (at > end) break;
            if (_woken) {
                ++count.Woken;
            } else if (next.kind == platform::TickDue::Kind::Now) {
                ++count.Frames;
            } else {
                ++count.AtTime;
            }
            _woken = false;
            _clock.Loop().Tick(at);
        }
        if (!done() && _clock.NowMs() < end) _clock.Loop().Tick(end);
        return count;
    }

private:
    FakeClock& _clock;
    bool _woken = false;
};

}  // namespace

TEST_F(CommandsExecutionLoopTest, ASleepingLoopWakesForCommandsThatFallDueBeforeItsPlannedWakeUp) {
    SleepingHost host(clock);
    auto battery = Repeated("battery", 30000);
    Install({battery});
    auto running = loop.Execute();
    clock.RunFrames(2);
    ASSERT_EQ(clock.Loop().NextTick().kind, platform::TickDue::Kind::At) << "asleep until the battery query";

    // A screen's new commands: the first is due long before the battery query would have been.
    auto angle = Repeated("angle", 500);
    const int64_t installedAt = clock.NowMs();
    Install({angle});
    auto ticks = host.Run([&] { return !angle->RunTimes.empty(); }, 2000);
    ASSERT_EQ(angle->RunTimes.size(), 1u) << "the loop slept on towards the old wake-up";
    EXPECT_LE(angle->RunTimes.front(), installedAt + 500);
    EXPECT_EQ(ticks.Frames, 0);

    // Paused, the loop goes round for a one-time command and sleeps with nothing to wake for; the
    // commands resumed before their next run is due have it plan that run again.
    const int64_t cycleStart = angle->RunTimes.front();
    loop.PauseMainCommandsExecution();
    auto call = loop.AddOneTimeCallCommand(OneTime("while paused"));
    ticks = host.Run([&] { return call.IsCompleted(); }, 1000);
    ASSERT_TRUE(call.IsCompleted());
    ASSERT_LT(clock.NowMs(), cycleStart + 500);
    EXPECT_EQ(clock.Loop().NextTick(), platform::TickDue::Never()) << "paused: nothing to wake for";
    loop.ContinueMainCommandsExecution();
    ticks = host.Run([&] { return angle->RunTimes.size() == 2; }, 2000);
    ASSERT_EQ(angle->RunTimes.size(), 2u) << "resumed commands never woke the loop";
    EXPECT_EQ(angle->RunTimes.back(), cycleStart + 500) << "at its due time";
    EXPECT_EQ(ticks.Frames, 0);
    EXPECT_EQ(log.CountOf("battery"), 0);
}

TEST_F(CommandsExecutionLoopTest, PollingEveryFewFramesKeepsTheLoopSteppingEachFrame) {
    // The measurement screen's query: its runs are what the screen shows, so the loop keeps to
    // its frames between them as it always did.
    auto measure = Repeated("measure", 100, 40);
    Install({Repeated("battery", 30000, 40), measure});
    auto running = loop.Execute();
    clock.Advance(1000);
    ASSERT_GE(measure->RunTimes.size(), 5u);
    for (int i = 0; i < 30; ++i) {
        // A run's own wait aside.
        if (log.Running == 0) {
            EXPECT_EQ(clock.Loop().NextTick(), platform::TickDue::Now()) << "frame " << i;
        }
        clock.Tick();
    }
}
