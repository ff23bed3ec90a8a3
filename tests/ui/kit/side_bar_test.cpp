// The side bar: how a new screen set replaces the shown one, and the fixed buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/kit/side_bar_fixture.h"
#include "ui/kit/side_bar.h"

using namespace platform::ui;

namespace {

using ui_test::SideBarFixture;

// The column starts without screen buttons, so the first pass goes from nothing to a and the
// second from a back to nothing. With one side empty no slide runs: the swap must be complete when
// ChangeMenu returns, which is why the clock is not advanced here.
TEST_F(SideBarFixture, EmptyToAnySetAndAnySetToEmptySwapAtOnceWithoutTouchingHome) {
    auto a = Set(2);
    std::vector<ActionButton*> empty;
    for (const auto* next : {&a, &empty}) {
        bar->ChangeMenu(*next);
        EXPECT_EQ(Shown(), AsElements(*next));
        EXPECT_FALSE(bar->IsMenuTransitioning());
        EXPECT_TRUE(SideBar::HomeButton()->Enabled());
        EXPECT_EQ(Slide(), 0.0f);
    }
}

TEST_F(SideBarFixture, AChangeBetweenTwoSetsSlidesOutSwapsAndSlidesBackWithHomeDisabledThroughout) {
    auto a = Set(2);
    auto b = Set(3);
    bar->ChangeMenu(a);
    bar->ChangeMenu(b);
    EXPECT_TRUE(bar->IsMenuTransitioning());
    EXPECT_FALSE(SideBar::HomeButton()->Enabled());
    // 20 ms covers the first wait of 10 ms. Slide reads the translate set in the style, not a
    // position on the way, so it gives the full -130 while the old buttons are still in the
    // column.
    clock.Advance(20);
    EXPECT_EQ(Slide(), -130.0f);
    EXPECT_EQ(Shown(), AsElements(a)) << "the old set slides out";
    // The clock now stands at 620 ms, past the swap at 10 + 600 = 610 ms.
    clock.Advance(600);
    EXPECT_EQ(Shown(), AsElements(b));
    clock.Advance(20);
    EXPECT_EQ(Slide(), 0.0f);
    EXPECT_FALSE(SideBar::HomeButton()->Enabled());
    // 10 + 600 + 10 + 400 ms in all.
    clock.Advance(380);
    // 20 + 600 + 20 + 380 = 1020 ms is the nominal total, and the slide still counts as running;
    // its end is expected within the next 32 ms.
    EXPECT_TRUE(bar->IsMenuTransitioning());
    clock.Advance(32);
    EXPECT_FALSE(bar->IsMenuTransitioning());
    EXPECT_TRUE(SideBar::HomeButton()->Enabled());
}

TEST_F(SideBarFixture, TheSameArrayObjectIsNoChangeButAnEqualCopyIs) {
    auto a = Set(2);
    bar->ChangeMenu(a);
    bar->ChangeMenu(a);
    EXPECT_FALSE(bar->IsMenuTransitioning());
    // The copy holds the same button pointers in another vector. Sets are told apart by the array
    // object, so this starts a slide although the column holds the same buttons before and after.
    auto copy = a;
    bar->ChangeMenu(copy);
    EXPECT_TRUE(bar->IsMenuTransitioning());
    clock.Advance(1100);
    EXPECT_EQ(Shown(), AsElements(a));
}

// A screen entered while another's buttons slide in must not keep the old screen's buttons.
TEST_F(SideBarFixture, TheNewestSetPublishedDuringASlideIsShownWhenTheSlideEnds) {
    enum class Late { Other, TwoOthers, TheSlidingSet, Empty, OtherLosingAButton };
    struct Case {
        const char* name;
        Late late;
        // Whether one more slide must follow the running one. It is false where the newest set is
        // already the one sliding in, and for the empty set, which swaps at once.
        bool secondSlide;
    };
    const Case cases[] = {
        {"another set", Late::Other, true},
        {"two more sets: the last wins", Late::TwoOthers, true},
        {"the set that slides in again", Late::TheSlidingSet, false},
        {"the empty set", Late::Empty, false},
        {"a set whose screen drops a button before it shows", Late::OtherLosingAButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ActionButton*> empty;
        // Passing through the empty set makes the change to a immediate, so in each case the only
        // slide running is the one from a to b.
        bar->ChangeMenu(empty);
        auto a = Set(1);
        auto b = Set(2);
        auto c1 = Set(3);
        auto c2 = Set(2);
        bar->ChangeMenu(a);
        bar->ChangeMenu(b);
        // At 100 ms the slide is still on its way out and a is still in the column.
        clock.Advance(100);
        std::vector<Element*> expected;
        switch (c.late) {
            case Late::Other:
                bar->ChangeMenu(c1);
                expected = AsElements(c1);
                break;
            case Late::TwoOthers:
                bar->ChangeMenu(c1);
                clock.Advance(300);
                bar->ChangeMenu(c2);
                expected = AsElements(c2);
                break;
            case Late::TheSlidingSet:
                bar->ChangeMenu(c1);
                // Going back to b has to withdraw the waiting c1, or a second slide would show it.
                bar->ChangeMenu(b);
                expected = AsElements(b);
                break;
            case Late::Empty:
                bar->ChangeMenu(empty);
                break;
            case Late::OtherLosingAButton:
                bar->ChangeMenu(c1);
                expected = {c1[1], c1[2]};
                break;
        }
        // The running slide ends with its own set.
        while (bar->IsMenuTransitioning() && Shown() != AsElements(b)) clock.Advance(16);
        // The loop above stops at the first frame that has b in the column. A set published late
        // must wait and not replace b at the swap.
        EXPECT_EQ(Shown(), AsElements(b));
        if (c.late == Late::OtherLosingAButton) {
            delete c1[0];
            // The button also leaves owned, or TearDown would delete it a second time.
            owned.erase(std::find(owned.begin(), owned.end(), c1[0]));
        }
        // About 10 + 400 ms of the first slide are left after the swap. 1100 ms therefore end it
        // and leave a second slide, if there is one, roughly 690 of its 1020 ms in.
        clock.Advance(1100);
        EXPECT_EQ(bar->IsMenuTransitioning(), c.secondSlide) << "the newest set follows with a slide of its own";
        EXPECT_EQ(SideBar::HomeButton()->Enabled(), !c.secondSlide) << "Home stays disabled through both slides";
        clock.Advance(1100);
        EXPECT_FALSE(bar->IsMenuTransitioning());
        EXPECT_TRUE(SideBar::HomeButton()->Enabled());
        EXPECT_EQ(Shown(), expected);
    }
}

TEST_F(SideBarFixture, AButtonItsScreenDropsDuringTheSlideIsLeftOut) {
    auto a = Set(1);
    auto b = Set(2);
    bar->ChangeMenu(a);
    bar->ChangeMenu(b);
    clock.Advance(300);
    // At 300 ms b is still waiting for the swap at 610 ms, and the vector b keeps its entry for
    // the deleted button.
    delete b[0];
    owned.erase(std::find(owned.begin(), owned.end(), b[0]));
    clock.Advance(800);
    EXPECT_EQ(Shown(), (std::vector<Element*>{b[1]}));
    EXPECT_FALSE(bar->IsMenuTransitioning());
}

TEST_F(SideBarFixture, InitializeTwiceLeavesOneFixedColumnWithTheNewButtons) {
    int homes = 0;
    int settings = 0;
    bar->Initialize([&] { ++homes; }, [&] { ++settings; });
    // The second pair of callbacks adds 10, so a final 10 means one call of the new callback; 1
    // would be the old one and 11 both.
    bar->Initialize([&] { homes += 10; }, [&] { settings += 10; });
    // Deferred deletes wait for an event loop, which the test does not run. Sending them by hand
    // removes a column that was released this way before the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->QueryAll<ActionButtonsContainer>().size(), 2u) << "the screen column and one fixed column";
    auto fixed = bar->DefaultButtons()->HierarchyChildren();
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_EQ(fixed[0], SideBar::SettingsButton()) << "Settings stands above Home";
    EXPECT_EQ(fixed[1], SideBar::HomeButton());
    Click(SideBar::HomeButton()->InnerButton());
    Click(SideBar::SettingsButton()->InnerButton());
    EXPECT_EQ(homes, 10);
    EXPECT_EQ(settings, 10);
    EXPECT_EQ(SideBar::HomeButton()->ButtonColor(), ActionButton::Color::Green);
    EXPECT_EQ(bar->HierarchyChildren().back(), bar->DefaultButtons());
}

}  // namespace
