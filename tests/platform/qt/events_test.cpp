#include <gtest/gtest.h>

#include "platform/qt/text_element.h"
#include "platform/qt/text_field.h"
#include "tests/platform/qt/ui_fixture.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

struct EventsFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        Use(".outer { width: 200px; height: 100px; } .inner { width: 50px; height: 50px; }");
    }
};

TEST_F(EventsFixture, ClickTricklesDownThenBubblesUpWithTheDeepestTarget) {
    auto* outer = Make("outer");
    auto* inner = Make("inner", outer);
    std::vector<std::string> order;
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
    panel.LayoutNow();
    QTest::mousePress(outer, Qt::LeftButton, {}, QPoint(5, 5));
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
    overlay->SetPickingMode(PickingMode::Ignore);
    int belowClicks = 0, overlayClicks = 0;
    below->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++belowClicks; });
    overlay->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++overlayClicks; });
    ClickPanelAt(QPoint(20, 20));
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(overlayClicks, 0);
}

// Qt would skip an element's children with it; here they keep taking their presses, and a press
// beside them still goes through to what lies below.
TEST_F(EventsFixture, IgnoredPickingLeavesTheChildrenTheirPresses) {
    auto* below = Make("outer");
    auto* overlay = Make("outer");
    overlay->Style().SetPosition(Position::Absolute);
    overlay->Style().SetLeft(Length::Px(0));
    overlay->Style().SetTop(Length::Px(0));
    overlay->SetPickingMode(PickingMode::Ignore);
    auto* child = Make("inner", overlay);
    int belowClicks = 0, overlayClicks = 0, childClicks = 0;
    below->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++belowClicks; });
    overlay->RegisterCallback<ClickEvent>([&](ClickEvent& e) { overlayClicks += e.Target == overlay; });
    child->RegisterCallback<ClickEvent>([&](ClickEvent&) { ++childClicks; });
    panel.LayoutNow();
    EXPECT_EQ(Element::ReceiverAt(panel, QPoint(20, 20)), child);
    EXPECT_EQ(Element::ReceiverAt(panel, QPoint(150, 20)), below);
    ClickPanelAt(QPoint(20, 20));
    EXPECT_EQ(childClicks, 1);
    EXPECT_EQ(belowClicks, 0);
    ClickPanelAt(QPoint(150, 20));
    EXPECT_EQ(belowClicks, 1) << "the press beside the child went through";
    EXPECT_EQ(overlayClicks, 0);
    // Without children it lets presses through the way Qt does.
    delete child;
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    ClickPanelAt(QPoint(20, 20));
    EXPECT_EQ(belowClicks, 2);
}

TEST_F(EventsFixture, DisabledButtonDoesNotClick) {
    auto* button = Make<Button>("outer");
    int clicks = 0;
    button->Clicked().Subscribe([&] { ++clicks; });
    Click(button);
    EXPECT_EQ(clicks, 1);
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
    field->SetValue("quiet");
    EXPECT_EQ(changes, std::vector<QString>{"12"});
    EXPECT_TRUE(field->ClassListContains(TextField::USS_CLASS_NAME));
    panel.activateWindow();
    field->Focus();
    QApplication::processEvents();
    field->Blur();
    QApplication::processEvents();
    EXPECT_EQ(focusIn, 1);
    EXPECT_EQ(focusOut, 1);
}

}  // namespace
