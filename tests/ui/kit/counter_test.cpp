/*
 * Checks two number steppers: one that holds a value within a range, with an optional dropdown of
 * its steps, and a flat one that reports just the direction of a click. The fixtures put a counter
 * on a test panel and collect what its change callback receives, so a test can check both the new
 * value and that a silent step stayed silent. A recurring rule is that a value set outside the
 * range is held back until the range grows to include it, whereas construction and a shrinking
 * range clamp at once. The dropdown tests build on a counter with entries 1, 5 and 9.
 */
#include <gtest/gtest.h>

#include "platform/core/reactive.h"
#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/counter.h"
#include "ui/kit/counter_flat.h"
#include "ui/kit/kit_markup.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

// Keeps the values passed to the change callback in order, for the counters made through
// MakeCounter.
struct CounterFixture : UiFixture {
    std::vector<int> changes;
    Counter* MakeCounter(int value, int min, int max, int step) {
        // The callback is in place from the constructor on, so an event raised while the counter
        // is being set up would be recorded too.
        auto* c = new Counter([this](int v) { changes.push_back(v); }, value, min, max, step);
        panel.Add(c);
        return c;
    }
};

// Constructor arguments followed by what the counter must report after normalising them. Name
// labels the failure messages and, with underscores for spaces, the test itself.
struct RangeCase {
    const char* Name;
    int Value, Min, Max, Step;
    int ExpectedValue, ExpectedMin, ExpectedMax, ExpectedStep;
};

// Joins the counter fixture with the parameter interface that TEST_P needs for GetParam.
class CounterConstruction : public CounterFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CounterConstruction, NormalisesRangeValueAndStepWithoutEvents) {
    const auto& c = GetParam();
    auto* counter = MakeCounter(c.Value, c.Min, c.Max, c.Step);
    EXPECT_EQ(counter->Value(), c.ExpectedValue) << c.Name;
    EXPECT_EQ(counter->Min(), c.ExpectedMin) << c.Name;
    EXPECT_EQ(counter->Max(), c.ExpectedMax) << c.Name;
    EXPECT_EQ(counter->Step(), c.ExpectedStep) << c.Name;
    EXPECT_EQ(counter->ValueLabel()->Text(), QString::number(c.ExpectedValue)) << c.Name;
    EXPECT_TRUE(changes.empty()) << c.Name;
}

// A maximum below the minimum is raised to it, so 5..3 becomes 5..5 and the value 0 follows to 5.
// A step loses its sign, -3 becoming 3, and is at least 1, so 0 becomes 1.
INSTANTIATE_TEST_SUITE_P(Cases, CounterConstruction,
                         ::testing::Values(RangeCase{"max below min", 0, 5, 3, 1, 5, 5, 5, 1},
                                           RangeCase{"value clamped", 50, 1, 10, 1, 10, 1, 10, 1},
                                           RangeCase{"step zero", 2, 1, 10, 0, 2, 1, 10, 1},
                                           RangeCase{"step minus one", 2, 1, 10, -1, 2, 1, 10, 1},
                                           RangeCase{"step minus three", 2, 1, 10, -3, 2, 1, 10, 3}),
                         [](const auto& info) {
                             std::string n = info.param.Name;
                             // GoogleTest accepts just letters, digits and underscores in the
                             // names of parameterised tests, so the spaces have to go.
                             for (auto& ch : n) {
                                 if (ch == ' ') ch = '_';
                             }
                             return n;
                         });

TEST_F(CounterFixture, ButtonsFollowTheRoomLeftForAStep) {
    auto* c = MakeCounter(10, 1, 10, 3);
    // A button is enabled while a whole step fits: 10 + 3 is above the maximum of 10, so Increment
    // starts disabled.
    EXPECT_FALSE(c->Increment()->EnabledSelf());
    EXPECT_TRUE(c->Decrement()->EnabledSelf());
    Click(c->Decrement());
    EXPECT_EQ(c->Value(), 7);
    Click(c->Decrement());
    EXPECT_EQ(c->Value(), 4);
    EXPECT_TRUE(c->Decrement()->EnabledSelf());  // 4 - 3 = 1 is still in range
    Click(c->Decrement());
    EXPECT_EQ(c->Value(), 1);
    // 1 - 3 = -2 would fall below the minimum. The counter doesn't take a shorter step to reach a
    // bound.
    EXPECT_FALSE(c->Decrement()->EnabledSelf());
    EXPECT_TRUE(c->Increment()->EnabledSelf());
    EXPECT_EQ(changes, (std::vector<int>{7, 4, 1}));
}

TEST_F(CounterFixture, OutOfRangeValueWaitsForTheRange) {
    auto* c = MakeCounter(5, 1, 10, 1);
    // Unlike the constructor, SetValue does not clamp: 15 is remembered, while the value, the
    // label and the callback stay as they were.
    c->SetValue(15);
    EXPECT_EQ(c->Value(), 5);
    EXPECT_EQ(c->ValueLabel()->Text(), "5");
    EXPECT_TRUE(changes.empty());
    c->SetMax(12);  // still outside: stays pending
    EXPECT_EQ(c->Value(), 5);
    // 15 now fits, so the pending value is applied and reported once, as if it had just been set.
    c->SetMax(20);
    EXPECT_EQ(c->Value(), 15);
    EXPECT_EQ(c->ValueLabel()->Text(), "15");
    EXPECT_EQ(changes, std::vector<int>{15});
}

TEST_F(CounterFixture, RaisingTheMinimumClampsTheValue) {
    auto* c = MakeCounter(4, 1, 10, 1);
    // The value 4 falls below the new minimum and is moved up to 7, which is a change and is
    // reported.
    c->SetMin(7);
    EXPECT_EQ(c->Value(), 7);
    EXPECT_EQ(changes, std::vector<int>{7});
    // The latest bound wins: the minimum gives way from 7 to 3. In the constructor it is the other
    // way round, and the maximum gives way.
    c->SetMax(3);  // below the minimum: both move down
    EXPECT_EQ(c->Min(), 3);
    EXPECT_EQ(c->Max(), 3);
    EXPECT_EQ(c->Value(), 3);
}

TEST_F(CounterFixture, SettingTheCurrentValueDropsAPendingOne) {
    auto* c = MakeCounter(5, 1, 10, 1);
    c->SetValue(15);
    // 5 is already the value, so no event is due, yet the call still counts as the latest wish and
    // clears the waiting 15. Without that, the wider range below would bring 15 back.
    c->SetValue(5);
    EXPECT_TRUE(changes.empty());
    c->SetMax(20);
    EXPECT_EQ(c->Value(), 5);
    EXPECT_TRUE(changes.empty());
}

TEST(CounterMarkup, ValueAboveTheDefaultMaximumLandsOnceTheMaximumArrives) {
    // The Counter tag has to be registered before the parser meets it.
    RegisterKitMarkup();
    // The value stands before the maximum that allows it. It has to wait as a pending value until
    // max="100" is applied, or 50 would be lost to the default range.
    auto result = Markup::Parse(R"(<ui><Counter value="50" min="10" max="100" caption="Rows" dropdown="false"/></ui>)");
    ASSERT_TRUE(result.IsOk());
    // Owns the parsed tree; the counter found in it below is a borrowed pointer that lives as long
    // as the root.
    std::unique_ptr<Element> root(result.Unwrap());
    auto* c = root->Q<Counter>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Value(), 50);
    EXPECT_EQ(c->Min(), 10);
    EXPECT_EQ(c->Max(), 100);
    EXPECT_EQ(c->NameLabel()->Text(), "Rows");
}

TEST_F(CounterFixture, IconHidesForAnEmptyPathAndShowsForAPath) {
    auto* c = MakeCounter(1, 1, 10, 1);
    EXPECT_EQ(c->IconElement()->Resolved().GetDisplay(), platform::ui::Display::None);
    c->SetIconPath("wave-icon");
    EXPECT_NE(c->IconElement()->Style().BackgroundImage(), nullptr);
    EXPECT_EQ(c->IconElement()->Resolved().GetDisplay(), platform::ui::Display::Flex);
    // A path that leads to no picture clears the earlier image, so the old icon doesn't stay
    // behind under a new path.
    c->SetIconPath("no/such/icon");
    EXPECT_EQ(c->IconElement()->Style().BackgroundImage(), nullptr);
    c->SetIconPath("");
    EXPECT_EQ(c->IconElement()->Resolved().GetDisplay(), platform::ui::Display::None);
}

TEST_F(CounterFixture, NameLabelIsLastWhileThereIsAName) {
    auto* c = MakeCounter(1, 1, 10, 1);
    // The label doesn't exist until there is a name, and an empty name removes it again, so code
    // that uses NameLabel must expect null.
    EXPECT_EQ(c->NameLabel(), nullptr);
    c->SetName("Filter");
    ASSERT_NE(c->NameLabel(), nullptr);
    EXPECT_EQ(c->HierarchyChildren().back(), c->NameLabel());
    EXPECT_TRUE(c->NameLabel()->ClassListContains(Counter::StyleName));
    c->SetName("");
    EXPECT_EQ(c->NameLabel(), nullptr);
    // Children in order: minus, icon, value, plus.
    const auto kids = c->HierarchyChildren();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[0], c->Decrement());
    EXPECT_EQ(kids[1], c->IconElement());
    EXPECT_EQ(kids[2], c->ValueLabel());
    EXPECT_EQ(kids[3], c->Increment());
}

// A counter with the range 1..10 and step 4, starting at 5, which is one of its own entries. The
// 600 x 600 panel leaves space around the 260 px counter for the open list and for clicks outside
// it.
struct DropdownFixture : CounterFixture {
    Counter* counter = nullptr;
    void SetUp() override {
        CounterFixture::SetUp();
        panel.resize(600, 600);
        Use(".counter { width: 260px; }");
        counter = MakeCounter(5, 1, 10, 4);
        counter->AddStyleSheet(StyleSheet::Load("Counter"));
        counter->SetDropdown(true);
    }
};

TEST_F(DropdownFixture, ListsEveryStepAndMarksTheValueWhenItIsOne) {
    // Entries run from the minimum in whole steps: 1, 5, 9. The next, 13, is above 10, and the
    // maximum itself is not added.
    EXPECT_EQ(counter->DropdownValues(), (std::vector<int>{1, 5, 9}));
    ASSERT_NE(counter->ActiveDropdownItem(), nullptr);
    EXPECT_EQ(counter->ActiveDropdownItem(), counter->DropdownItem(5));
    EXPECT_TRUE(counter->DropdownItem(5)->ClassListContains(Counter::StyleDropdownItemActive));
    // The entries are counted anew from the new minimum, not from the value, so the marked entry
    // can vanish although the value is still in range.
    counter->SetMin(0);  // 0, 4, 8; the value 5 is no entry
    EXPECT_EQ(counter->DropdownValues(), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(counter->ActiveDropdownItem(), nullptr);
}

TEST_F(DropdownFixture, ValueClickTogglesAndAnEntryChoosesAndCloses) {
    EXPECT_FALSE(counter->IsDropdownOpen());
    Click(counter->ValueLabel());
    EXPECT_TRUE(counter->IsDropdownOpen());
    // The list has just been opened and gets its position from a layout pass, so one is forced
    // before its bounds are read.
    panel.LayoutNow();
    EXPECT_GT(counter->DropdownContainer()->WorldBound().top(), counter->WorldBound().top());
    Click(counter->DropdownItem(9));
    EXPECT_EQ(counter->Value(), 9);
    EXPECT_FALSE(counter->IsDropdownOpen());
    Click(counter->ValueLabel());
    Click(counter->ValueLabel());
    EXPECT_FALSE(counter->IsDropdownOpen());
}

TEST_F(DropdownFixture, PointerDownOutsideClosesButOnTheValueLabelDoesNot) {
    Click(counter->ValueLabel());
    ASSERT_TRUE(counter->IsDropdownOpen());
    panel.LayoutNow();
    // Press and release are sent apart to see the state between them. If the press closed the
    // list, the click that follows on release would toggle it open again.
    QTest::mousePress(counter->ValueLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(counter->IsDropdownOpen());
    QTest::mouseRelease(counter->ValueLabel(), Qt::LeftButton, {}, QPoint(5, 5));  // the click toggles it
    EXPECT_FALSE(counter->IsDropdownOpen());
    Click(counter->ValueLabel());
    ASSERT_TRUE(counter->IsDropdownOpen());
    // Outside the counter and its list the press alone closes it, with no wait for the release.
    // The release further down just ends the mouse gesture.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(590, 590));
    EXPECT_FALSE(counter->IsDropdownOpen());
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(590, 590));
}

TEST_F(DropdownFixture, OpeningScrollsTheValueIntoView) {
    counter->SetMax(40);
    counter->SetStep(1);
    // With 1 to 40 at step 1 the list has 40 entries and 33 is far down, so the list must scroll
    // by itself for the entry to lie within its bounds.
    counter->SetValue(33);
    Click(counter->ValueLabel());
    ASSERT_TRUE(counter->IsDropdownOpen());
    panel.LayoutNow();
    const QRectF list = counter->DropdownContainer()->WorldBound();
    const QRectF active = counter->ActiveDropdownItem()->WorldBound();
    EXPECT_GE(active.top(), list.top());
    EXPECT_LE(active.bottom(), list.bottom());
}

TEST_F(DropdownFixture, DisablingRemovesTheList) {
    counter->SetDropdown(false);
    EXPECT_EQ(counter->DropdownContainer(), nullptr);
    EXPECT_TRUE(counter->DropdownValues().empty());
    // With the dropdown off, a click on the value must not build the list again.
    Click(counter->ValueLabel());
    EXPECT_EQ(counter->DropdownContainer(), nullptr);
}

TEST_F(CounterFixture, BindAtomFlowsBothWaysUntilUndone) {
    platform::Lifetime lifetime;
    platform::Observable<int> level(3);
    auto* c = MakeCounter(1, 1, 10, 1);
    // Binding copies the current level, 3, into the counter at once. After that a change of level
    // sets the counter, and a click on the counter writes the level.
    auto undo = Counter::BindAtom(lifetime, c, [&] { return level.Get(); }, [&](int v) { level.Set(v); });
    EXPECT_EQ(c->Value(), 3);
    level.Set(6);
    EXPECT_EQ(c->Value(), 6);
    Click(c->Increment());
    EXPECT_EQ(level.Peek(), 7);
    undo();
    level.Set(2);
    // Both directions are cut: the level's 2 doesn't reach the counter, and the click below, which
    // takes the counter on from 7, leaves the level at 2.
    EXPECT_EQ(c->Value(), 7);
    Click(c->Increment());
    EXPECT_EQ(level.Peek(), 2);
}

TEST_F(UiFixture, CounterFlatReportsPlusBeforeChanged) {
    std::vector<std::string> order;
    // The null second action is allowed: a click on minus then reports through OnChanged alone.
    auto* c = new CounterFlat([&] { order.push_back("plus-action"); }, nullptr, "Rows");
    panel.Add(c);
    c->OnPlus.Subscribe([&] { order.push_back("OnPlus"); });
    c->OnChanged.Subscribe([&](int d) { order.push_back("OnChanged " + std::to_string(d)); });
    Click(c->Increment());
    Click(c->Decrement());
    // A plus click runs the constructor's action first, then OnPlus, then OnChanged with +1.
    // OnChanged carries the direction, not a value.
    EXPECT_EQ(order, (std::vector<std::string>{"plus-action", "OnPlus", "OnChanged 1", "OnChanged -1"}));
    EXPECT_EQ(c->Style().Width(), Length::Px(195));
    EXPECT_EQ(c->HierarchyChildren().back(), c->NameLabel());
    c->SetEnabled(false);
    Click(c->Increment());
    // Still the four entries from before: a disabled counter reports nothing for a click.
    EXPECT_EQ(order.size(), 4u);
    c->SetCaption("");
    EXPECT_EQ(c->NameLabel(), nullptr);
}

}  // namespace
