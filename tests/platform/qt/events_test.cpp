/*
 * Checks how pointer, click, focus and change events find their element and travel through its
 * parents. Tests register callbacks that count or record, then send mouse input either to an
 * element, with Click or QTest, or to a point of the panel with ClickPanelAt. The second way
 * matters for the picking tests, where the panel has to decide which of two overlapping elements
 * gets the press. Buttons add their own Clicked event on top, and the text field turns value and
 * focus changes into events.
 */
#include <gtest/gtest.h>

#include "platform/qt/text_element.h"
#include "platform/qt/text_field.h"
#include "tests/platform/qt/ui_fixture.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

struct EventsFixture : UiFixture {
    void SetUp() override {
        // GoogleTest calls just the most derived SetUp, so the base one is called by hand, and
        // before Use, which works on what the base fixture has prepared.
        UiFixture::SetUp();
        Use(".outer { width: 200px; height: 100px; } .inner { width: 50px; height: 50px; }");
    }
};

TEST_F(EventsFixture, ClickTricklesDownThenBubblesUpWithTheDeepestTarget) {
    auto* outer = Make("outer");
    auto* inner = Make("inner", outer);
    std::vector<std::string> order;
    // Two listeners for the same event sit on outer: this one asks for the way down, the next
    // takes the default, the way up. The order vector shows the target's own listener running
    // between them.
    outer->RegisterCallback<ClickEvent>([&](ClickEvent& e) {
        EXPECT_EQ(e.Target, inner);
        order.push_back("outer-down");
    }, TrickleDown::Yes);
    outer->RegisterCallback<ClickEvent>([&](ClickEvent& e) {
        EXPECT_EQ(e.CurrentTarget, outer);
        EXPECT_EQ(e.LocalPosition, QPointF(10, 20));
        order.push_back("outer-up");
    });
    inner->RegisterCallback<ClickEvent>([&](ClickEvent& e) {
        EXPECT_EQ(e.Phase, PropagationPhase::AtTarget);
        order.push_back("inner");
    });
    Click(inner, QPoint(10, 20));
    EXPECT_EQ(order, (std::vector<std::string>{"outer-down", "inner", "outer-up"}));
}

TEST_F(EventsFixture, StopPropagationKeepsTheEventFromParents) {
    auto* outer = Make("outer");
    auto* inner = Make("inner", outer);
    int outerClicks = 0;
    outer->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++outerClicks; });
    // Stopped at the target, the event has no way up left, so the parent's listener, which waits
    // for that way, stays silent.
    inner->RegisterCallback<ClickEvent>([&](ClickEvent& e) { e.StopPropagation(); });
    Click(inner);
    EXPECT_EQ(outerClicks, 0);
}

TEST_F(EventsFixture, UnsubscribedListenerIsNotCalledAndUndoIsSafeTwice) {
    auto* outer = Make("outer");
    int clicks = 0;
    auto undo = outer->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++clicks; });
    Click(outer);
    undo();
    // The second call has nothing left to remove and must do nothing.
    undo();
    Click(outer);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventsFixture, PressReleaseOutsideIsNoClick) {
    auto* outer = Make("outer");
    int clicks = 0, downs = 0, ups = 0;
    outer->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++clicks; });
    outer->RegisterCallback<PointerDownEvent>([&](PointerDownEvent&) { ++downs; });
    outer->RegisterCallback<PointerUpEvent>([&](PointerUpEvent&) { ++ups; });
    // Without a layout the element would not have its 200 px width yet, and the two points below
    // would not be a clear inside and outside.
    panel.LayoutNow();
    QTest::mousePress(outer, Qt::LeftButton, {}, QPoint(5, 5));
    // Released 50 px past the right edge. The element that took the press still gets the
    // pointer-up, but a click needs the release inside as well.
    QTest::mouseRelease(outer, Qt::LeftButton, {}, QPoint(250, 5));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventsFixture, IgnoredPickingLetsThePressReachTheElementBelow) {
    auto* below = Make("outer");
    auto* overlay = Make("outer");
    overlay->Style().SetPosition(Position::Absolute);
    overlay->Style().SetLeft(Length::Px(0));
    overlay->Style().SetTop(Length::Px(0));
    // The overlay is made later and lies over the first element at the same place, so it would
    // take the click if it were not ignored.
    overlay->SetPickingMode(PickingMode::Ignore);
    int belowClicks = 0, overlayClicks = 0;
    below->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++belowClicks; });
    overlay->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++overlayClicks; });
    ClickPanelAt(QPoint(20, 20));
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(overlayClicks, 0);
}

// A layer that ignores picking (a side panel's frame over the 3D view, a row of labels) still
// holds buttons: presses on its bare area go below it, presses on its children stay theirs.
TEST_F(EventsFixture, AnIgnoringContainerPassesItsBareAreaOnButItsChildrenTakeTheirPresses) {
    auto* below = Make("outer");
    auto* layer = Make("outer");
    layer->Style().SetPosition(Position::Absolute);
    layer->Style().SetLeft(Length::Px(0));
    layer->Style().SetTop(Length::Px(0));
    layer->SetPickingMode(PickingMode::Ignore);
    auto* button = new Button();
    button->Style().SetWidth(Length::Px(20));
    button->Style().SetHeight(Length::Px(20));
    layer->Add(button);
    int belowClicks = 0, layerClicks = 0, buttonClicks = 0;
    below->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++belowClicks; });
    layer->RegisterCallback<ClickEvent>([&](ClickEvent& e) {
        // Clicks on the button bubble up to the layer as well, so the target is checked to count
        // just those that hit the layer itself.
        if (e.Target == layer) ++layerClicks;
    });
    button->Clicked().Subscribe([&] { ++buttonClicks; });
    panel.LayoutNow();
    const QPoint onButton = button->mapTo(&panel, button->rect().center());
    // The button is 20 px wide, so 40 px right of its centre is about 30 px past its edge, still
    // well within the 200 px layer.
    const QPoint bare = onButton + QPoint(40, 0);
    ASSERT_TRUE(layer->geometry().contains(bare)) << "the bare point is inside the layer";
    ClickPanelAt(bare);
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(layerClicks, 0);
    EXPECT_EQ(buttonClicks, 0);
    ClickPanelAt(onButton);
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(belowClicks, 1);
    // The lookup behind a press is asked directly for the same two points and must agree with
    // where the clicks went.
    EXPECT_EQ(Element::PressTargetAt(&panel, bare), below);
    EXPECT_EQ(Element::PressTargetAt(&panel, onButton), button);
}

TEST_F(EventsFixture, DisabledButtonDoesNotClick) {
    auto* button = Make<Button>("outer");
    int clicks = 0;
    button->Clicked().Subscribe([&] { ++clicks; });
    Click(button);
    EXPECT_EQ(clicks, 1);
    // The click before this shows that the button works, so the unchanged count afterwards is due
    // to the disabling.
    button->SetEnabled(false);
    Click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->EnabledSelf());
}

TEST_F(EventsFixture, TextFieldRaisesValueChangeAndFocusEvents) {
    auto* field = Make<TextField>("outer");
    std::vector<QString> changes;
    int focusIn = 0, focusOut = 0;
    field->RegisterCallback<ChangeEvent<QString>>([&](ChangeEvent<QString>& e) { changes.push_back(e.NewValue); });
    field->RegisterCallback<FocusInEvent>([&](FocusInEvent&) { ++focusIn; });
    field->RegisterCallback<FocusOutEvent>([&](FocusOutEvent&) { ++focusOut; });
    field->SetValue("12");
    field->SetValueWithoutNotify("quiet");
    // The field already holds this text, set quietly above, so setting it again is no change and
    // raises nothing. That leaves "12" as the one recorded value.
    field->SetValue("quiet");
    EXPECT_EQ(changes, std::vector<QString>{"12"});
    EXPECT_TRUE(field->ClassListContains(TextField::USS_CLASS_NAME));
    // Qt gives keyboard focus within the active window, so the panel's window is activated first;
    // the event processing after each step lets the focus events arrive before the counts are
    // read.
    panel.activateWindow();
    field->Focus();
    QApplication::processEvents();
    field->Blur();
    QApplication::processEvents();
    EXPECT_EQ(focusIn, 1);
    EXPECT_EQ(focusOut, 1);
}

}  // namespace
