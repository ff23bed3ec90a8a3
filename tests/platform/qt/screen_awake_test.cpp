// Holding the screen saver off: the desktop is asked on a thread of its own, so a slow or missing
// session bus never holds up a frame, and whatever was granted is given back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "platform/core/fake_clock.h"
#include "platform/qt/screen_awake.h"

using platform::ScreenAwake;

namespace {

// A desktop that records what it is asked; an Inhibit can be held until the test lets it answer.
struct FakeDesktop {
    std::mutex mutex;
    std::vector<std::string> calls;
    int held = 0;
    unsigned nextCookie = 7;
    bool hasService = true;
    std::shared_future<void> gate;

    ScreenAwake::Desktop Make() {
        ScreenAwake::Desktop d;
        d.Inhibit = [this]() -> ScreenAwake::Desktop::Granted {
            if (gate.valid()) gate.wait();
            std::lock_guard lock(mutex);
            calls.push_back("inhibit");
            if (!hasService) return {std::nullopt, "no screen saver service"};
            ++held;
            return {nextCookie++, {}};
        };
        d.Release = [this](unsigned cookie) {
            std::lock_guard lock(mutex);
            calls.push_back("release " + std::to_string(cookie));
            --held;
        };
        return d;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    int Held() {
        std::lock_guard lock(mutex);
        return held;
    }
};

// Ticks until the answer of the request thread has come back to the loop.
bool AnswerArrives(platform::FakeClock& clock, ScreenAwake& awake) {
    for (int i = 0; i < 200 && !awake.Held(); ++i) {
        clock.Loop().WaitForPosted(std::chrono::milliseconds(50));
        clock.Tick();
    }
    return awake.Held();
}

TEST(ScreenAwake, TheRequestReturnsAtOnceWhileTheDesktopIsStillLookedFor) {
    platform::FakeClock clock;
    FakeDesktop desktop;
    std::promise<void> open;
    desktop.gate = open.get_future().share();
    {
        ScreenAwake awake(desktop.Make());
        // The desktop cannot answer before the gate opens: the call must not wait for it.
        awake.SetKeepAwake(true);
        EXPECT_TRUE(awake.Wanted());
        EXPECT_FALSE(awake.Held());
        clock.RunFrames(3);
        EXPECT_FALSE(awake.Held()) << "not granted yet";
        open.set_value();
        ASSERT_TRUE(AnswerArrives(clock, awake));
        EXPECT_EQ(desktop.Held(), 1);

        awake.SetKeepAwake(false);
        EXPECT_FALSE(awake.Held()) << "off at once";
        awake.SetKeepAwake(true);
        ASSERT_TRUE(AnswerArrives(clock, awake));
    }
    // Whatever was granted has been given back by the end, in order.
    EXPECT_EQ(desktop.Held(), 0);
    const auto calls = desktop.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "inhibit");
    EXPECT_EQ(calls.back().rfind("release", 0), 0u) << calls.back();
}

TEST(ScreenAwake, WithoutAServiceNothingIsHeldAndNothingIsGivenBack) {
    platform::FakeClock clock;
    FakeDesktop desktop;
    desktop.hasService = false;
    {
        ScreenAwake awake(desktop.Make());
        awake.SetKeepAwake(true);
        for (int i = 0; i < 50 && desktop.Calls().empty(); ++i) {
            clock.Loop().WaitForPosted(std::chrono::milliseconds(50));
            clock.Tick();
        }
        clock.RunFrames(2);
        EXPECT_FALSE(awake.Held());
    }
    EXPECT_EQ(desktop.Calls(), std::vector<std::string>{"inhibit"});
}

TEST(ScreenAwake, QuickChangesEndInTheLastOneAndAnEndWhileAskingStillGivesItBack) {
    platform::FakeClock clock;
    FakeDesktop desktop;
    std::promise<void> open;
    desktop.gate = open.get_future().share();
    {
        ScreenAwake awake(desktop.Make());
        for (bool on : {true, false, true, false, true}) awake.SetKeepAwake(on);
        open.set_value();
        ASSERT_TRUE(AnswerArrives(clock, awake));
        EXPECT_EQ(desktop.Held(), 1) << "one request held, however many were made";
    }
    EXPECT_EQ(desktop.Held(), 0);

    // Ended before the desktop answered: the late grant is given back too.
    FakeDesktop slow;
    std::promise<void> late;
    slow.gate = late.get_future().share();
    std::thread opener;
    {
        ScreenAwake awake(slow.Make());
        awake.SetKeepAwake(true);
        opener = std::thread([&late] { late.set_value(); });
    }
    opener.join();
    EXPECT_EQ(slow.Held(), 0);
    // Either the request was dropped before it was made, or what was granted was given back.
    const auto calls = slow.Calls();
    EXPECT_TRUE(calls.empty() || (calls.size() == 2 && calls[0] == "inhibit")) << calls.size();
}

}  // namespace
