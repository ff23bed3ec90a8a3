// The half-ring bar: the threshold and clamping of progress, the eased animation on the frame
// clock, the zero stub under the badge, its size and badge; the full progress ring's linear
// animation and its arc.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/qt/markup.h"
#include "tests/ui/visuals/rings_test_support.h"
#include "ui/visuals/progress_rings.h"
#include "ui/visuals/rings_markup.h"

using namespace platform::ui;

namespace {

struct HalfRing : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(600, 400);
        bar = Make<SemiCircularProgressBar>();
    }
    SemiCircularProgressBar* bar = nullptr;
};

TEST_F(HalfRing, ProgressThresholdClampAndJumpWithoutAnimation) {
    struct Step {
        float value;
        bool animate;
        float stored;
        float displayed;
    };
    const std::vector<Step> steps = {
        {0.003f, false, 0, 0},      // below the threshold: ignored
        {0.004f, false, 0.004f, 0.004f},
        {1.5f, false, 1, 1},        // clamped
        {1.2f, false, 1, 1},        // not ignored (0.2 away), nothing visible changes
        {-0.2f, false, 0, 0},
    };
    for (const auto& s : steps) {
        bar->SetProgress(s.value, s.animate);
        EXPECT_FLOAT_EQ(bar->Progress(), s.stored) << s.value;
        EXPECT_FLOAT_EQ(bar->DisplayedProgress(), s.displayed) << s.value;
    }
    bar->SetAnimationDuration(0);
    bar->SetProgress(0.7f, true);
    EXPECT_FLOAT_EQ(bar->DisplayedProgress(), 0.7f);
    EXPECT_FALSE(bar->IsAnimating());
}

TEST_F(HalfRing, AnimatesWithAnOutCubicEaseAndRestartsFromTheDrawnValue) {
    bar->SetProgress(0.8f, true);
    EXPECT_TRUE(bar->IsAnimating());
    EXPECT_FLOAT_EQ(bar->DisplayedProgress(), 0);
    clock.Advance(250);
    const double t = 0.5;
    EXPECT_NEAR(bar->DisplayedProgress(), 0.8 * (1 - std::pow(1 - t, 3)), 0.02);
    const float drawn = bar->DisplayedProgress();
    bar->SetProgress(0.2f, true);  // from the value drawn now
    clock.Tick();
    EXPECT_LT(bar->DisplayedProgress(), drawn);
    EXPECT_GT(bar->DisplayedProgress(), 0.2f);
    clock.Advance(600);
    EXPECT_FALSE(bar->IsAnimating());
    EXPECT_FLOAT_EQ(bar->DisplayedProgress(), 0.2f);
    // Out of the tree the animation stops where it is.
    bar->SetProgress(0.9f, true);
    clock.Tick();
    bar->RemoveFromHierarchy();
    EXPECT_FALSE(bar->IsAnimating());
    delete bar;
}

TEST_F(HalfRing, SizeBadgeAndTheArcs) {
    panel.LayoutNow();
    EXPECT_FLOAT_EQ(bar->Resolved().LayoutWidth(), 312);
    EXPECT_FLOAT_EQ(bar->Resolved().LayoutHeight(), 172);
    EXPECT_FLOAT_EQ(bar->Badge()->Resolved().LayoutWidth(), 29.76f);
    EXPECT_NEAR(*bar->BadgeLabel()->Style().FontSize(), 19.64f, 0.01f);
    bar->SetTitle("Q");
    EXPECT_EQ(bar->BadgeLabel()->Text(), "Q");

    // At zero a stub of 5 % of the badge stays under the badge.
    EXPECT_NEAR(bar->ShownFraction(), 32 * 0.93 * 0.05 / (140 * std::numbers::pi), 1e-6);
    ui_test::PaintRecorder recorder(400, 200);
    const QRectF content(0, 0, 312, 172);
    bar->SetProgress(0.5f, false);
    const auto& ops = recorder.Record([&](Painter2D& p) { bar->Draw(p, content); });
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].StrokeColor, QColor::fromRgbF(0.06f, 0.14f, 0.33f, 1));  // track
    EXPECT_EQ(ops[1].StrokeColor, QColor::fromRgbF(0.39f, 0.61f, 0.99f, 1));  // progress
    EXPECT_EQ(ops[1].Cap, Qt::RoundCap);
    EXPECT_DOUBLE_EQ(ops[1].PenWidth, 32);
    // Centre (156, 156): the track spans the upper half; half progress ends at the top.
    const QRectF track = ops[0].Bounds();
    EXPECT_NEAR(track.left(), 16, 0.05);
    EXPECT_NEAR(track.right(), 296, 0.05);
    EXPECT_NEAR(track.top(), 16, 0.05);
    const QPointF end = ops[1].Path.currentPosition();
    EXPECT_NEAR(end.x(), 156, 0.05);
    EXPECT_NEAR(end.y(), 16, 0.05);
}

TEST_F(HalfRing, MarkupSetsProgressWithoutAnimation) {
    RegisterRingsMarkup();
    auto parsed = Markup::Parse(R"(<ui><SemiCircularProgressBar name="b" radius="100" bar-width="20" progress="0.6"
                                     title="P" primary-color="#99FF5A"/></ui>)");
    ASSERT_TRUE(parsed.IsOk());
    std::unique_ptr<Element> root(parsed.Unwrap());
    auto* b = root->Q<SemiCircularProgressBar>("b");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->DisplayedProgress(), 0.6f);
    EXPECT_FALSE(b->IsAnimating());
    EXPECT_EQ(b->Title(), "P");
    EXPECT_FLOAT_EQ(b->PrimaryColor().g, 1);
}

TEST_F(HalfRing, FullRingMovesLinearlyAndDrawsFromTheTop) {
    auto* ring = Make<RadialProgress>();
    EXPECT_TRUE(ring->ClassListContains("radial-progress"));
    ring->SetProgress(0.5f);
    clock.Advance(48);
    EXPECT_NEAR(ring->DisplayedPercent(), 50.0f * 48 / 100, 0.01);
    clock.Advance(64);
    EXPECT_FLOAT_EQ(ring->DisplayedPercent(), 50);
    EXPECT_FALSE(ring->IsAnimating());
    // Its sheet gives it the blue of the look through `color`.
    EXPECT_EQ(visuals::ToQColor(ring->ProgressColor()), QColor("#3D8BFF"));

    ui_test::PaintRecorder recorder(48, 48);
    const auto& ops = recorder.Record([&](Painter2D& p) { ring->Draw(p, QRectF(4, 4, 40, 40)); });
    ASSERT_EQ(ops.size(), 1u);
    // Half a ring: from the top, clockwise, to the bottom; centre (24, 24), radius 22.
    const QRectF b = ops[0].Bounds();
    EXPECT_NEAR(b.left(), 24, 0.05);
    EXPECT_NEAR(b.right(), 46, 0.05);
    EXPECT_NEAR(b.top(), 2, 0.05);
    EXPECT_NEAR(b.bottom(), 46, 0.05);
}

}  // namespace
