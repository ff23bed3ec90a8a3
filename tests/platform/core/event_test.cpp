/*
 * Checks through captured lists and counters which event handlers still run after being undone,
 * removed while an invoke is under way, or subscribed once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/event.h"

using namespace platform;

TEST(EventTest, UnsubscribeUndoesAndIsSafeTwiceAndAfterEventIsGone) {
    std::vector<int> got;
    Unsubscribe late;
    {
        Event<int> ev;
        auto a = ev.Subscribe([&](int v) { got.push_back(v); });
        auto b = ev.Subscribe([&](int v) { got.push_back(v * 10); });
        ev.Invoke(1);
        a();
        a();
        ev.Invoke(2);
        // Kept past the event's scope, so the call below undoes a subscription whose event is
        // already destroyed.
        late = b;
    }
    late();
    EXPECT_EQ(got, (std::vector<int>{1, 10, 20}));
}

TEST(EventTest, HandlerRemovedDuringInvokeDoesNotRunAndOnceRunsOnce) {
    Event<> ev;
    int second = 0, once = 0;
    Unsubscribe removeSecond;
    ev.Subscribe([&] { removeSecond(); });
    removeSecond = ev.Subscribe([&] { ++second; });
    ev.SubscribeOnce([&] { ++once; });
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(once, 1);
}
