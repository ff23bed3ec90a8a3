/*
 * Checks where the layout engine puts elements for given sheet rules, and what follows from a
 * layout: widget visibility, change events and painted pixels. Tests set a sheet with Use, build
 * elements with Make, run panel.LayoutNow and then read LayoutRect, since a class or style change
 * shows in the rectangles after the next layout. The flex rules run as a table of cases through
 * one parameterized test; the rest need several layouts or a different tree and stand alone.
 */
#include <gtest/gtest.h>

#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "tests/platform/qt/ui_fixture.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

// A container of 200x100 with three children of 20x10 laid out by the container's sheet.
struct LayoutCase {
    // Shown in failure messages and, with other characters replaced, used as the test's name, so
    // it must stay unique after that replacement.
    const char* Name;
    const char* ContainerCss;
    const char* ChildCss;
    // One rectangle per child in creation order. The test indexes it without a bounds check, so it
    // needs at least three entries.
    std::vector<QRectF> Expected;  // relative to the container
};

class FlexLayout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FlexLayout, PlacesChildren) {
    const auto& c = GetParam();
    // The case's declarations come after the fixed sizes, so they override them: "width: 50%;"
    // replaces the 20px width. Both texts go through one arg call, which fills the two markers in
    // a single pass.
    Use(QString(".box { width: 200px; height: 100px; %1 } .kid { width: 20px; height: 10px; %2 }")
            .arg(c.ContainerCss, c.ChildCss));
    auto* box = Make("box");
    std::vector<Element*> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(Make("kid", box));
    panel.LayoutNow();
    for (size_t i = 0; i < kids.size(); ++i) {
        const QRectF r = kids[i]->LayoutRect();
        const QRectF e = c.Expected[i];
        EXPECT_NEAR(r.x(), e.x(), 0.01) << c.Name << " child " << i;
        EXPECT_NEAR(r.y(), e.y(), 0.01) << c.Name << " child " << i;
        EXPECT_NEAR(r.width(), e.width(), 0.01) << c.Name << " child " << i;
        EXPECT_NEAR(r.height(), e.height(), 0.01) << c.Name << " child " << i;
    }
}

// Three 20px children leave 140 of the 200px free. Space-between makes two gaps of 70, giving x =
// 0, 90, 180; centring starts at 140 / 2 = 70 and, across, at (100 - 10) / 2 = 45. With padding
// and margins, x is 10 + 2 and y advances by 10 + 4 from 5. Growing gives each child 20 + 140 / 3
// = 66.67.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlexLayout,
    ::testing::Values(
        LayoutCase{"column", "", "", {{0, 0, 20, 10}, {0, 10, 20, 10}, {0, 20, 20, 10}}},
        LayoutCase{"row", "flex-direction: row;", "", {{0, 0, 20, 10}, {20, 0, 20, 10}, {40, 0, 20, 10}}},
        LayoutCase{"space-between",
                   "flex-direction: row; justify-content: space-between;",
                   "",
                   {{0, 0, 20, 10}, {90, 0, 20, 10}, {180, 0, 20, 10}}},
        LayoutCase{"centre both",
                   "flex-direction: row; justify-content: center; align-items: center;",
                   "",
                   {{70, 45, 20, 10}, {90, 45, 20, 10}, {110, 45, 20, 10}}},
        LayoutCase{"padding and margins",
                   "padding: 5px 10px;",
                   "margin-bottom: 4px; margin-left: 2px;",
                   {{12, 5, 20, 10}, {12, 19, 20, 10}, {12, 33, 20, 10}}},
        LayoutCase{"stretch cross axis", "", "width: auto;", {{0, 0, 200, 10}, {0, 10, 200, 10}, {0, 20, 200, 10}}},
        LayoutCase{"grow shares free space",
                   "flex-direction: row;",
                   "flex-grow: 1;",
                   {{0, 0, 66.6667, 10}, {66.6667, 0, 66.6667, 10}, {133.333, 0, 66.6667, 10}}},
        LayoutCase{"percent width", "", "width: 50%;", {{0, 0, 100, 10}, {0, 10, 100, 10}, {0, 20, 100, 10}}},
        LayoutCase{"absolute",
                   "",
                   "position: absolute; left: 30px; top: 40%;",
                   {{30, 40, 20, 10}, {30, 40, 20, 10}, {30, 40, 20, 10}}},
        LayoutCase{"reverse row",
                   "flex-direction: row-reverse;",
                   "",
                   {{40, 0, 20, 10}, {20, 0, 20, 10}, {0, 0, 20, 10}}}),
    [](const auto& info) {
        std::string n = info.param.Name;
        // GoogleTest accepts letters, digits and underscores in these names, so "centre both"
        // becomes "centre_both".
        for (auto& ch : n) {
            // The cast matters because isalnum is undefined for negative char values.
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

// The children have no width of their own, so the whole 300px is shared by grow factors 1 and 2:
// 100 and 200. The comparison is for doubles, far tighter than the 0.01 allowed in the table
// above.
TEST_F(UiFixture, GrownSizesAreNearlyExact) {
    Use(".box { width: 300px; height: 10px; flex-direction: row; } .kid { flex-grow: 1; height: 10px; } "
        ".kid--two { flex-grow: 2; }");
    auto* box = Make("box");
    auto* a = Make("kid", box);
    auto* b = Make("kid", box);
    b->AddToClassList("kid--two");
    panel.LayoutNow();
    EXPECT_DOUBLE_EQ(a->LayoutRect().width(), 100.0);
    EXPECT_DOUBLE_EQ(b->LayoutRect().width(), 200.0);
}

TEST_F(UiFixture, DisplayNoneLeavesTheFlowAndHides) {
    Use(".kid { width: 20px; height: 10px; } .kid--gone { display: none; }");
    auto* a = Make("kid");
    auto* b = Make("kid");
    auto* c = Make("kid");
    b->AddToClassList("kid--gone");
    panel.LayoutNow();
    EXPECT_FALSE(b->isVisible());
    // Only the first child's 10px lies above the third one; once the middle child is back, the
    // third moves down to 20.
    EXPECT_EQ(c->LayoutRect().top(), 10);
    b->RemoveFromClassList("kid--gone");
    panel.LayoutNow();
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(c->LayoutRect().top(), 20);
    EXPECT_EQ(a->LayoutRect().top(), 0);
}

TEST_F(UiFixture, AutoSizeFollowsContentAndTranslationMovesOnlyTheWidget) {
    Use(".row { flex-direction: row; padding: 4px; } .kid { width: 30px; height: 12px; margin-right: 6px; }");
    auto* row = Make("row");
    row->Style().SetAlignItems(Align::FlexStart);
    // Keeps the row at its content's width; stretched, it would take the panel's width and the
    // size check below would fail.
    panel.Style().SetAlignItems(Align::FlexStart);
    Make("kid", row);
    auto* second = Make("kid", row);
    panel.LayoutNow();
    // Each child takes 30 + 6 of margin, and the padding adds 4 on each side: 80 by 20.
    EXPECT_EQ(row->LayoutRect().size(), QSizeF(4 + 36 + 36 + 4, 4 + 12 + 4));
    // The percentage refers to the element's own height, so 50% of 12 is 6. The layout rectangle
    // stays at x = 4 + 36 = 40, y = 4, while the widget itself lands at 45, 10.
    second->Style().SetTranslate({Length::Px(5), Length::Percent(50)});
    panel.LayoutNow();
    EXPECT_EQ(second->LayoutRect().topLeft(), QPointF(40, 4));
    EXPECT_EQ(second->geometry().topLeft(), QPoint(45, 10));
}

// Text size depends on the installed font, so the checks are lower bounds and a comparison of two
// texts, not exact numbers.
TEST_F(UiFixture, LabelMeasuresItsText) {
    Use(".t { font-size: 20px; }");
    // A stretched label would have the panel's width for both texts, and the longer one could not
    // come out wider.
    panel.Style().SetAlignItems(Align::FlexStart);
    auto* label = Make<Label>("t");
    label->SetText("Measure");
    panel.LayoutNow();
    const QRectF box = label->LayoutRect();
    EXPECT_GT(box.width(), 40);
    EXPECT_GE(box.height(), 20);
    const qreal shortWidth = box.width();
    label->SetText("Measure more text");
    panel.LayoutNow();
    EXPECT_GT(label->LayoutRect().width(), shortWidth);
}

TEST_F(UiFixture, GeometryChangeEventFollowsALayoutThatMovedTheBox) {
    Use(".g { width: 10px; height: 10px; } .g--big { width: 40px; }");
    auto* e = Make("g");
    // The first layout runs before the callback is registered, so the initial sizing is not
    // recorded. The second one changes nothing and must send no event.
    panel.LayoutNow();
    std::vector<QRectF> seen;
    e->RegisterCallback<GeometryChangedEvent>([&](GeometryChangedEvent& ev) { seen.push_back(ev.NewRect); });
    panel.LayoutNow();
    EXPECT_TRUE(seen.empty());
    e->AddToClassList("g--big");
    clock.Tick();  // the panel lays out on the frame clock
    // An assertion, because the next line indexes the vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].width(), 40);
}

TEST_F(UiFixture, ScrollViewShowsTheBackgroundBehindIt) {
    // A list in a scroll view sits on its container's surface, not on a light viewport.
    Use(".box { width: 200px; height: 120px; background-color: #262626; } .list { flex-grow: 1; } "
        ".row { height: 30px; }");
    auto* box = Make("box");
    auto* list = Make<ScrollView>("list", box);
    for (int i = 0; i < 10; ++i) Make("row", list);
    // Ten rows of 30px make 300px in a 120px box, so the last row is reached by scrolling. The
    // rows have no colour of their own, so the box's colour must show through at both sampled
    // points.
    list->ScrollTo(list->ContentContainer()->HierarchyChildren().back());
    const QImage img = Grab();
    EXPECT_EQ(img.pixelColor(20, 20), QColor("#262626"));
    EXPECT_EQ(img.pixelColor(100, 100), QColor("#262626"));
}

}  // namespace
