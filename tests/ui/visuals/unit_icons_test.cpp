// Battery charge levels and filler widths; the link-quality bars.
#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/paint_recorder.h"
#include "ui/visuals/battery_icon.h"
#include "ui/visuals/quality_connection.h"
#include "ui/visuals/unit_widgets_markup.h"

using namespace platform::ui;

namespace {

using UnitIcons = ui_test::UiFixture;

// Gives nullopt when no inline width was ever set, so a test can tell an untouched filler from one
// set to 0 percent. A unit other than percent is reported as a failure, but the value is still
// returned.
std::optional<float> FillerPercent(const BatteryIcon& b) {
    auto w = b.Filler()->Style().Width();
    if (!w) return std::nullopt;
    EXPECT_EQ(w->Unit, LengthUnit::Percent);
    return w->Value;
}

// The filler width is the charge times 83 percent, so 0.8 gives 66.4 and 0.25 gives 20.75. The
// pairs 0.8/0.7999 and 0.25/0.2499 sit on both sides of the level limits and show that each limit
// belongs to the higher level.
TEST_F(UnitIcons, ChargeSetsOneLevelClassAndTheFillerWidth) {
    struct Case {
        float charge;
        const char* level;
        float percent;
    };
    const std::vector<Case> cases = {
        {1.0f, "battery-icon--high", 83.0f},   {0.8f, "battery-icon--high", 66.4f},
        {0.7999f, "battery-icon--medium", 66.39f}, {0.25f, "battery-icon--medium", 20.75f},
        {0.2499f, "battery-icon--low", 20.74f}, {0.1f, "battery-icon--low", 8.3f},
        {-1.0f, "battery-icon--low", 0.0f},   // unknown: empty, not a negative width
        {1.5f, "battery-icon--high", 124.5f},  // not clamped here
    };
    // One battery runs through all the cases. It starts at 0.5 and each case differs from the one
    // before it, so each SetChargeRate is a real change; an equal charge would leave the old
    // classes and width in place.
    BatteryIcon battery(0.5f, BatteryIcon::StyleResource);
    for (const auto& c : cases) {
        battery.AddToClassList("from-outside");  // lost at every change of the charge
        battery.SetChargeRate(c.charge);
        // The whole list is compared, so a level class left over from the previous case fails here
        // just as the foreign class would.
        EXPECT_EQ(battery.GetClasses(), QStringList({"battery-icon", c.level})) << c.charge;
        EXPECT_NEAR(*FillerPercent(battery), c.percent, 0.01) << c.charge;
    }
}

TEST_F(UnitIcons, BatteryBuildsBodyFillerAndHeadAndShowsOnlyChanges) {
    BatteryIcon fresh;
    ASSERT_EQ(fresh.ChildCount(), 2);
    EXPECT_TRUE(fresh.ChildAt(0)->ClassListContains("battery-icon__body"));
    EXPECT_TRUE(fresh.ChildAt(1)->ClassListContains("battery-icon__head"));
    EXPECT_EQ(fresh.Body()->ChildAt(0), fresh.Filler());
    EXPECT_TRUE(fresh.Filler()->ClassListContains("battery-icon__filler"));
    // A battery built without arguments shows a full charge: the high level and 1.0 * 83 percent.
    EXPECT_TRUE(fresh.ClassListContains("battery-icon--high"));
    EXPECT_NEAR(*FillerPercent(fresh), 83.0f, 1e-4);

    BatteryIcon empty(0.0f, BatteryIcon::StyleResource);  // equal to the initial 0: nothing shown
    EXPECT_EQ(empty.GetClasses(), QStringList({"battery-icon"}));
    EXPECT_FALSE(FillerPercent(empty).has_value());

    fresh.SetEnabled(false);
    EXPECT_NEAR(*FillerPercent(fresh), 0.0f, 1e-6);
    EXPECT_TRUE(fresh.ClassListContains("battery-icon--high"));  // classes stay
    fresh.SetEnabled(true);
    EXPECT_NEAR(*FillerPercent(fresh), 0.0f, 1e-6);  // until the charge changes
    // The new charge brings the width back: 0.5 * 83 = 41.5.
    fresh.SetChargeRate(0.5f);
    EXPECT_NEAR(*FillerPercent(fresh), 41.5f, 1e-4);
}

struct Bar {
    double x;
    double top;     // of the covered height, round caps included
    double bottom;
    bool lit;
};

// Turns each recorded stroke into one bar, in drawing order. A path's bounds end at the stroke's
// end points, while a round cap reaches half a pen width further, so that half is added at both
// ends: a pen of 1.696 adds 0.848 above and below.
std::vector<Bar> Bars(const std::vector<ui_test::PaintOp>& ops) {
    std::vector<Bar> bars;
    for (const auto& op : ops) {
        EXPECT_TRUE(op.Stroked);
        EXPECT_EQ(op.Cap, Qt::RoundCap);
        const QRectF b = op.Bounds();
        bars.push_back({b.center().x(), b.top() - op.PenWidth / 2, b.bottom() + op.PenWidth / 2,
                        op.StrokeColor == QualityConnection::COLOR_ACTIVE});
        // A bar that is not active must have exactly the inactive colour, so a wrong third colour
        // cannot pass as an unlit bar.
        if (!bars.back().lit) {
            EXPECT_EQ(op.StrokeColor, QualityConnection::COLOR_INACTIVE);
        }
    }
    return bars;
}

TEST_F(UnitIcons, LevelLightsTheFirstBarsAndIsCappedAtFour) {
    auto* q = Make<QualityConnection>();
    // The drawing is scaled to the laid-out box, so the layout has to run before anything is
    // recorded.
    panel.LayoutNow();
    ui_test::PaintRecorder rec;
    struct Case {
        unsigned level;
        unsigned shown;
    };
    // The last case asks for 7 and must read back as 4: the cap applies to the stored level, not
    // just to the drawing.
    for (auto c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{7, 4}}) {
        q->SetLevel(c.level);
        EXPECT_EQ(q->Level(), c.shown);
        const auto bars = Bars(rec.Record([&](Painter2D& p) { q->OnGenerateVisualContent(p); }));
        ASSERT_EQ(bars.size(), 4u);
        // All four bars are drawn at every level and only the colour differs; at level 3, bars 0
        // to 2 are lit and bar 3 is not.
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(bars[i].lit, i < c.shown) << c.level << " bar " << i;
    }
}

TEST_F(UnitIcons, BarsCoverTheirHeightFromTheBottomAtAnySize) {
    auto* q = Make<QualityConnection>();
    q->Style().SetWidth(Length::Px(10));
    q->Style().SetHeight(Length::Px(10));
    panel.LayoutNow();
    ui_test::PaintRecorder rec;
    const auto& ops = rec.Record([&](Painter2D& p) { q->OnGenerateVisualContent(p); });
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_NEAR(ops[0].PenWidth, 1.696, 1e-4);
    const auto bars = Bars(ops);
    // The outer bars touch the box's sides: 0.848 is half the pen width of 1.696, and 9.153 plus
    // that half reaches 10.
    const double xs[] = {0.848, 3.625, 6.383, 9.153};
    const double heights[] = {2.32, 4.64286, 6.96426, 10.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(bars[static_cast<size_t>(i)].x, xs[i], 1e-3) << i;
        EXPECT_NEAR(bars[static_cast<size_t>(i)].bottom, 10.0, 1e-3) << i;
        EXPECT_NEAR(bars[static_cast<size_t>(i)].bottom - bars[static_cast<size_t>(i)].top, heights[i], 1e-3) << i;
    }
    // A box too flat for the short bars skips them.
    q->Style().SetHeight(Length::Px(1));
    panel.LayoutNow();
    // At 1 px high the shortest bar would cover about 0.23 px, less than its round caps need. The
    // check asks only that some bar is missing, not how many.
    EXPECT_LT(rec.Record([&](Painter2D& p) { q->OnGenerateVisualContent(p); }).size(), 4u);
    // Without any width there is nothing to draw, not even a degenerate stroke.
    q->Style().SetWidth(Length::Px(0));
    panel.LayoutNow();
    EXPECT_TRUE(rec.Record([&](Painter2D& p) { q->OnGenerateVisualContent(p); }).empty());
}

TEST_F(UnitIcons, MarkupLevelIsCappedToo) {
    // The widget tags must be registered before the parse that uses them.
    RegisterUnitWidgetsMarkup();
    auto root = Markup::Parse(R"(<ui><QualityConnection name="q" level="9"/><BatteryIcon name="b"/></ui>)");
    ASSERT_TRUE(root.IsOk());
    Element* doc = root.Unwrap();
    EXPECT_EQ(doc->Q<QualityConnection>("q")->Level(), 4u);
    // The battery tag gives no charge, so it shows the same high level as a battery built without
    // arguments.
    EXPECT_TRUE(doc->Q<BatteryIcon>("b")->ClassListContains("battery-icon--high"));
    delete doc;
}

}  // namespace
