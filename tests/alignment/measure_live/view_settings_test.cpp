/*
 * Toggles the turned-around view under a fake clock, with a recording button and recording
 * components in place of the real ones. A toggle flips the state and disables the button at once,
 * starts the components one frame apart, and enables the button 900 ms after the last frame wait
 * without waiting for the turns to finish. The remaining tests cover the single view instance and
 * a view destroyed in the middle of a toggle. The clock is declared first in each test, so it
 * outlives the views and stubs that depend on it.
 */
#include "alignment/measure_live/view_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/fake_clock.h"

namespace {

// Logs each call with its clock time, repeated values included, so a test can check both how often
// and when the button changed.
struct Button : ViewSettings::ITurnAroundButton {
    void SetEnabled(bool enabled) override {
        Enabled = enabled;
        Changes.push_back({enabled, platform::FrameLoop::Current().NowMs()});
    }
    bool Enabled = true;
    struct Change {
        bool enabled;
        int64_t atMs;
    };
    std::vector<Change> Changes;
};

// Records each turn with the frame it started in; its own turn never finishes.
struct Rotatable : ViewSettings::RotationAround {
    platform::Task<void> TurnAround(bool isTurnedAround) override {
        Turns.push_back({isTurnedAround, platform::FrameLoop::Current().FrameCount()});
        // Every call hands out the task of the same uncompleted source. A toggle that waited for
        // its components would therefore never complete, and the waits in these tests would run
        // out.
        return Pending.Task();
    }
    struct Turn {
        bool turnedAround;
        uint64_t frame;
    };
    std::vector<Turn> Turns;
    platform::TaskCompletionSource<void> Pending;
};

TEST(ViewSettings, WithoutComponentsAToggleFlipsAndReenablesTheButtonAfter900Ms) {
    platform::FakeClock clock;
    ViewSettings view;
    ASSERT_TRUE(view.OnSceneLoaded({}));
    Button button;
    view.SetTurnAroundButton(&button);
    EXPECT_FALSE(view.IsTurnedAround());
    auto toggle = view.ToggleTurnAround();
    EXPECT_TRUE(view.IsTurnedAround());
    EXPECT_FALSE(button.Enabled);
    // 899 ms and then 1 ms pin the boundary: still disabled just before 900 ms, enabled exactly at
    // it. Without components no frame waits are added.
    clock.Advance(899, 1);
    EXPECT_FALSE(button.Enabled);
    clock.Advance(1, 1);
    EXPECT_TRUE(button.Enabled);
    EXPECT_TRUE(toggle.IsCompleted());
}

TEST(ViewSettings, ComponentsStartOneFrameApartAndTheButtonWaitsFromTheLastFrame) {
    platform::FakeClock clock;
    Rotatable first, second;
    ViewSettings view;
    ASSERT_TRUE(view.OnSceneLoaded({&first, &second}));
    Button button;
    view.SetTurnAroundButton(&button);

    auto toggle = view.ToggleTurnAround();
    // The first component turns inside the call itself, before any tick; the second needs one
    // frame.
    ASSERT_EQ(first.Turns.size(), 1u);
    EXPECT_TRUE(second.Turns.empty());
    clock.Tick(10);
    ASSERT_EQ(second.Turns.size(), 1u);
    EXPECT_EQ(second.Turns[0].frame, first.Turns[0].frame + 1);
    // One more frame passes after the last component has started. With a toggle at time T and 10
    // ms ticks, the second turn starts at T+10, the delay begins at T+20 and the button returns at
    // T+920.
    const int64_t lastFrameWait = clock.NowMs() + 10;
    clock.Tick(10);
    EXPECT_FALSE(button.Enabled);
    // The turns have not finished; the button comes back anyway.
    clock.RunUntil(toggle, 5000, 1);
    ASSERT_TRUE(toggle.IsCompleted());
    ASSERT_EQ(button.Changes.size(), 2u);
    EXPECT_EQ(button.Changes[1].atMs, lastFrameWait + 900);
    EXPECT_TRUE(button.Enabled);
}

TEST(ViewSettings, TwoTogglesTurnEveryComponentTwiceEndingNotTurned) {
    platform::FakeClock clock;
    Rotatable a, b;
    ViewSettings view;
    ASSERT_TRUE(view.OnSceneLoaded({&a, &b}));
    Button button;
    view.SetTurnAroundButton(&button);
    for (int i = 0; i < 2; ++i) {
        auto toggle = view.ToggleTurnAround();
        ASSERT_TRUE(clock.RunUntil(toggle, 5000));
    }
    EXPECT_FALSE(view.IsTurnedAround());
    for (const Rotatable* r : {&a, &b}) {
        ASSERT_EQ(r->Turns.size(), 2u);
        EXPECT_TRUE(r->Turns[0].turnedAround);
        EXPECT_FALSE(r->Turns[1].turnedAround);
    }
}

TEST(ViewSettings, SecondViewDestroysItsOwnSceneObject) {
    platform::FakeClock clock;
    ViewSettings first;
    ASSERT_TRUE(first.OnSceneLoaded({}));
    bool destroyed = false;
    {
        ViewSettings second;
        // The handler must be set before loading, because the refused load is what calls it.
        second.SetDestroyHandler([&] { destroyed = true; });
        EXPECT_FALSE(second.OnSceneLoaded({}));
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(ViewSettings::Instance(), &first);
    }
    // The second view leaving its scope must not clear the instance that the first one holds.
    EXPECT_EQ(ViewSettings::Instance(), &first);
}

TEST(ViewSettings, AViewGoneWhileTurningTouchesNothing) {
    platform::FakeClock clock;
    Button button;
    Rotatable r;
    // The button, the component and the task are declared outside the inner scope so that they
    // outlive the view. The toggle is still pending when the view goes, and 2000 ms is well past
    // the 900 ms delay, so a button left disabled shows that the rest of the toggle did not run on
    // it.
    platform::Task<void> toggle;
    {
        ViewSettings view;
        ASSERT_TRUE(view.OnSceneLoaded({&r}));
        view.SetTurnAroundButton(&button);
        toggle = view.ToggleTurnAround();
    }
    EXPECT_EQ(ViewSettings::Instance(), nullptr);
    clock.Advance(2000);
    EXPECT_FALSE(button.Enabled);
}

}  // namespace
