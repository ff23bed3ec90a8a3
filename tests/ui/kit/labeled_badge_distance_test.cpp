/*
 * Drives three kit widgets under a fake clock and reads their state back as texts and style
 * classes. The labelled fields are built once in code and once from markup, to show that both ways
 * reach the same properties. The badge tests share an 80 by 80 pixel owner that the fixture makes
 * anew for each test, and each timed step is checked by advancing the clock by hand. The distance
 * button is added to the panel and laid out before it is shown and clicked.
 */
#include <gtest/gtest.h>

#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/badget.h"
#include "ui/kit/kit_markup.h"
#include "ui/kit/labeled_fields.h"
#include "ui/kit/update_mirel_distance_btn.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

TEST(LabeledFields, TheCaptionShowsQuestionMarksUntilSetAndMarkupSetsIt) {
    platform::FakeClock clock;
    LabeledValue value;
    EXPECT_EQ(value.LabelText(), "???");
    EXPECT_TRUE(value.ClassListContains("labeled-value"));
    // The caption block is the last child in the hierarchy. Its children 1 and 2 are the corner
    // pieces, so adding or reordering children there breaks these index checks.
    auto* block = value.HierarchyChildren().back();
    EXPECT_TRUE(block->ClassListContains("labeled-value__label"));
    ASSERT_EQ(block->HierarchyChildren().size(), 3u);
    EXPECT_TRUE(block->HierarchyChildren()[1]->ClassListContains("labeled-value__label-text-left-corner"));
    EXPECT_TRUE(block->HierarchyChildren()[2]->ClassListContains("labeled-value__label-text-right-corner"));

    // The kit's elements are registered before the parse, because the text names LabeledValue and
    // LabeledTextField as tags.
    RegisterKitMarkup();
    auto doc = platform::ui::Markup::Parse(
        "<ui><LabeledValue label-text=\"Speed\" text=\"1500 rpm\"/>"
        "<LabeledTextField label-text=\"Company\" text=\"Plant 4\"/></ui>");
    ASSERT_TRUE(doc.IsOk());
    // Unwrap hands over a raw pointer, and the unique_ptr deletes the whole parsed tree when the
    // test ends.
    std::unique_ptr<Element> root(doc.Unwrap());
    auto* v = root->Q<LabeledValue>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->LabelText(), "Speed");
    EXPECT_EQ(v->Text(), "1500 rpm");
    auto* f = root->Q<LabeledTextField>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LabelText(), "Company");
    EXPECT_EQ(f->TextValue(), "Plant 4");
    EXPECT_TRUE(f->ClassListContains("text-field"));
}

struct BadgeFixture : UiFixture {
    Element* owner = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        owner = Make();
        owner->Style().SetWidth(Length::Px(80));
        owner->Style().SetHeight(Length::Px(80));
    }
};

TEST_F(BadgeFixture, ShowsAtNonZeroBlinksOnChangesAndHidesAtZero) {
    auto* badge = new Badget<Element>(owner, {}, 0, true);
    EXPECT_EQ(badge->Parent(), owner);
    // The qualified call reaches the base class's Parent, which Badget's own Parent hides. They
    // agree here, but differ once an anchor function moves the badge.
    EXPECT_EQ(badge->platform::ui::Element::Parent(), owner);
    EXPECT_FALSE(badge->ClassListContains(BadgetBase::StyleBadgetActive));
    EXPECT_EQ(badge->NumberLabel()->Text(), "");
    badge->SetNumber(3);
    EXPECT_TRUE(badge->ClassListContains(BadgetBase::StyleBadgetActive));
    EXPECT_EQ(badge->NumberLabel()->Text(), "3");
    clock.Advance(300);
    EXPECT_FALSE(badge->ClassListContains(BadgetBase::StyleBadgetBlink));

    badge->SetNumber(5);
    EXPECT_EQ(badge->NumberLabel()->Text(), "5");
    // Each character is a sample taken after a 100 ms step, the first one at 100 ms. The sample at
    // 200 ms already sees the class gone, which gives 1, 0, 0, 1, 1 for 100 to 500 ms.
    std::string toggles;
    for (int t = 0; t < 1400; t += 100) {
        clock.Advance(100);
        toggles += badge->ClassListContains(BadgetBase::StyleBadgetBlink) ? '1' : '0';
    }
    // On and off every 200 ms for 1200 ms, then steady.
    EXPECT_EQ(toggles, "10011001100000");
    // Going back to zero removes the active class but still writes "0", unlike the empty text of a
    // badge that never had another number.
    badge->SetNumber(0);
    EXPECT_FALSE(badge->ClassListContains(BadgetBase::StyleBadgetActive));
    EXPECT_EQ(badge->NumberLabel()->Text(), "0");
}

TEST_F(BadgeFixture, WithZeroAllowedEveryNewNumberShows) {
    auto* badge = new Badget<Element>(owner, {}, 0, false);
    // The badge already holds 0, so this is no change and nothing is shown. The later 0 follows a
    // 2, counts as new and keeps the badge active.
    badge->SetNumber(0);
    EXPECT_FALSE(badge->ClassListContains(BadgetBase::StyleBadgetActive));
    EXPECT_EQ(badge->NumberLabel()->Text(), "");
    badge->SetNumber(2);
    EXPECT_TRUE(badge->ClassListContains(BadgetBase::StyleBadgetActive));
    badge->SetNumber(0);
    EXPECT_TRUE(badge->ClassListContains(BadgetBase::StyleBadgetActive));
}

TEST_F(BadgeFixture, TheAnchorFunctionPlacesTheBadge) {
    auto* inner = Make({}, owner);
    auto* onInner = new Badget<Element>(owner, [inner](Element*) { return inner; }, 4);
    EXPECT_EQ(onInner->platform::ui::Element::Parent(), inner);
    EXPECT_EQ(onInner->Parent(), owner);
    EXPECT_TRUE(onInner->ClassListContains(BadgetBase::StyleBadgetActive));
    // An anchor function that returns null makes the badge fall back to its owner.
    auto* onOwner = new Badget<Element>(owner, [](Element*) -> Element* { return nullptr; });
    EXPECT_EQ(onOwner->platform::ui::Element::Parent(), owner);
}

TEST_F(BadgeFixture, TheDistanceButtonTurnsOnceAndAsksForOneReadingPerClick) {
    int requests = 0;
    auto* button = new UpdateMirelDistanceBtn([&] { ++requests; });
    panel.Add(button);
    panel.LayoutNow();
    button->Show();
    // One tick is too short for the visible class, which comes only during the 50 ms that follow.
    clock.Tick();
    EXPECT_FALSE(button->ClassListContains(UpdateMirelDistanceBtn::StyleVisible));
    clock.Advance(50);
    EXPECT_TRUE(button->ClassListContains(UpdateMirelDistanceBtn::StyleVisible));

    Click(button->Button()->InnerButton());
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(button->Button()->IsSpinning());
    EXPECT_TRUE(button->Button()->Enabled());
    clock.Advance(2000);
    EXPECT_FALSE(button->Button()->IsSpinning());
    Click(button->Button()->InnerButton());
    EXPECT_EQ(requests, 2);

    // Hide drops the visible class at once, while its task completes later, between 340 and 360
    // ms.
    auto hide = button->Hide();
    EXPECT_FALSE(button->ClassListContains(UpdateMirelDistanceBtn::StyleVisible));
    clock.Advance(340);
    EXPECT_FALSE(hide.IsCompleted());
    clock.Advance(20);
    EXPECT_TRUE(hide.IsCompleted());
}

}  // namespace
