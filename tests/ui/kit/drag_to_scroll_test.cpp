/*
 * Checks scrolling a view by dragging its content: when a press becomes a drag, which axes move,
 * what happens to the click, and how the view coasts after release. The fixture sends pointer
 * events straight to an item inside the view, in the order the element layer would, and steps the
 * clock between moves because the speed at release depends on the time they took. A test makes the
 * manipulator with Make, sends Press, Move and Release, then reads the scroll offset and the
 * manipulator's state.
 */
#include "ui/kit/drag_to_scroll_manipulator.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <memory>

#include "platform/qt/scroll_view.h"
#include "tests/platform/qt/ui_fixture.h"

using namespace platform::ui;

namespace {

// A 200 x 200 view over 600 x 600 of content: 400 px to scroll on each axis.
struct DragFixture : ui_test::UiFixture {
    ScrollView* view = nullptr;
    Element* item = nullptr;
    int clicks = 0;
    // As a member of this fixture it is destroyed before the UiFixture base, so it goes first and
    // never outlives what the base holds.
    std::unique_ptr<DragToScrollManipulator> drag;

    void SetUp() override {
        UiFixture::SetUp();
        view = new ScrollView(ScrollViewMode::VerticalAndHorizontal);
        view->Style().SetWidth(Length::Px(200));
        view->Style().SetHeight(Length::Px(200));
        // With both scrollers hidden the bars take no room from the 200 px view, which keeps the
        // scroll range at 600 - 200 = 400.
        view->SetHorizontalScrollerVisibility(ScrollerVisibility::Hidden);
        view->SetVerticalScrollerVisibility(ScrollerVisibility::Hidden);
        panel.Add(view);
        item = new Element();
        item->Style().SetWidth(Length::Px(600));
        item->Style().SetHeight(Length::Px(600));
        // Counts the clicks that get through to the content; a drag has to keep this at zero.
        item->RegisterCallback<ClickEvent>([this](ClickEvent&) { ++clicks; });
        view->Add(item);
        // The scroll ranges come from the layout. Without it a test would start with nothing to
        // scroll.
        panel.LayoutNow();
    }
    // Attaches the manipulator with a threshold of 6 px. It hides the Make of UiFixture, so in
    // these tests the name means this one.
    void Make(bool horizontal = true, bool vertical = true, bool inertia = false) {
        drag = std::make_unique<DragToScrollManipulator>(view, 6, horizontal, vertical, inertia);
    }
    // What the element layer sends for a press, the moves and a release over the item.
    void Press(QPointF at, int button = 0) {
        PointerDownEvent e;
        e.Position = at;
        e.Button = button;
        item->SendEvent(e);
    }
    void Move(QPointF to) {
        PointerMoveEvent e;
        e.Position = to;
        item->SendEvent(e);
    }
    // The click follows the release even after a drag, as it would from real input. Whether it
    // reaches the item is then up to the manipulator.
    void Release(QPointF at) {
        PointerUpEvent e;
        e.Position = at;
        item->SendEvent(e);
        ClickEvent click;
        click.Position = at;
        item->SendEvent(click);
    }
    int MaxX() const { return view->Area()->horizontalScrollBar()->maximum(); }
    int MaxY() const { return view->Area()->verticalScrollBar()->maximum(); }
};

TEST_F(DragFixture, TapBelowTheThresholdScrollsNothingAndReachesTheItem) {
    Make();
    ASSERT_EQ(MaxX(), 400);
    ASSERT_EQ(MaxY(), 400);
    view->SetScrollOffset({100, 100});
    Press({50, 50});
    // 4 px across and 3 px down make sqrt(16 + 9) = 5, below the threshold of 6.
    Move({54, 53});  // 5 px
    Release({54, 53});
    EXPECT_EQ(view->ScrollOffset(), QPoint(100, 100));
    EXPECT_EQ(clicks, 1);
}

TEST_F(DragFixture, DragScrollsTheAllowedAxesOnlyAndKeepsTheClickFromTheItem) {
    Make(true, false);
    view->SetScrollOffset({100, 100});
    Press({150, 150});
    Move({140, 145});
    Move({90, 60});
    EXPECT_TRUE(drag->IsDragging());
    // The content follows the pointer: 60 px to the left adds 60 to x, 100 to 160. The full way
    // from the press counts, including the part that crossed the threshold. The 90 px upwards are
    // dropped because the vertical axis is off.
    EXPECT_EQ(view->ScrollOffset(), QPoint(160, 100));
    Release({90, 60});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(drag->IsTracking());
    // The next tap is a tap again.
    Press({50, 50});
    Release({50, 50});
    EXPECT_EQ(clicks, 1);
}

TEST_F(DragFixture, DragBeyondTheEndsClampsAndInertiaTowardsAnEndStopsAtItsFirstStep) {
    Make(true, true, true);
    view->SetScrollOffset({390, 10});
    Press({100, 100});
    for (int i = 1; i <= 4; ++i) {
        // Time has to pass before each move, or there would be no interval to work out a speed
        // from.
        clock.Tick();
        Move({100.0 - 30 * i, 100.0 + 30 * i});  // right and up, fast
    }
    // Unclamped, the 120 px on each axis would lead to 390 + 120 = 510 and 10 - 120 = -110.
    EXPECT_EQ(view->ScrollOffset(), QPoint(400, 0));
    Release({-20, 220});
    EXPECT_FALSE(drag->IsCoasting());  // no speed left: both axes were clamped while dragging

    view->SetScrollOffset({300, 200});
    Press({100, 100});
    for (int i = 1; i <= 3; ++i) {
        clock.Tick();
        Move({100.0 - 20 * i, 100});  // 20 px a frame to the right: about 1250 px/s
    }
    EXPECT_EQ(view->ScrollOffset(), QPoint(360, 200));
    Release({40, 100});
    ASSERT_TRUE(drag->IsCoasting());
    EXPECT_GT(drag->InertiaVelocity().x(), 900);  // smoothed towards it
    ASSERT_TRUE(clock.RunUntilTrue([&] { return view->ScrollOffset().x() == 400; }, 500));
    // The step that met the end took the speed; the next one stops.
    clock.RunFrames(2);
    // Reaching the end must also end the coast, or it would go on running with nothing left to
    // scroll.
    EXPECT_FALSE(drag->IsCoasting());
    EXPECT_EQ(drag->InertiaVelocity(), QPointF());
}

TEST_F(DragFixture, FlingCoastsSlowingDownAndStopsBelowTheStopSpeed) {
    Make(false, true, true);
    Press({100, 190});
    for (int i = 1; i <= 4; ++i) {
        clock.Tick();
        Move({100, 190.0 - 10 * i});  // 10 px a frame: 625 px/s
    }
    Release({100, 150});
    const int atRelease = view->ScrollOffset().y();
    ASSERT_TRUE(drag->IsCoasting());
    const double speed = drag->InertiaVelocity().y();
    clock.Advance(100);
    // e^(-7 * 0.1): about half the speed after 0.1 s.
    EXPECT_NEAR(drag->InertiaVelocity().y() / speed, std::exp(-0.7), 0.1);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return !drag->IsCoasting(); }, 2000));
    const int coasted = view->ScrollOffset().y() - atRelease;
    // About speed / decay in all, less what is left below the stop speed.
    EXPECT_GT(coasted, static_cast<int>((speed - 40) / 7 * 0.8));
    EXPECT_LT(coasted, static_cast<int>(speed / 7 * 1.2));
    // A press stops a running coast at once.
    Press({100, 150});
    for (int i = 1; i <= 4; ++i) {
        clock.Tick();
        Move({100, 150.0 - 10 * i});
    }
    Release({100, 110});
    ASSERT_TRUE(drag->IsCoasting());
    Press({100, 110});
    EXPECT_FALSE(drag->IsCoasting());
}

TEST_F(DragFixture, SecondaryButtonAndOtherPointersAreIgnored) {
    Make();
    // Button 1 doesn't start tracking; the press after it, with button 0, does.
    Press({100, 100}, 1);
    EXPECT_FALSE(drag->IsTracking());
    Press({100, 100});
    PointerMoveEvent other;
    other.Position = {10, 10};
    // The move covers 90 px on both axes, far over the threshold, so just its foreign pointer id
    // can keep it from starting a drag.
    other.PointerId = 3;
    item->SendEvent(other);
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_EQ(view->ScrollOffset(), QPoint(0, 0));
    // A cancel ends the tracking without a release, and the manipulator is ready for a new press.
    PointerCancelEvent cancel;
    item->SendEvent(cancel);
    EXPECT_FALSE(drag->IsTracking());
}

TEST(DragToScrollManipulatorBounds, LowerBoundsApplyInOrder) {
    ScrollView view;
    // The last three arguments are decay, stop speed and top speed, all below their limits: 0 is
    // raised to 0.1, and 0.5 and 0.2 both to 1. With a decay of 0 the speed would never fall, and
    // a coast could end just at the edge of the content.
    DragToScrollManipulator low(&view, 6, true, true, true, 0.0f, 0.5f, 0.2f);
    EXPECT_FLOAT_EQ(low.InertiaDecay(), 0.1f);
    EXPECT_FLOAT_EQ(low.InertiaStopSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(low.MaxInertiaSpeed(), 1.0f);
    DragToScrollManipulator defaults(&view);
    EXPECT_FLOAT_EQ(defaults.ThresholdPx(), 6.0f);
    EXPECT_FLOAT_EQ(defaults.InertiaDecay(), 7.0f);
    EXPECT_FLOAT_EQ(defaults.InertiaStopSpeed(), 40.0f);
    EXPECT_FLOAT_EQ(defaults.MaxInertiaSpeed(), 5000.0f);
}

}  // namespace
