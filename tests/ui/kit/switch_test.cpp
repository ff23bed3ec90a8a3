/*
 * Checks the three switch controls: the two-state Switch, SwitchItems with its moving track, and
 * SwitchOptions with its indicator. The tests put a control on the fixture's panel, drive it by
 * taps or setters, and collect the callback values in a vector, so both their number and their
 * order count. A value set in code stays silent, while a tap calls back. The two lists differ at
 * the edges: SwitchItems clamps a value that is too large and ignores a tap on the active option,
 * whereas SwitchOptions ignores such a value and calls back again for such a tap.
 */
#include <gtest/gtest.h>

#include "platform/qt/markup.h"
#include "platform/qt/text_element.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/kit_markup.h"
#include "ui/kit/switch.h"
#include "ui/kit/switch_items.h"
#include "ui/kit/switch_options.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

TEST_F(UiFixture, SwitchStartsCheckedWithoutCallBackAndATapFlipsIt) {
    std::vector<bool> calls;
    auto* s = new Switch(true, [&](bool v) { calls.push_back(v); });
    panel.Add(s);
    EXPECT_TRUE(s->ClassListContains(Switch::StyleSwitchChecked));
    EXPECT_TRUE(calls.empty());
    Click(s);
    EXPECT_FALSE(s->Value());
    EXPECT_FALSE(s->ClassListContains(Switch::StyleSwitchChecked));
    EXPECT_EQ(calls, std::vector<bool>{false});
    // The setter updates the class just as a tap does, but the count stays at the one call from
    // the tap.
    s->SetValue(true);
    EXPECT_TRUE(s->ClassListContains(Switch::StyleSwitchChecked));
    EXPECT_EQ(calls.size(), 1u);
}

TEST(Switch, SizeClassesAndTheRequiredCallBack) {
    Switch medium(false, [](bool) {}, {}, Switch::Size::Medium);
    // The comparison includes the order of the classes. Medium adds a class of its own, whereas
    // Large keeps the base class alone.
    EXPECT_EQ(medium.GetClasses(), QStringList({"switch--size-medium", "switch"}));
    Switch large(false, [](bool) {}, "common/lock-icon", Switch::Size::Large);
    EXPECT_EQ(large.GetClasses(), QStringList({"switch"}));
    EXPECT_NE(large.Indicator()->Style().BackgroundImage(), nullptr);
    // An empty callback is refused in the constructor. SwitchItems, in contrast, is built with
    // nullptr further down.
    EXPECT_THROW(Switch(false, nullptr), std::invalid_argument);
}

// The callback captures the fixture to fill calls, so the control must not be tapped after the
// fixture is gone.
struct ItemsFixture : UiFixture {
    std::vector<uint32_t> calls;
    SwitchItems* Make3(uint32_t initial = 0) {
        auto* s = new SwitchItems({"Chart", "Table", "3D"}, [this](uint32_t v) { calls.push_back(v); }, initial, {},
                                  SwitchItems::Type::Text);
        panel.Add(s);
        return s;
    }
};

TEST_F(ItemsFixture, SetValueClampsToTheLastOptionWithoutCallBack) {
    auto* s = Make3();
    s->SetValue(7);
    EXPECT_EQ(s->Value(), 2u);
    // Value 7 is cut to the last index, 2. A percentage translate refers to the element's own
    // width, so a track as wide as one option moves by 2 * 100 = 200 percent.
    EXPECT_EQ(s->Track()->Style().GetTranslate()->X, Length::Percent(200));
    EXPECT_TRUE(s->Options()[2]->ClassListContains("active"));
    EXPECT_FALSE(s->Options()[0]->ClassListContains("active"));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ItemsFixture, TapCallsBackOnlyForAnotherOption) {
    auto* s = Make3(1);
    // Option 1 is the initial value, so this tap changes nothing and must stay silent.
    Click(s->Options()[1]);
    EXPECT_TRUE(calls.empty());
    Click(s->Options()[2]);
    EXPECT_EQ(calls, std::vector<uint32_t>{2});
    EXPECT_EQ(s->ActiveOption(), s->Options()[2]);
}

TEST_F(ItemsFixture, TrackTakesTheSizeOfAnOptionOnceLaidOut) {
    auto* s = Make3();
    s->AddStyleSheet(StyleSheet::Load("SwitchItems"));
    // The track copies the laid-out size of an option, so a frame has to run before its style is
    // read.
    clock.Tick();
    const QRectF option = s->Options()[0]->LayoutRect();
    // Without this check a layout that never happened could pass as 0 equal to 0.
    ASSERT_GT(option.width(), 0);
    EXPECT_EQ(s->Track()->Style().Width(), Length::Px(static_cast<float>(option.width())));
    EXPECT_EQ(s->Track()->Style().Height(), Length::Px(static_cast<float>(option.height())));
}

TEST_F(ItemsFixture, IconOptionsTextParsesAndRebuilds) {
    auto* s = Make3();
    // A blank entry between commas keeps its place as an option with an empty text, so the indices
    // of the later options do not shift.
    s->SetIconOptions("a, ,b");
    ASSERT_EQ(s->Options().size(), 3u);
    EXPECT_EQ(static_cast<Label*>(s->Options()[1])->Text(), "");
    EXPECT_EQ(static_cast<Label*>(s->Options()[2])->Text(), "b");
    EXPECT_EQ(s->IconOptions(), "a, ,b");
    // Text made only of blanks means no options at all, not one blank option; the track is then
    // hidden, as there is nothing to mark.
    s->SetIconOptions("   ");
    EXPECT_TRUE(s->Options().empty());
    EXPECT_EQ(s->Track()->Resolved().GetDisplay(), platform::ui::Display::None);
    EXPECT_EQ(s->ActiveOption(), nullptr);
}

TEST_F(ItemsFixture, ValueWithoutOptionsIsKeptUntilOptionsArrive) {
    auto* s = new SwitchItems({}, nullptr, 0, "switch-options", SwitchItems::Type::Text);
    panel.Add(s);
    EXPECT_TRUE(s->ClassListContains("switch-options"));
    // With no options there is no last index to clamp to, so 4 stays. When two options arrive it
    // is cut to 1.
    s->SetValue(4);
    EXPECT_EQ(s->Value(), 4u);
    s->SetIconOptions("x,y");
    EXPECT_EQ(s->Value(), 1u);
    EXPECT_EQ(s->ActiveOption(), s->Options()[1]);
}

TEST(SwitchItemsMarkup, AppliesOptionsTypeAndValue) {
    // The parser has to know the SwitchItems tag before Parse meets it.
    RegisterKitMarkup();
    auto result = Markup::Parse(R"(<ui><SwitchItems icon-options="buttons/measure-icon,buttons/doc-icon" type="Icons" value="1"/></ui>)");
    ASSERT_TRUE(result.IsOk());
    std::unique_ptr<Element> root(result.Unwrap());
    auto* s = root->Q<SwitchItems>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Options().size(), 2u);
    EXPECT_NE(s->Options()[0]->Style().BackgroundImage(), nullptr);
    EXPECT_EQ(s->Value(), 1u);
}

// Six options, so each takes 100 / 6, about 16.67 percent of the width. As with ItemsFixture, the
// callback writes into the fixture.
struct OptionsFixture : UiFixture {
    std::vector<uint32_t> calls;
    SwitchOptions* Make6() {
        auto* s = new SwitchOptions({"Auto", "1", "2", "3", "4", "5"}, [this](uint32_t v) { calls.push_back(v); }, 0);
        panel.Add(s);
        return s;
    }
};

TEST_F(OptionsFixture, EqualWidthsAndTheIndicatorFollowTheValue) {
    auto* s = Make6();
    for (auto* option : s->List()->HierarchyChildren()) {
        EXPECT_NEAR(option->Style().Width()->Value, 100.0f / 6.0f, 1e-4);
    }
    EXPECT_NEAR(s->Indicator()->Style().Width()->Value, 100.0f / 6.0f, 1e-4);
    Click(s->List()->HierarchyChildren()[3]);
    EXPECT_EQ(s->Value(), 3u);
    // The indicator's left edge is the value times the option width: 3 * 100 / 6 = 50 percent.
    EXPECT_NEAR(s->Indicator()->Style().Left()->Value, 50.0f, 1e-4);
    EXPECT_TRUE(s->List()->HierarchyChildren()[3]->ClassListContains(SwitchOptions::StyleOptionActive));
    EXPECT_FALSE(s->List()->HierarchyChildren()[0]->ClassListContains(SwitchOptions::StyleOptionActive));
    EXPECT_EQ(s->List()->Name(), "optionsList");
    EXPECT_EQ(s->Indicator()->Name(), "indicator");
}

TEST_F(OptionsFixture, TapOnTheActiveOptionCallsBackAgain) {
    auto* s = Make6();
    // The initial value is 0, so both taps hit the option that is already active.
    Click(s->List()->HierarchyChildren()[0]);
    Click(s->List()->HierarchyChildren()[0]);
    EXPECT_EQ(calls, (std::vector<uint32_t>{0, 0}));
}

TEST_F(OptionsFixture, ValueBeyondTheOptionsIsIgnored) {
    auto* s = Make6();
    s->SetValue(2);
    // The valid indices are 0 to 5, so 6 is the first one outside. The old value 2 stays, where
    // clamping would have given 5.
    s->SetValue(6);
    EXPECT_EQ(s->Value(), 2u);
    EXPECT_TRUE(calls.empty());
    EXPECT_THROW(SwitchOptions({}, [](uint32_t) {}, 0), std::invalid_argument);
}

}  // namespace
