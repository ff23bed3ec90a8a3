/*
 * Checks when a frame loop tells its host that it needs the next tick, and how that answer turns
 * into a timer. Small coroutines start waits with a plain call, and the returned tasks show
 * whether a wait has ended. The tests move a fake clock by hand, then ask NextTick, which answers
 * now, at an absolute time in milliseconds, or never. Between ticks the wake handler covers the
 * other direction: it tells a sleeping host that its last answer may be out of date.
 * PlanFrameTimer then maps an answer and the current time to a repeating timer, a single one or
 * none.
 */
#include "platform/core/frame_pacing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/awaitables.h"
#include "platform/core/cancellation.h"
#include "platform/core/fake_clock.h"

using namespace platform;

namespace {

// These wrappers run up to their first suspension as soon as they are called, so the wait is
// already registered when the call returns. The tests rely on this: they ask NextTick straight
// after the call, with no tick in between.
Task<void> AwaitNextFrame() { co_await NextFrame(); }
Task<void> AwaitDelay(int64_t ms, CancellationToken token = {}) { co_await Delay(ms, token); }
// The condition is taken by value so that the coroutine frame owns it; the lambdas passed in are
// temporaries of the caller's expression.
Task<void> AwaitUntil(std::function<bool()> cond) { co_await WaitUntil(std::move(cond)); }
Task<void> AwaitUntilWoken(std::function<bool()> cond) { co_await WaitUntilWoken(std::move(cond)); }
Task<void> AwaitUntilWokenWithin(int64_t ms, std::function<bool()> cond, CancellationToken token = {}) {
    co_await WaitUntilWokenWithin(ms, std::move(cond), token);
}

// What keeps a loop busy, started at 1000 ms on the fake clock, and what the loop answers then.
struct Situation {
    // Labels the failure message, since all situations run through one shared loop of
    // expectations.
    std::string name;
    // Waits and subscriptions go into the caller's vectors, so they are still held when NextTick
    // is asked after start has returned.
    std::function<void(FrameLoop&, std::vector<Task<void>>&, std::vector<FrameLoop::Unsubscribe>&)> start;
    TickDue expected;
};

}  // namespace

TEST(FrameLoopNextTick, AnswersWhatIsDue) {
    // Cancelled before any wait begins, so the rows using its token cover a wait that starts out
    // cancelled. Those rows capture it by reference, so it has to outlive the table's use.
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    const std::vector<Situation> table = {
        {"nothing", [](auto&, auto&, auto&) {}, TickDue::Never()},
        {"a post", [](FrameLoop& l, auto&, auto&) { l.Post([] {}); }, TickDue::Now()},
        {"a next-frame wait", [](auto&, auto& t, auto&) { t.push_back(AwaitNextFrame()); }, TickDue::Now()},
        {"a delay", [](auto&, auto& t, auto&) { t.push_back(AwaitDelay(500)); }, TickDue::At(1500)},
        {"the earliest of delays",
         [](auto&, auto& t, auto&) {
             // The delays fall due at 1900, 1300 and 1700. The shortest is neither first nor last,
             // so an answer that merely took one end of the list would fail.
             t.push_back(AwaitDelay(900));
             t.push_back(AwaitDelay(300));
             t.push_back(AwaitDelay(700));
         },
         TickDue::At(1300)},
        {"a cancelled delay", [&](auto&, auto& t, auto&) { t.push_back(AwaitDelay(5000, cancelled.Token())); },
         TickDue::Now()},
        {"a wait-until", [](auto&, auto& t, auto&) { t.push_back(AwaitUntil([] { return false; })); }, TickDue::Now()},
        {"a woken wait-until", [](auto&, auto& t, auto&) { t.push_back(AwaitUntilWoken([] { return false; })); },
         TickDue::Never()},
        {"a woken wait-until and a delay",
         [](auto&, auto& t, auto&) {
             // The woken wait adds no due time of its own, which leaves the delay: 1000 + 200 =
             // 1200.
             t.push_back(AwaitUntilWoken([] { return false; }));
             t.push_back(AwaitDelay(200));
         },
         TickDue::At(1200)},
        {"a woken wait-until with a time limit",
         [](auto&, auto& t, auto&) { t.push_back(AwaitUntilWokenWithin(800, [] { return false; })); }, TickDue::At(1800)},
        {"a woken wait-until whose condition holds already",
         [](auto&, auto& t, auto&) { t.push_back(AwaitUntilWokenWithin(800, [] { return true; })); }, TickDue::At(1800)},
        {"the earlier of a time limit and a delay",
         [](auto&, auto& t, auto&) {
             // Delays and time limits compete in one minimum: 1600, 1400 and 1900 give 1400, here
             // from a limit.
             t.push_back(AwaitDelay(600));
             t.push_back(AwaitUntilWokenWithin(400, [] { return false; }));
             t.push_back(AwaitUntilWokenWithin(900, [] { return false; }));
         },
         TickDue::At(1400)},
        {"a woken wait with a time limit, cancelled",
         [&](auto&, auto& t, auto&) { t.push_back(AwaitUntilWokenWithin(800, [] { return false; }, cancelled.Token())); },
         TickDue::Now()},
        {"a frame callback", [](FrameLoop& l, auto&, auto& s) { s.push_back(l.OnFrame([] {})); }, TickDue::Now()},
        {"a quiet frame callback",
         [](FrameLoop& l, auto&, auto& s) { s.push_back(l.OnFrame([] {}, [] { return false; })); }, TickDue::Never()},
        {"a frame callback without a keep-awake test",
         [](FrameLoop& l, auto&, auto& s) { s.push_back(l.OnFrame([] {}, nullptr)); }, TickDue::Never()},
        {"a frame callback that asks to stay awake",
         [](FrameLoop& l, auto&, auto& s) { s.push_back(l.OnFrame([] {}, [] { return true; })); }, TickDue::Now()},
        {"a frame callback gone again",
         [](FrameLoop& l, auto&, auto&) {
             auto off = l.OnFrame([] {});
             off();
         },
         TickDue::Never()},
        {"a quiet callback and a delay",
         [](FrameLoop& l, auto& t, auto& s) {
             s.push_back(l.OnFrame([] {}, [] { return false; }));
             t.push_back(AwaitDelay(40));
         },
         TickDue::At(1040)},
    };
    for (const auto& row : table) {
        // A new clock for each row keeps one row's waits out of the next answer. Being declared
        // first, it is also destroyed last, after the tasks and subscriptions.
        FakeClock clock(1000);
        std::vector<Task<void>> tasks;
        std::vector<FrameLoop::Unsubscribe> subscriptions;
        row.start(clock.Loop(), tasks, subscriptions);
        EXPECT_EQ(clock.Loop().NextTick(), row.expected) << row.name;
        for (auto& off : subscriptions) off();
    }
}

TEST(FrameLoopNextTick, GoesBackToSleepOnceTheWorkIsDone) {
    FakeClock clock;
    auto delay = AwaitDelay(100);
    auto frame = AwaitNextFrame();
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Now());
    clock.Tick();
    EXPECT_TRUE(frame.IsCompleted());
    // The delay keeps the due time fixed when it started, 0 + 100, whatever the first tick took.
    // The next tick therefore advances by the remainder only, to land exactly on 100.
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::At(100)) << "only the delay is left";
    // A host sleeping until the delay's time ticks once there, and the loop has nothing left.
    clock.Tick(100 - clock.NowMs());
    EXPECT_TRUE(delay.IsCompleted());
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Never());
}

TEST(FrameLoopNextTick, AQuietCallbackKeepsTheLoopAwakeOnlyWhileItAsks) {
    FakeClock clock;
    bool dirty = false;
    int runs = 0;
    // The second function is the keep-awake test. The callback clears the flag that this test
    // reads, so one run is enough to let the loop sleep again.
    auto off = clock.Loop().OnFrame([&] { ++runs; dirty = false; }, [&] { return dirty; });
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Never());
    // Nothing tells the loop about this change; the answer below differs because NextTick consults
    // the test afresh.
    dirty = true;
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Now());
    clock.Tick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Never());
    clock.Tick();
    EXPECT_EQ(runs, 2) << "a quiet callback still runs on every frame that is ticked";
    off();
}

TEST(FrameLoopNextTick, AWokenWaitResumesOnAFrameThatRunsAnywayNeverInItsOwn) {
    FakeClock clock;
    bool ready = false;
    auto wait = AwaitUntilWoken([&] { return ready; });
    clock.Tick();
    EXPECT_FALSE(wait.IsCompleted());
    ready = true;
    clock.Tick();
    EXPECT_TRUE(wait.IsCompleted());

    // Started in a post, where waits of this frame are still looked at: it holds but waits a frame.
    Task<void> late;
    // The task is declared outside the post because the post runs only within the following Tick,
    // and the result is checked after it.
    clock.Loop().Post([&] { late = AwaitUntilWoken([] { return true; }); });
    clock.Tick();
    EXPECT_FALSE(late.IsCompleted());
    clock.Tick();
    EXPECT_TRUE(late.IsCompleted());
}

TEST(FrameLoopNextTick, AWokenWaitWithATimeLimitSleepsUntilThenOrUntilWokenWithItsConditionHeld) {
    // Alone, it gets the one tick at its time, and the condition is not what ends it.
    {
        FakeClock clock(1000);
        int asked = 0;
        auto wait = AwaitUntilWokenWithin(500, [&] { return ++asked, false; });
        // Stops at 1499, one millisecond short of the limit at 1500, so only the condition could
        // end the wait here.
        clock.Tick(499);
        EXPECT_FALSE(wait.IsCompleted()) << "a tick before the time with the condition false";
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(clock.Loop().NextTick(), TickDue::At(1500));
        // At 1500 the time limit alone ends the wait, so the count of questions stays at 1.
        clock.Tick(1);
        EXPECT_TRUE(wait.IsCompleted());
        EXPECT_EQ(asked, 1) << "not asked on the tick at the time";
        EXPECT_EQ(clock.Loop().NextTick(), TickDue::Never());
    }
    // Woken earlier by something else, once the condition holds.
    {
        FakeClock clock(1000);
        bool ready = false;
        auto wait = AwaitUntilWokenWithin(5000, [&] { return ready; });
        ready = true;
        EXPECT_EQ(clock.Loop().NextTick(), TickDue::At(6000)) << "a condition that holds asks for no tick of its own";
        clock.Tick(100);
        EXPECT_TRUE(wait.IsCompleted());
        EXPECT_EQ(clock.NowMs(), 1100);
    }
    // Never in the frame it started in, even with no time to wait.
    {
        FakeClock clock(1000);
        Task<void> wait;
        // Both the zero limit and the true condition would allow an immediate end, yet the wait
        // still takes the following tick.
        clock.Loop().Post([&] { wait = AwaitUntilWokenWithin(0, [] { return true; }); });
        clock.Tick();
        EXPECT_FALSE(wait.IsCompleted());
        clock.Tick();
        EXPECT_TRUE(wait.IsCompleted());
    }
    // A cancelled one ends on the next tick with the cancellation.
    {
        FakeClock clock(1000);
        CancellationTokenSource source;
        auto wait = AwaitUntilWokenWithin(5000, [] { return false; }, source.Token());
        // Cancelled after the wait has begun, unlike the table's rows. The task then ends as
        // faulted, long before its limit at 6000.
        source.Cancel();
        clock.Tick();
        ASSERT_TRUE(wait.IsCompleted());
        EXPECT_TRUE(wait.IsFaulted());
    }
}

TEST(FrameLoopWake, TheHostHearsOfPostsFromAnyThreadAndOfWorkStartedBetweenTicks) {
    FakeClock clock;
    // Atomic because the handler can be called on the posting thread, here the worker.
    std::atomic<int> wakes{0};
    clock.Loop().SetWakeHandler([&] { ++wakes; });

    std::thread worker([&] { clock.Loop().Post([] {}); });
    worker.join();
    EXPECT_EQ(wakes.load(), 1) << "a post from a worker thread";

    clock.Tick();
    wakes = 0;
    auto delay = AwaitDelay(1000);
    EXPECT_EQ(wakes.load(), 1) << "a delay started between ticks";
    auto off = clock.Loop().OnFrame([] {});
    EXPECT_EQ(wakes.load(), 2) << "a frame callback subscribed between ticks";
    // Neither unsubscribing nor the woken wait below raises the count, so it is still 2 after
    // both.
    off();
    auto woken = AwaitUntilWoken([] { return false; });
    EXPECT_EQ(wakes.load(), 2) << "a woken wait needs no frame of its own";
    auto limited = AwaitUntilWokenWithin(3000, [] { return false; });
    EXPECT_EQ(wakes.load(), 3) << "a woken wait with a time limit needs the host's timer";
    clock.Loop().Wake();
    EXPECT_EQ(wakes.load(), 4);

    // Inside a tick nothing is reported: the host asks NextTick after it.
    wakes = 0;
    Task<void> inside;
    clock.Loop().Post([&] { inside = AwaitNextFrame(); });
    EXPECT_EQ(wakes.load(), 1) << "the post itself";
    clock.Tick();
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Now());

    clock.Loop().SetWakeHandler(nullptr);
    clock.Loop().Post([] {});
    EXPECT_EQ(wakes.load(), 1) << "a removed handler hears nothing";
}

TEST(FramePacing, PlansTheHostsTimer) {
    using K = FrameTimerPlan::Kind;
    struct Row {
        TickDue due;
        FrameTimerPlan plan;
    };
    const int64_t now = 10'000;
    // With a 16 ms frame, a due time that is past or at most 16 ms away keeps the repeating timer;
    // from 17 ms on, a single timer covers the whole gap. The last row's ten billion milliseconds
    // are capped at 2147483647, the largest signed 32-bit value.
    const std::vector<Row> table = {
        {TickDue::Now(), {K::EveryFrame, 16}},
        {TickDue::Never(), {K::Stop, 0}},
        {TickDue::At(now - 50), {K::EveryFrame, 16}},
        {TickDue::At(now + 5), {K::EveryFrame, 16}},
        {TickDue::At(now + 16), {K::EveryFrame, 16}},
        {TickDue::At(now + 17), {K::Once, 17}},
        {TickDue::At(now + 2500), {K::Once, 2500}},
        {TickDue::At(now + 10'000'000'000LL), {K::Once, 2147483647}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(PlanFrameTimer(row.due, now, 16), row.plan) << static_cast<int>(row.due.kind) << " " << row.due.atMs;
    }
    EXPECT_EQ(PlanFrameTimer(TickDue::Now(), now, 33), (FrameTimerPlan{K::EveryFrame, 33})) << "the target frame rate";
}
