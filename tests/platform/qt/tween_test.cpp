/*
 * Runs tweens and sequences on a fake clock and checks what they write, when they finish and how
 * they can be stopped. A tween reads its start through a getter and writes through a setter on
 * clock frames, so nothing moves until a test advances the clock. Most tests work on the fixture's
 * single value, and linear easing keeps the expected numbers simple fractions of the elapsed time.
 */
#include <gtest/gtest.h>

#include "platform/core/fake_clock.h"
#include "platform/core/awaitables.h"
#include "platform/qt/tween.h"

using namespace platform;
namespace tw = platform::tween;

namespace {

struct TweenFixture : ::testing::Test {
    FakeClock clock;
    float value = 0;
    tw::Tween MakeLinear(float to, int ms) {
        // Both lambdas capture the fixture, so the tween reads and writes the member value
        // directly. A later SetEase on the result replaces the linear easing.
        return tw::To<float>([this] { return value; }, [this](float v) { value = v; }, to, ms).SetEase(QEasingCurve::Linear);
    }
};

TEST_F(TweenFixture, MovesFromTheStartValueToTheEndOnTheFrameClock) {
    value = 10;
    int completions = 0;
    auto t = MakeLinear(20, 200).OnComplete([&] { ++completions; });
    EXPECT_EQ(value, 10);
    clock.Advance(100);
    // Half of 200 ms has passed: 10 + (20 - 10) * 0.5 = 15.
    EXPECT_NEAR(value, 15, 0.01);
    EXPECT_TRUE(t.IsActive());
    clock.Advance(100);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsActive());
    clock.Advance(100);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, StartValueIsTakenWhenTheDelayEnds) {
    // The wait ends at 50 ms, when value is already 50. Half of the run later it is 50 + (100 -
    // 50) * 0.5 = 75; a start taken at creation would give 50. The reported duration includes the
    // delay.
    auto t = MakeLinear(100, 100).SetDelay(50);
    clock.Advance(40);
    value = 50;  // changed during the delay
    clock.Advance(10);
    clock.Advance(50);
    EXPECT_NEAR(value, 75, 0.01);
    EXPECT_EQ(t.DurationMs(), 150);
}

TEST_F(TweenFixture, EasingShapesTheProgress) {
    auto t = MakeLinear(100, 100).SetEase(QEasingCurve::OutCubic);
    clock.Advance(50);
    // OutCubic at half time is 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_NEAR(value, 87.5, 0.01);
}

TEST_F(TweenFixture, KillStopsWhereItIsAndKillCompleteJumpsToTheEnd) {
    int completions = 0;
    auto a = MakeLinear(100, 100).OnComplete([&] { ++completions; });
    clock.Advance(50);
    a.Kill();
    clock.Advance(100);
    EXPECT_NEAR(value, 50, 0.01);
    EXPECT_EQ(completions, 0);
    // A plain Kill skips OnComplete but still finishes the completion task, so code awaiting it is
    // not left hanging.
    EXPECT_TRUE(a.Completion().IsCompleted());

    auto b = MakeLinear(0, 100).OnComplete([&] { ++completions; });
    b.Kill(true);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, KillTweensOfATargetLeavesOthers) {
    int owner = 0;
    float other = 0;
    // The target is just a tag for finding the tween; the tween itself still writes to value.
    MakeLinear(100, 100).SetTarget(&owner);
    // The returned handle is dropped at once and the tween still runs to its end, so a handle does
    // not keep its tween alive.
    tw::To<float>([&] { return other; }, [&](float v) { other = v; }, 100, 100).SetEase(QEasingCurve::Linear);
    EXPECT_EQ(tw::KillTweensOf(&owner), 1);
    clock.Advance(100);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(other, 100);
}

TEST_F(TweenFixture, SequencePlaysAppendJoinIntervalAndCallbacksInOrder) {
    float b = 0;
    std::vector<std::pair<std::string, int64_t>> log;
    tw::Sequence seq;
    // Join starts together with the step appended before it. The timeline is value 0 to 100 ms, b
    // 0 to 50 ms, a pause until 200 ms, the callback at 200 ms, then value again until 300 ms.
    seq.Append(MakeLinear(100, 100))
        .Join(tw::To<float>([&] { return b; }, [&](float v) { b = v; }, 10, 50).SetEase(QEasingCurve::Linear))
        .AppendInterval(100)
        .AppendCallback([&] { log.push_back({"callback", clock.NowMs()}); })
        .Append(MakeLinear(0, 100))
        .OnComplete([&] { log.push_back({"done", clock.NowMs()}); });
    EXPECT_EQ(seq.DurationMs(), 300);
    clock.Advance(50);
    EXPECT_NEAR(value, 50, 0.01);
    EXPECT_EQ(b, 10);
    clock.Advance(140);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(log.size(), 0u);
    clock.Advance(10);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].second, 200);
    // This tween was built while value was 0, so reaching 50 halfway shows that its start of 100
    // was read when its turn came.
    clock.Advance(50);
    EXPECT_NEAR(value, 50, 0.01);
    clock.Advance(50);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].first, "done");
}

TEST_F(TweenFixture, ColoursRotationsAndVectorsBlend) {
    QColor c(0, 0, 0, 255);
    QQuaternion q;
    QVector3D p(0, 0, 0);
    tw::To<QColor>([&] { return c; }, [&](QColor v) { c = v; }, QColor(200, 100, 0, 255), 100).SetEase(QEasingCurve::Linear);
    // Two tweens share c. The first writes alpha 255 along with the colour, so the expected alpha
    // comes out if this later one is applied after it and leaves red, green and blue alone.
    tw::ToAlpha([&] { return c; }, [&](QColor v) { c = v; }, 0.0f, 100).SetEase(QEasingCurve::Linear);
    tw::To<QQuaternion>([&] { return q; }, [&](QQuaternion v) { q = v; }, QQuaternion::fromAxisAndAngle(0, 0, 1, 90), 100)
        .SetEase(QEasingCurve::Linear);
    tw::To<QVector3D>([&] { return p; }, [&](QVector3D v) { p = v; }, QVector3D(2, 4, 6), 100).SetEase(QEasingCurve::Linear);
    clock.Advance(50);
    EXPECT_NEAR(c.alphaF(), 0.5, 0.02);
    EXPECT_NEAR(p.y(), 2.0f, 0.01f);
    float angle = 0;
    QVector3D axis;
    q.getAxisAndAngle(&axis, &angle);
    EXPECT_NEAR(angle, 45.0f, 0.1f);
    clock.Advance(50);
    EXPECT_EQ(c.red(), 200);
    EXPECT_EQ(c.alpha(), 0);
}

TEST_F(TweenFixture, CompletionTaskResumesAnAwaiter) {
    bool resumed = false;
    auto t = MakeLinear(1, 100);
    auto task = Spawn([&]() -> Task<void> {
        co_await t.Completion();
        resumed = true;
    });
    clock.Advance(50);
    EXPECT_FALSE(resumed);
    clock.Advance(50);
    // The awaiter resumes inside the Advance that ends the tween, with no Qt event loop running.
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(task.IsCompleted());
}

}  // namespace
