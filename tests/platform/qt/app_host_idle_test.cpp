#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <thread>

#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/scene.h"
#include "platform/qt/app_host.h"
#include "platform/qt/panel.h"

using platform::AppHost;
using platform::FrameTimerPlan;
using Kind = platform::FrameTimerPlan::Kind;

namespace {

// Lets Qt deliver what is queued (and any timer that is due) for a short stretch of real time.
void ProcessEventsFor(int ms) {
    QElapsedTimer stretch;
    stretch.start();
    while (stretch.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

platform::Task<void> AwaitDelay(int64_t ms) { co_await platform::Delay(ms); }

}  // namespace

// Tests tick the app's frames on a fake clock: the host takes that loop, the scenes it makes
// update on its ticks, and neither input nor time ticks it from the host's side.
TEST(AppHostIdle, AHostOnAnOutsideLoopNeverTicksItAndItsScenesRunOnIt) {
    platform::FakeClock clock;
    {
        AppHost host(clock.Loop());
        EXPECT_EQ(&host.Loop(), &clock.Loop());
        EXPECT_EQ(&platform::FrameLoop::Current(), &clock.Loop());
        EXPECT_EQ(host.FrameTimer().kind, Kind::Stop);
        int updates = 0;
        host.Scenes().Register("Counting", [&updates](platform::scene::Scene& scene) {
            struct Counter : platform::scene::Component {
                explicit Counter(int* n) : N(n) {}
                void Update() override { ++*N; }
                int* N;
            };
            scene.CreateObject("counter").AddComponent<Counter>(&updates);
        });
        host.Scenes().LoadSceneNow("Counting");
        host.Window().show();
        const uint64_t frames = clock.Loop().FrameCount();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&host.Window(), &press);
        host.SetTargetFrameRate(30);
        ProcessEventsFor(120);
        EXPECT_EQ(clock.Loop().FrameCount(), frames) << "the host ticked the outside loop";
        EXPECT_EQ(updates, 0);
        EXPECT_EQ(host.FrameTimer().kind, Kind::Stop);
        clock.RunFrames(3);
        EXPECT_EQ(updates, 3);
    }
    EXPECT_EQ(&platform::FrameLoop::Current(), &clock.Loop()) << "the host gives the loop back";
}

TEST(AppHostIdle, AHostWithNothingDueStopsItsFrameTimerAndTicksNoMore) {
    AppHost host;
    EXPECT_EQ(host.FrameTimer().kind, Kind::EveryFrame) << "a new host ticks its first frames";
    host.RunFrame();
    EXPECT_EQ(host.FrameTimer().kind, Kind::Stop);
    const uint64_t frames = host.Loop().FrameCount();
    ProcessEventsFor(120);
    EXPECT_EQ(host.Loop().FrameCount(), frames) << "no wake-ups while nothing is due";
}

TEST(AppHostIdle, WorkReArmsTheFrameTimer) {
    AppHost host;
    host.RunFrame();
    ASSERT_EQ(host.FrameTimer().kind, Kind::Stop);

    // A delay: from the frame after it started, one shot at its due time.
    auto delay = AwaitDelay(5000);
    EXPECT_EQ(host.FrameTimer().kind, Kind::EveryFrame);
    host.RunFrame();
    const auto plan = host.FrameTimer();
    EXPECT_EQ(plan.kind, Kind::Once);
    EXPECT_GT(plan.intervalMs, 4000);
    EXPECT_LE(plan.intervalMs, 5000);

    // A post from a worker thread reaches the sleeping host through its event queue.
    bool ran = false;
    std::thread worker([&] { host.Loop().Post([&] { ran = true; }); });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.FrameTimer().kind, Kind::EveryFrame);
    host.RunFrame();
    EXPECT_TRUE(ran);
    EXPECT_EQ(host.FrameTimer().kind, Kind::Once) << "back to sleep until the delay";

    // Input on the window.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &move);
    EXPECT_EQ(host.FrameTimer().kind, Kind::EveryFrame);

    // A panel asked to lay out again wakes the host, lays out once and lets it sleep.
    host.RunFrame();
    platform::ui::Panel panel;
    host.RunFrame();
    panel.RequestLayout();
    EXPECT_EQ(host.FrameTimer().kind, Kind::EveryFrame);
    host.RunFrame();
    EXPECT_EQ(host.FrameTimer().kind, Kind::Once);
}
