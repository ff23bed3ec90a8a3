/*
 * Checks that an async semaphore grants permits in arrival order, and that a thread-safe queue
 * stays first in, first out. The semaphore tests run on one thread under a FakeClock. Release only
 * promises a permit, and the waiting coroutine goes on during the next Tick, so its effects are
 * checked after ticking.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/async_semaphore.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/core/thread_safe_queue.h"

using namespace platform;

namespace {

TEST(AsyncSemaphoreTest, FreePermitCompletesAtOnce) {
    FakeClock clock;
    AsyncSemaphore sem(1);
    auto t = sem.WaitAsync();
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(sem.CurrentCount(), 0);
    EXPECT_FALSE(sem.TryWait());
}

TEST(AsyncSemaphoreTest, WaitersAreServedInOrderOnTheNextFrame) {
    FakeClock clock;
    AsyncSemaphore sem(0);
    std::vector<int> order;
    // The coroutine reaches its captures through this closure object, so the closure must outlive
    // every suspended waiter.
    auto waiter = [&](int id) -> Task<void> {
        co_await sem.WaitAsync();
        order.push_back(id);
    };
    auto a = waiter(1), b = waiter(2), c = waiter(3);
    sem.Release();
    EXPECT_TRUE(order.empty()) << "resumes on the next frame, not inside Release";
    clock.Tick();
    EXPECT_EQ(order, std::vector<int>{1});
    sem.Release(2);
    clock.Tick();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(sem.CurrentCount(), 0);
}

TEST(AsyncSemaphoreTest, CountHasNoUpperBound) {
    FakeClock clock;
    AsyncSemaphore sem(1);
    sem.Release();
    // The starting count is no ceiling: 1 + 1 + 3 gives 5.
    sem.Release(3);
    EXPECT_EQ(sem.CurrentCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(sem.WaitAsync().IsCompleted());
    EXPECT_FALSE(sem.WaitAsync().IsCompleted());
}

TEST(AsyncSemaphoreTest, NewcomerDoesNotOvertakeQueuedWaiter) {
    FakeClock clock;
    AsyncSemaphore sem(0);
    std::vector<int> order;
    auto first = Spawn([&]() -> Task<void> {
        co_await sem.WaitAsync();
        order.push_back(1);
    });
    sem.Release();
    // The permit is promised to the queued waiter even before it resumes.
    auto second = sem.WaitAsync();
    EXPECT_FALSE(second.IsCompleted());
    clock.Tick();
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_FALSE(second.IsCompleted());
}

TEST(AsyncSemaphoreTest, CancelledWaiterLeavesQueueAndKeepsPermitsForOthers) {
    FakeClock clock;
    AsyncSemaphore sem(0);
    CancellationTokenSource cts;
    bool cancelled = false;
    auto a = Spawn([&]() -> Task<void> {
        try {
            co_await sem.WaitAsync(cts.Token());
        } catch (const OperationCanceledException&) {
            cancelled = true;
        }
    });
    // Queued behind a, so the single later permit reaches b only if cancelling took a out of the
    // queue.
    auto b = sem.WaitAsync();
    cts.Cancel();
    clock.Tick();
    EXPECT_TRUE(cancelled);
    sem.Release();
    clock.Tick();
    EXPECT_TRUE(b.IsCompleted());
    EXPECT_EQ(sem.CurrentCount(), 0);
}

TEST(ThreadSafeQueueTest, FifoAcrossThreads) {
    ThreadSafeQueue<int> q;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) q.Enqueue(i);
    });
    // After the join all 100 values are queued, so a false TryDequeue means the end and not a slow
    // producer.
    producer.join();
    int v = -1, expected = 0;
    while (q.TryDequeue(v)) EXPECT_EQ(v, expected++);
    EXPECT_EQ(expected, 100);
}

}  // namespace
