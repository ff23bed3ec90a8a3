/*
 * Drives coroutine tasks with a FakeClock, so waits fall due by simulated time and a test decides
 * when each frame happens. Tests create the clock before starting tasks that wait, then move it
 * with Tick, Advance or RunFrames and check what has resumed so far. Because nothing resumes
 * between those calls, the checks just before and after a step pin down the exact frame. Only the
 * RunOnWorker tests involve real threads, and their results come back to the loop thread through a
 * tick.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/core/log.h"

using namespace platform;

namespace {

// The name is recorded after the wait, so the trace shows the order of resumption, not of
// starting. With a null trace nothing is recorded. The name is taken by value and lives in the
// coroutine frame, but the vector behind trace must outlive the wait.
Task<int> DelayedValue(int ms, int value, std::vector<std::string>* trace = nullptr, std::string name = "") {
    co_await Delay(ms);
    if (trace) trace->push_back(name);
    co_return value;
}

Task<void> Throwing(int ms) {
    co_await Delay(ms);
    throw std::runtime_error("boom");
}

TEST(TaskTest, EagerBodyRunsUntilFirstSuspension) {
    FakeClock clock;
    std::vector<int> steps;
    auto task = Spawn([&]() -> Task<void> {
        steps.push_back(1);
        co_await NextFrame();
        steps.push_back(2);
    });
    // The clock has not ticked yet, so step 1 can only have run inside the Spawn call.
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_FALSE(task.IsCompleted());
    clock.Tick();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    EXPECT_TRUE(task.IsCompleted());
}

TEST(TaskTest, DelayCompletesOnFirstFrameAtOrAfterDueTime) {
    struct Case {
        int delayMs;
        int frameMs;
        int64_t expectedCompletionMs;
    };
    // At 16 ms a frame, six frames reach 96, short of 100, so that wait ends on the seventh at
    // 112. A delay of 96 is met exactly by the sixth. Zero and negative delays still take one
    // frame.
    for (auto c : {Case{100, 16, 112}, Case{96, 16, 96}, Case{0, 16, 16}, Case{-5, 16, 16}, Case{14000, 100, 14000}}) {
        FakeClock clock;
        int64_t completedAt = -1;
        auto t = Spawn([&]() -> Task<void> {
            co_await Delay(c.delayMs);
            completedAt = FrameLoop::Current().NowMs();
        });
        clock.RunUntil(t, 100000, c.frameMs);
        EXPECT_EQ(completedAt, c.expectedCompletionMs) << "delay " << c.delayMs;
    }
}

// The due times are a: 0+100=100, b: 10+50=60 and c: 10+90=100. One tick to 210 makes all three
// due in the same frame, so frame order cannot hide a wrong sort. The tie at 100 goes to a, which
// started first.
TEST(TaskTest, DueWaitsResumeInDueOrderThenStartOrder) {
    FakeClock clock;
    std::vector<std::string> trace;
    auto a = DelayedValue(100, 1, &trace, "a100");
    clock.Tick(10);  // t = 10
    auto b = DelayedValue(50, 2, &trace, "b60");
    auto c = DelayedValue(90, 3, &trace, "c100");
    clock.Tick(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"b60", "a100", "c100"}));
}

TEST(TaskTest, AwaitersResumeSynchronouslyInOrderWhenTaskCompletes) {
    FakeClock clock;
    std::vector<std::string> trace;
    auto inner = DelayedValue(32, 7);
    // Kept in a named variable because the coroutine body reaches its captures through the
    // closure, which must live until the body has finished.
    auto awaiter = [&](std::string name) -> Task<void> {
        int v = co_await inner;
        trace.push_back(name + std::to_string(v));
    };
    auto first = awaiter("first");
    auto second = awaiter("second");
    // Time stops just as inner falls due, so an awaiter put off to a later frame would be missing
    // from the trace.
    clock.Advance(32);
    EXPECT_EQ(trace, (std::vector<std::string>{"first7", "second7"}));
    EXPECT_TRUE(first.IsCompleted() && second.IsCompleted());
}

// A wait begun while a frame is running must not be satisfied by that same frame, or the first
// tick would run straight through to 3. Delay(0) follows the same rule.
TEST(TaskTest, WaitStartedDuringFrameRunsNextFrame) {
    FakeClock clock;
    int frames = 0;
    auto t = Spawn([&]() -> Task<void> {
        co_await NextFrame();
        ++frames;
        co_await NextFrame();
        ++frames;
        co_await Delay(0);
        ++frames;
    });
    clock.Tick();
    EXPECT_EQ(frames, 1);
    clock.Tick();
    EXPECT_EQ(frames, 2);
    clock.Tick();
    EXPECT_EQ(frames, 3);
}

TEST(TaskTest, ExceptionReachesAwaiter) {
    FakeClock clock;
    std::string caught;
    auto t = Spawn([&]() -> Task<void> {
        try {
            co_await Throwing(20);
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    clock.Advance(40);
    EXPECT_EQ(caught, "boom");
    // The exception was caught inside the body, so the outer task does not count as faulted.
    EXPECT_TRUE(t.IsCompletedSuccessfully());
}

TEST(TaskTest, ForgetKeepsTaskRunningAndLogsEscapedException) {
    Log::ScopedCapture log;
    FakeClock clock;
    bool ran = false;
    // No awaiter is there to receive the exception, so the log is the only place it can show,
    // under the label given here.
    Forget(Spawn([&]() -> Task<void> {
        co_await Delay(50);
        ran = true;
        throw std::runtime_error("escaped");
    }), "background");
    clock.Advance(64);
    EXPECT_TRUE(ran);
    EXPECT_EQ(log.Count("escaped"), 1u);
    EXPECT_TRUE(log.Contains("background"));
}

TEST(TaskTest, WhenAllWaitsForEveryTaskAndRethrowsFirstFailure) {
    FakeClock clock;
    std::vector<Task<int>> tasks{DelayedValue(30, 1), DelayedValue(10, 2), DelayedValue(50, 3)};
    auto all = WhenAll(tasks);
    // At 32 the waits of 30 and 10 are over but the one of 50 is not.
    clock.Advance(32);
    EXPECT_FALSE(all.IsCompleted());
    clock.Advance(32);
    EXPECT_TRUE(all.IsCompletedSuccessfully());

    // These waits count from 64, where the clock now stands: the failure is due at 74 and the
    // other task at 104.
    std::vector<Task<void>> failing{Throwing(10), Spawn([&]() -> Task<void> { co_await Delay(40); })};
    auto f = WhenAll(failing);
    clock.Advance(20);
    EXPECT_FALSE(f.IsCompleted()) << "must wait for the others even after a failure";
    clock.Advance(32);
    EXPECT_TRUE(f.IsFaulted());
}

TEST(TaskTest, WhenAnyGivesIndexOfFirstCompleted) {
    FakeClock clock;
    std::vector<Task<int>> tasks{DelayedValue(100, 1), DelayedValue(20, 2), DelayedValue(50, 3)};
    auto any = WhenAny(tasks);
    clock.Advance(32);
    ASSERT_TRUE(any.IsCompleted());
    // This is the position in the vector, not the value: the 20 ms task sits at index 1 and
    // returns 2.
    EXPECT_EQ(any.Result(), 1);
    // Already completed tasks: the lowest index wins at once.
    std::vector<Task<int>> done{Task<int>::FromResult(5), Task<int>::FromResult(6)};
    auto now = WhenAny(done);
    ASSERT_TRUE(now.IsCompleted());
    EXPECT_EQ(now.Result(), 0);
}

TEST(TaskTest, TimeoutPatternWithWhenAny) {
    FakeClock clock;
    TaskCompletionSource<int> reply;
    auto withTimeout = Spawn([&]() -> Task<int> {
        auto timeout = Spawn([]() -> Task<int> {
            co_await Delay(5000);
            co_return -1;
        });
        std::vector<Task<int>> race{reply.Task(), timeout};
        int idx = co_await WhenAny(race);
        // Index 0 means the reply finished first, so its result can be read. Otherwise it may
        // still be pending.
        co_return idx == 0 ? reply.Task().Result() : -1;
    });
    clock.Advance(4990);
    EXPECT_FALSE(withTimeout.IsCompleted());
    clock.Advance(16);
    ASSERT_TRUE(withTimeout.IsCompleted());
    EXPECT_EQ(withTimeout.Result(), -1);
    EXPECT_TRUE(reply.TrySetResult(3));  // a late reply goes nowhere, and does not crash
}

TEST(TaskTest, CompletionSourceResumesSynchronouslyAndOnlyOnce) {
    FakeClock clock;
    TaskCompletionSource<std::string> tcs;
    std::string got;
    auto t = Spawn([&]() -> Task<void> { got = co_await tcs.Task(); });
    EXPECT_TRUE(tcs.TrySetResult("x"));
    // No tick has happened, so the waiting body must have resumed inside TrySetResult.
    EXPECT_EQ(got, "x");
    EXPECT_FALSE(tcs.TrySetResult("y"));
    EXPECT_FALSE(tcs.TrySetCanceled());
    EXPECT_EQ(tcs.Task().Result(), "x");
}

TEST(TaskTest, CancellationIsNoticedWithinAFrame) {
    FakeClock clock;
    CancellationTokenSource cts;
    bool cancelled = false;
    auto t = Spawn([&]() -> Task<void> {
        try {
            co_await Delay(100000, cts.Token());
        } catch (const OperationCanceledException&) {
            cancelled = true;
        }
    });
    clock.Advance(160);
    cts.Cancel();
    // Cancel does not resume the waiter itself; the wait sees the token on the next frame.
    EXPECT_FALSE(cancelled);
    clock.Tick();
    EXPECT_TRUE(cancelled);

    // WaitUntil with a token, and a token cancelled by CancelAfter.
    CancellationTokenSource later;
    later.CancelAfter(200);
    bool untilCancelled = false;
    auto u = Spawn([&]() -> Task<void> {
        try {
            co_await WaitUntil([] { return false; }, later.Token());
        } catch (const OperationCanceledException&) {
            untilCancelled = true;
        }
    });
    // 192 is short of the 200 ms set above, and 32 more passes it. The condition is never true, so
    // only the token can end this wait.
    clock.Advance(192);
    EXPECT_FALSE(untilCancelled);
    clock.Advance(32);
    EXPECT_TRUE(untilCancelled);
}

TEST(TaskTest, WaitUntilTestsOncePerFrame) {
    FakeClock clock;
    int calls = 0;
    bool flag = false;
    auto t = Spawn([&]() -> Task<void> {
        co_await WaitUntil([&] {
            ++calls;
            return flag;
        });
    });
    clock.RunFrames(3);
    // Testing the condition when the wait starts as well would give 4 here.
    EXPECT_EQ(calls, 3);
    flag = true;
    clock.Tick();
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(calls, 4);
}

TEST(TaskTest, WorkerRoundTripResumesOnTheLoopThread) {
    FakeClock clock;
    auto mainThread = std::this_thread::get_id();
    std::thread::id workerThread, resumedThread;
    auto t = Spawn([&]() -> Task<int> {
        int r = co_await RunOnWorker([&] {
            workerThread = std::this_thread::get_id();
            return 6 * 7;
        });
        resumedThread = std::this_thread::get_id();
        co_return r;
    });
    while (!t.IsCompleted()) {
        // This blocks in real time until the worker posts or a second passes; the tick then lets
        // the loop take the result in.
        clock.Loop().WaitForPosted(std::chrono::milliseconds(1000));
        clock.Tick();
    }
    EXPECT_EQ(t.Result(), 42);
    EXPECT_NE(workerThread, mainThread);
    EXPECT_EQ(resumedThread, mainThread);

    auto failing = RunOnWorker([]() -> int { throw std::runtime_error("worker failed"); });
    while (!failing.IsCompleted()) {
        clock.Loop().WaitForPosted(std::chrono::milliseconds(1000));
        clock.Tick();
    }
    EXPECT_TRUE(failing.IsFaulted());
}

// A worker's real time is no frame-clock time: its result is in by the next frame however long
// the machine takes to run it, so tests do not depend on the machine's load.
TEST(TaskTest, TheTestClockTakesAWorkersResultInBeforeItsNextFrame) {
    FakeClock clock;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    auto t = Spawn([&]() -> Task<int> {
        co_return co_await RunOnWorker([released] {
            released.wait();
            return 6 * 7;
        });
    });
    // The job is still held at released.wait(), so the task cannot have finished, however fast the
    // worker is.
    EXPECT_FALSE(t.IsCompleted());
    go.set_value();  // from here the job runs at whatever pace the machine allows
    clock.Tick();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 42);
}

TEST(TaskTest, DestroyingTheLoopFreesWaitingChains) {
    auto probe = std::make_shared<int>(1);
    std::weak_ptr<int> weak = probe;
    {
        FakeClock clock;
        // The pointer is a parameter, not a capture, so its copy lives in the coroutine frame and
        // the weak pointer shows whether that frame still exists.
        auto inner = [](std::shared_ptr<int> p) -> Task<void> { co_await Delay(100000); }(probe);
        auto outer = [](Task<void> t, std::shared_ptr<int> p) -> Task<void> { co_await t; }(inner, probe);
        probe.reset();
        clock.Tick();
        EXPECT_FALSE(weak.expired());
    }
    // Locals go in reverse order, so outer and inner are destroyed before clock. What is left of
    // the waiting chain must then be freed with the loop.
    EXPECT_TRUE(weak.expired());
}

TEST(TaskTest, PostedCallbacksRunAtStartOfNextFrameInOrder) {
    FakeClock clock;
    std::vector<int> order;
    auto t = Spawn([&]() -> Task<void> {
        co_await NextFrame();
        order.push_back(2);
    });
    // Joining the thread guarantees the callback is queued before the tick. It was queued after
    // the wait began, yet must run ahead of it.
    std::thread([&] { clock.Loop().Post([&] { order.push_back(1); }); }).join();
    auto unsub = clock.Loop().OnFrame([&] { order.push_back(3); });
    clock.Tick();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    unsub();
    // Unsubscribing a second time must do no harm.
    unsub();
    clock.Tick();
    EXPECT_EQ(order.size(), 3u);
}

}  // namespace
