// The sweep ring: anchoring, filling along the shorter arc, the batched animated reset on the
// frame loop and its cancellation, capture and restore, and its three strokes; the static tick
// ring's range.
#include <gtest/gtest.h>

#include "platform/core/awaitables.h"
#include "tests/ui/visuals/rings_test_support.h"
#include "ui/visuals/radial_tick_sweep.h"

using namespace platform::ui;

namespace {

struct SweepRing : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        ring = Make<RadialTickSweep>();
    }
    std::vector<int> FilledTicks() const {
        std::vector<int> out;
        for (int i = 0; i < ring->TickCount(); ++i) {
            if (ring->IsFilled(i)) out.push_back(i);
        }
        return out;
    }
    RadialTickSweep* ring = nullptr;
};

TEST_F(SweepRing, TheFirstFillAnchorsLaterOnesFillTheShorterArc) {
    ring->Fill(10);
    EXPECT_TRUE(FilledTicks().empty());
    ring->Fill(20);
    EXPECT_EQ(FilledTicks(), (std::vector<int>{4, 5, 6, 7}));  // not the anchor at 9 degrees

    struct Case {
        float target;
        int count;
        int first;
        int last;
    };
    // From an anchor at 0: backward through 357 .. 270, forward for exactly half a turn.
    for (const Case c : {Case{270, 30, 90, 119}, Case{180, 60, 1, 60}, Case{0, 1, 0, 0}, Case{4.5f, 2, 1, 2}}) {
        ring->ResetFillImmediate();
        ring->Fill(0);
        ring->Fill(c.target);
        const auto filled = FilledTicks();
        ASSERT_EQ(static_cast<int>(filled.size()), c.count) << c.target;
        EXPECT_EQ(filled.front(), c.first) << c.target;
        EXPECT_EQ(filled.back(), c.last) << c.target;
    }
    ring->SetStepDeg(7);
    EXPECT_EQ(ring->TickCount(), 52);
    EXPECT_TRUE(FilledTicks().empty());  // a new step clears the fill
}

TEST_F(SweepRing, AnimatedResetClearsInBatchesClockwise) {
    struct Case {
        int filled;
        int perStep;
        int waits;
    };
    // 0.7 s in 32 ms steps: 22 steps; 120 ticks go 6 at a time in 20 batches.
    for (const Case c : {Case{120, 6, 20}, Case{5, 1, 5}, Case{44, 2, 22}}) {
        ring->ResetFillImmediate();
        ring->Fill(0);
        ring->Fill(static_cast<float>(3 * c.filled));  // a forward sweep of c.filled ticks (120: full turn)
        if (c.filled == 120) {
            ring->Fill(180);
            ring->Fill(0);
        }
        ASSERT_EQ(static_cast<int>(FilledTicks().size()), c.filled);
        auto reset = ring->ResetFill(0.7f, 32);
        EXPECT_TRUE(ring->IsResetting());
        EXPECT_EQ(static_cast<int>(FilledTicks().size()), c.filled - c.perStep);  // first batch at once
        const int firstCleared = 1;
        EXPECT_FALSE(ring->IsFilled(firstCleared));
        int waits = 1;
        while (!reset.IsCompleted() && waits < 100) {
            const int before = ring->FilledCount();
            clock.Advance(32);
            if (!reset.IsCompleted()) {
                ++waits;
                EXPECT_EQ(ring->FilledCount(), before - c.perStep);
            }
        }
        EXPECT_TRUE(reset.IsCompleted());
        EXPECT_EQ(waits, c.waits) << c.filled;
        EXPECT_TRUE(FilledTicks().empty());
        EXPECT_TRUE(ring->NeedsAnchor());
        EXPECT_FALSE(ring->IsResetting());
    }
    // Nothing filled: cleared at once, no wait.
    auto empty = ring->ResetFill(0.7f, 32);
    EXPECT_TRUE(empty.IsCompleted());
    EXPECT_TRUE(ring->NeedsAnchor());
}

TEST_F(SweepRing, AFillDuringAResetIsWipedWhenTheCancelledResetWakes) {
    ring->Fill(0);
    ring->Fill(90);
    auto reset = ring->ResetFill(0.7f, 32);
    clock.Advance(32);
    ring->Fill(100);  // cancels the reset; this fill is kept for now (kept as designed)
    EXPECT_FALSE(FilledTicks().empty());
    clock.Tick();
    EXPECT_TRUE(reset.IsCompleted());
    EXPECT_TRUE(FilledTicks().empty());  // the cancelled run cleared everything on waking
    EXPECT_TRUE(ring->NeedsAnchor());
    ring->Fill(120);  // a new sweep starts where the shaft is
    EXPECT_TRUE(FilledTicks().empty());
    ring->Fill(126);
    EXPECT_EQ(FilledTicks(), (std::vector<int>{41, 42}));
}

TEST_F(SweepRing, CaptureAndApplyRestoreTheFill) {
    ring->Fill(0);
    ring->Fill(30);
    ring->SetCursor(30);
    const auto state = ring->CaptureState();
    ASSERT_EQ(state.Filled.size(), 120u);
    EXPECT_EQ(state.FillIndex, 10);
    EXPECT_FALSE(state.NeedsAnchor);

    auto* other = Make<RadialTickSweep>();
    auto reset = other->ResetFill(0.7f, 32);  // nothing filled: over at once
    other->ApplyState(state);
    EXPECT_EQ(other->FilledCount(), 10);
    EXPECT_EQ(other->CursorIndex(), 10);
    other->Fill(36);
    EXPECT_EQ(other->FilledCount(), 12);  // goes on from the restored position

    RadialTickSweep::State shorter{{true, true}, 250, -1, false};
    other->ApplyState(shorter);
    EXPECT_EQ(other->FilledCount(), 2);
    EXPECT_EQ(other->FillIndex(), 10);
    EXPECT_EQ(other->CursorIndex(), 119);
}

TEST_F(SweepRing, DrawsBaseFilledAndCursorStrokes) {
    ring->Fill(0);
    ring->Fill(15);
    ring->SetCursor(15);
    ui_test::PaintRecorder recorder;
    const auto strokes = ui_test::StrokesByColor(recorder.Record([&](Painter2D& p) { ring->Draw(p, QPointF(200, 200)); }));
    EXPECT_EQ(strokes.at(ui_test::Argb(1, 1, 1, 0.2f)), 120);
    EXPECT_EQ(strokes.at(ui_test::Argb(1, 1, 1, 0.6f)), 5);
    EXPECT_EQ(strokes.at(ui_test::Argb(1, 1, 1, 1)), 1);
}

TEST(StaticTicks, TheRangeGivesTheTickCount) {
    struct Case {
        float start, end, step;
        int ticks;
    };
    for (const Case c : {Case{0, 357, 3, 120}, Case{0, 90, 10, 10}, Case{90, 0, 3, 0}, Case{10, 10, 3, 1}}) {
        RadialTicks ticks;
        ticks.SetStartAngleDeg(c.start);
        ticks.SetEndAngleDeg(c.end);
        ticks.SetStepDeg(c.step);
        ui_test::PaintRecorder recorder;
        const auto& ops = recorder.Record([&](Painter2D& p) { ticks.Draw(p, QPointF(200, 200)); });
        EXPECT_EQ(static_cast<int>(ops.size()), c.ticks) << c.start << ".." << c.end;
        if (!ops.empty()) {
            EXPECT_EQ(ops[0].Cap, Qt::RoundCap);
        }
    }
}

}  // namespace
