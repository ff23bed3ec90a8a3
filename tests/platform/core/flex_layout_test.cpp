/*
 * Runs three flex layout calculations on plain numbers and compares the results with hand-worked
 * ones: LayoutFlexLine places a line of items, PlaceAbsolute places a single item against its
 * container, and MeasureFlexBox finds a box's size from its style, content and children. The first
 * two are driven by tables whose rows become separate parameterized tests, built with the Item,
 * Box and Padded helpers. The measuring tests go through MeasureWith, which gives fixed answers to
 * the two callbacks and records how they were called.
 */
#include "platform/core/flex_layout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// Passed as an available side to mean that there is no limit on it.
constexpr float INF = std::numeric_limits<float>::infinity();

Length Px(float v) { return Length::Px(v); }
Length Pc(float v) { return Length::Percent(v); }

// An item of a fixed size (its width and height declared, so nothing stretches it), changed
// step by step.
struct Item {
    FlexItem I;
    Item(float w, float h) {
        // The measured size is set along with the declared one, so a side turned back to auto
        // still has this number to start from.
        I.Measured = {w, h};
        I.Width = Px(w);
        I.Height = Px(h);
    }
    // Each step assigns one field and returns the same item through the comma operator, so steps
    // chain in any order and the last one on a field wins.
    Item& AutoWidth() { return I.Width = Length::Auto(), *this; }
    Item& AutoHeight() { return I.Height = Length::Auto(), *this; }
    Item& Grow(float g) { return I.Grow = g, *this; }
    Item& Shrink(float s) { return I.Shrink = s, *this; }
    Item& MinWidth(Length l) { return I.MinWidth = l, *this; }
    Item& MaxWidth(Length l) { return I.MaxWidth = l, *this; }
    Item& MinHeight(Length l) { return I.MinHeight = l, *this; }
    Item& MaxHeight(Length l) { return I.MaxHeight = l, *this; }
    // Edges go left, top, right, bottom, here and in Offset; all four have the same type, so a
    // swapped pair still compiles.
    Item& Margin(Length l, Length t, Length r, Length b) { return I.Margin = {l, t, r, b}, *this; }
    Item& Offset(Length l, Length t, Length r, Length b) { return I.Offset = {l, t, r, b}, *this; }
    Item& Self(Align a) { return I.AlignSelf = a, *this; }
    // Copies the built item out, which lets an Item expression stand directly where a table row
    // needs a FlexItem.
    operator FlexItem() const { return I; }  // NOLINT: the table reads better without a call
};
// Marks an edge or a limit as not set, which leaves the opposite edge or the item's own size to
// decide.
const Length A = Length::Auto();

// A container of 200x100 whose content box starts at (0, 0) unless the case moves it.
FlexContainer Box(FlexDirection d = FlexDirection::Column, Justify j = Justify::FlexStart, Align a = Align::Stretch) {
    FlexContainer c;
    c.Content = {0, 0, 200, 100};
    // Without padding the two boxes coincide, so a percentage of either gives the same number.
    c.PaddingBox = c.Content;
    // The reverse directions turn round the order only; under FlexStart the line still begins at
    // the left or top. Items 10 and 15 high in ColumnReverse land at 15 and 0.
    c.Direction = d;
    // Decides where free space goes. Three items 20 wide leave 140 of 200: space-between makes two
    // gaps of 70, space-evenly four of 35. When the free space is negative a centred line still
    // shifts, a 300 wide item starting at (200 - 300) / 2 = -50, but space-between packs from 0.
    c.JustifyContent = j;
    // Alignment uses the room that the margins leave: in a row 100 high, a 10 high item with a top
    // margin of 10 centres at 10 + (90 - 10) / 2 = 50.
    c.AlignItems = a;
    return c;
}
FlexContainer Padded() {
    // Padding of 10 left and right, 5 top and bottom inside a 220x110 padding box.
    FlexContainer c = Box();
    // The boxes differ in origin and size, so a result shows which one it was measured against:
    // 10% of the width is 20 here and 22 in the padding box.
    c.Content = {10, 5, 200, 100};
    c.PaddingBox = {0, 0, 220, 110};
    return c;
}

struct LayoutCase {
    const char* Name;
    FlexContainer Container;
    std::vector<FlexItem> Items;
    // One rectangle for each item, in the order of Items and not of position along the line.
    std::vector<FlexRect> Expected;
};

constexpr auto Row = FlexDirection::Row;
constexpr auto Column = FlexDirection::Column;

// Grow: two items 20 wide leave 160 of 200, so weights 1 and 3 add 40 and 120, giving 60 and 140.
// Shrink: 150 + 100 is 50 too much, taken off by size as 30 and 20, giving 120 and 80. Limits are
// applied after the sharing, with no second round: a max of 50 cuts the first of two equal growers
// from 100 to 50, the other stays at 100 and 50 of the line remains free. A min of 130 likewise
// leaves the second shrinker at 80, so the line ends at 210.
const LayoutCase LAYOUT_CASES[] = {
    {"column stacks from the top", Box(), {Item(20, 10), Item(30, 15)}, {{0, 0, 20, 10}, {0, 10, 30, 15}}},
    {"row lines up from the left", Box(Row), {Item(20, 10), Item(30, 15)}, {{0, 0, 20, 10}, {20, 0, 30, 15}}},
    {"row reverse takes the items back to front from the start",
     Box(FlexDirection::RowReverse),
     {Item(20, 10), Item(30, 15)},
     {{30, 0, 20, 10}, {0, 0, 30, 15}}},
    {"column reverse", Box(FlexDirection::ColumnReverse), {Item(20, 10), Item(30, 15)}, {{0, 15, 20, 10}, {0, 0, 30, 15}}},
    {"stretch fills the cross axis less the margins",
     Box(),
     {Item(20, 10).AutoWidth().Margin(Px(5), Px(0), Px(15), Px(0))},
     {{5, 0, 180, 10}}},
    {"stretch is held by min and max",
     Box(Row),
     {Item(20, 10).AutoHeight().MaxHeight(Px(40)), Item(20, 10).AutoHeight().MinHeight(Px(120))},
     {{0, 0, 20, 40}, {20, 0, 20, 120}}},
    {"a declared cross size does not stretch", Box(Row), {Item(20, 10)}, {{0, 0, 20, 10}}},
    {"grow shares the free space by weight",
     Box(Row),
     {Item(20, 10).Grow(1), Item(20, 10).Grow(3)},
     {{0, 0, 60, 10}, {60, 0, 140, 10}}},
    {"grow leaves fixed items alone", Box(), {Item(20, 10), Item(20, 10).Grow(1)}, {{0, 0, 20, 10}, {0, 10, 20, 90}}},
    {"grow stops at max and leaves the rest free",
     Box(Row),
     {Item(20, 10).Grow(1).MaxWidth(Px(50)), Item(20, 10).Grow(1)},
     {{0, 0, 50, 10}, {50, 0, 100, 10}}},
    {"grow max as a share of the container", Box(Row), {Item(20, 10).Grow(1).MaxWidth(Pc(25))}, {{0, 0, 50, 10}}},
    {"shrink gives up space by size",
     Box(Row),
     {Item(150, 10).Shrink(1), Item(100, 10).Shrink(1)},
     {{0, 0, 120, 10}, {120, 0, 80, 10}}},
    {"shrink stops at min and the line overflows",
     Box(Row),
     {Item(150, 10).Shrink(1).MinWidth(Px(130)), Item(100, 10).Shrink(1)},
     {{0, 0, 130, 10}, {130, 0, 80, 10}}},
    {"without shrink the line overflows", Box(Row), {Item(150, 10), Item(100, 10)}, {{0, 0, 150, 10}, {150, 0, 100, 10}}},
    {"margins push along and across",
     Box(Row),
     {Item(20, 10).Margin(Px(5), Px(3), Px(10), Px(0)), Item(20, 10).Margin(Px(2), Px(0), Px(0), Px(0))},
     {{5, 3, 20, 10}, {37, 0, 20, 10}}},
    {"percent margins are shares of the width, also vertical ones",
     Box(),
     {Item(20, 10).Margin(Pc(5), Pc(10), Px(0), Px(0)), Item(20, 10)},
     {{10, 20, 20, 10}, {0, 30, 20, 10}}},
    {"content box offset and padding", Padded(), {Item(20, 10), Item(20, 10)}, {{10, 5, 20, 10}, {10, 15, 20, 10}}},
    {"justify center", Box(Row, Justify::Center), {Item(20, 10), Item(40, 10)}, {{70, 0, 20, 10}, {90, 0, 40, 10}}},
    {"justify flex-end", Box(Row, Justify::FlexEnd), {Item(20, 10), Item(40, 10)}, {{140, 0, 20, 10}, {160, 0, 40, 10}}},
    {"justify centre of an overflowing line starts before the edge",
     Box(Row, Justify::Center),
     {Item(300, 10)},
     {{-50, 0, 300, 10}}},
    {"space-between",
     Box(Row, Justify::SpaceBetween),
     {Item(20, 10), Item(20, 10), Item(20, 10)},
     {{0, 0, 20, 10}, {90, 0, 20, 10}, {180, 0, 20, 10}}},
    {"space-between of one item keeps it at the start", Box(Row, Justify::SpaceBetween), {Item(20, 10)}, {{0, 0, 20, 10}}},
    {"space-around",
     Box(Row, Justify::SpaceAround),
     {Item(20, 10), Item(20, 10)},
     {{40, 0, 20, 10}, {140, 0, 20, 10}}},
    {"space-evenly",
     Box(Row, Justify::SpaceEvenly),
     {Item(20, 10), Item(20, 10), Item(20, 10)},
     {{35, 0, 20, 10}, {90, 0, 20, 10}, {145, 0, 20, 10}}},
    {"space-between of an overflowing line packs at the start",
     Box(Row, Justify::SpaceBetween),
     {Item(150, 10), Item(100, 10)},
     {{0, 0, 150, 10}, {150, 0, 100, 10}}},
    {"align-items center with cross margins",
     Box(Row, Justify::FlexStart, Align::Center),
     {Item(20, 10), Item(20, 10).Margin(Px(0), Px(10), Px(0), Px(0))},
     {{0, 45, 20, 10}, {20, 50, 20, 10}}},
    {"align-items flex-end", Box(Column, Justify::FlexStart, Align::FlexEnd), {Item(20, 10)}, {{180, 0, 20, 10}}},
    {"align-self wins over align-items",
     Box(Row, Justify::FlexStart, Align::FlexEnd),
     {Item(20, 10).Self(Align::FlexStart), Item(20, 10).Self(Align::Center), Item(20, 10).AutoHeight().Self(Align::Stretch),
      Item(20, 10)},
     {{0, 0, 20, 10}, {20, 45, 20, 10}, {40, 0, 20, 100}, {60, 90, 20, 10}}},
    {"relative offsets shift without moving the others",
     Box(Row),
     {Item(20, 10).Offset(Px(5), Pc(10), A, A), Item(20, 10)},
     {{5, 10, 20, 10}, {20, 0, 20, 10}}},
    {"left wins over right, top over bottom",
     Box(),
     {Item(20, 10).Offset(Px(5), Px(6), Px(50), Px(50)), Item(20, 10).Offset(A, A, Px(7), Px(8))},
     {{5, 6, 20, 10}, {-7, 2, 20, 10}}},
};

class FlexLayoutPass : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FlexLayoutPass, PlacesTheItems) {
    const auto& c = GetParam();
    const auto boxes = LayoutFlexLine(c.Container, c.Items);
    // Must stop the test on a mismatch, because the loop below indexes Expected by the number of
    // boxes.
    ASSERT_EQ(boxes.size(), c.Expected.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        // The tolerance allows for float rounding in shares and percentages.
        EXPECT_NEAR(boxes[i].X, c.Expected[i].X, 1e-3) << "item " << i;
        EXPECT_NEAR(boxes[i].Y, c.Expected[i].Y, 1e-3) << "item " << i;
        EXPECT_NEAR(boxes[i].Width, c.Expected[i].Width, 1e-3) << "item " << i;
        EXPECT_NEAR(boxes[i].Height, c.Expected[i].Height, 1e-3) << "item " << i;
    }
}

// Serves both tables, so a row type needs a Name field. Names within one table must still differ
// once their punctuation and spaces are replaced, since gtest rejects duplicate test names.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n = info.param.Name;
    for (auto& ch : n) {
        // gtest takes only letters, digits and underscores here, so "justify flex-end" becomes
        // "justify_flex_end". The cast is needed because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, FlexLayoutPass, ::testing::ValuesIn(LAYOUT_CASES), CaseName<LayoutCase>);

// Space-evenly has the whole line to hand out here, yet with no items the result is an empty list.
TEST(FlexLayoutPass, AnEmptyContainerGivesNoBoxes) { EXPECT_TRUE(LayoutFlexLine(Box(Row, Justify::SpaceEvenly), {}).empty()); }

TEST(FlexLayoutPass, ThirdsOfAGrownLineAddUpToTheLine) {
    const auto boxes = LayoutFlexLine(Box(Row), {Item(0, 10).Grow(1), Item(0, 10).Grow(1), Item(0, 10).Grow(1)});
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NEAR(boxes[0].Width, 200.0 / 3, 1e-4);
    // Each width is 66.67 when rounded; the right edge of the last item shows that rounding does
    // not pile up along the line.
    EXPECT_NEAR(boxes[2].X + boxes[2].Width, 200.0, 1e-4);
}

// ---- absolute items ----

struct AbsoluteCase {
    const char* Name;
    FlexContainer Container;
    // A vertical percent offset is a share of the padding box height, 40% of 100 being 40, while
    // percent margins take its width on both axes: 10% of 220 is 22 even at the top.
    FlexItem Item;
    FlexRect Expected;
};

// From the far edges in the 220x110 padding box: 220 - 4 - 2 - 20 = 194 across and, with 10% of
// 110 as the bottom offset, 110 - 11 - 3 - 10 = 86 down. Two offsets on one axis size an auto
// side: 220 - 10 - 10 = 200, while 110 - 20 = 90 is cut to the max of 50. With 100 on both sides
// and margins of 5 only 10 is left; the min raises it to 30 and the left edge stays at 105.
const AbsoluteCase ABSOLUTE_CASES[] = {
    {"offsets from the left and the top, percent of the padding box",
     Box(),
     Item(50, 50).Offset(Px(30), Pc(40), A, A),
     {30, 40, 50, 50}},
    {"against the padding box, from the right and the bottom",
     Padded(),
     Item(20, 10).Offset(A, A, Px(4), Pc(10)).Margin(Px(0), Px(0), Px(2), Px(3)),
     {194, 86, 20, 10}},
    {"left wins over right, top over bottom", Padded(), Item(20, 10).Offset(Px(3), Px(4), Px(5), Px(6)), {3, 4, 20, 10}},
    {"without offsets it sits where the line starts, margins added",
     Padded(),
     Item(20, 10).Margin(Px(1), Px(2), Px(0), Px(0)),
     {11, 7, 20, 10}},
    {"percent margins are shares of the padding box width",
     Padded(),
     Item(20, 10).Offset(Px(0), Px(0), A, A).Margin(Pc(10), Pc(10), Px(0), Px(0)),
     {22, 22, 20, 10}},
    {"auto size between two offsets stretches, held by max",
     Padded(),
     Item(20, 10).AutoWidth().AutoHeight().Offset(Px(10), Px(10), Px(10), Px(10)).MaxHeight(Px(50)),
     {10, 10, 200, 50}},
    {"auto size between two offsets less margins, held by min",
     Padded(),
     Item(20, 10).AutoWidth().Offset(Px(100), A, Px(100), A).Margin(Px(5), Px(0), Px(5), Px(0)).MinWidth(Px(30)),
     {105, 5, 30, 10}},
    {"declared size between two offsets stays", Padded(), Item(20, 10).Offset(Px(10), A, Px(10), A), {10, 5, 20, 10}},
    {"grow, shrink and alignment do not apply",
     Box(Row, Justify::Center, Align::Center),
     Item(20, 10).AutoHeight().Grow(1).Shrink(1).Self(Align::Stretch),
     {0, 0, 20, 10}},
};

class FlexAbsolute : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(FlexAbsolute, PlacesTheItem) {
    const auto& c = GetParam();
    // No other items are passed in, so the result depends on the container and this item alone.
    const FlexRect r = PlaceAbsolute(c.Container, c.Item);
    EXPECT_NEAR(r.X, c.Expected.X, 1e-3);
    EXPECT_NEAR(r.Y, c.Expected.Y, 1e-3);
    EXPECT_NEAR(r.Width, c.Expected.Width, 1e-3);
    EXPECT_NEAR(r.Height, c.Expected.Height, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlexAbsolute, ::testing::ValuesIn(ABSOLUTE_CASES), CaseName<AbsoluteCase>);

// ---- measuring a box ----

struct Measured {
    FlexSize Size;
    // Zero after a run means that the callback was not needed, which is how the definite size test
    // shows that measuring was skipped.
    int ContentCalls = 0;
    int ChildrenCalls = 0;
    // Starts at -1 so that a callback that was not called cannot look like one given an inner size
    // of zero.
    FlexSize ContentInner{-1, -1};
    FlexSize ChildrenInner{-1, -1};
};

// The callbacks return content and children whatever space they are offered, so the measured size
// depends only on the style, the available space and these fixed answers.
Measured MeasureWith(const FlexBoxStyle& style, FlexSize available, FlexSize content,
                     const std::vector<FlexMeasuredChild>& children) {
    Measured m;
    // Both callbacks refer to locals and parameters of this function, so they are valid only while
    // this call runs.
    m.Size = MeasureFlexBox(
        style, available,
        [&](float w, float h) {
            ++m.ContentCalls;
            // A second call would overwrite this, so the space kept is that of the last one.
            m.ContentInner = {w, h};
            return content;
        },
        [&](FlexSize inner) {
            ++m.ChildrenCalls;
            m.ChildrenInner = inner;
            return children;
        });
    return m;
}

// The margin is kept apart from the size; the box adds it when it sums up its children.
FlexMeasuredChild Child(float w, float h, FlexEdges margin = {}) { return {{w, h}, margin}; }

TEST(MeasureFlexBox, ADefiniteSizeMeasuresNothingBelow) {
    FlexBoxStyle style;
    style.Width = Px(120);
    style.Height = Pc(50);
    // The height is 50% of 300. The 999 answers would show up in the size if either were used.
    const auto m = MeasureWith(style, {400, 300}, {999, 999}, {Child(999, 999)});
    EXPECT_EQ(m.Size, (FlexSize{120, 150}));
    EXPECT_EQ(m.ContentCalls, 0);
    EXPECT_EQ(m.ChildrenCalls, 0);
}

TEST(MeasureFlexBox, AColumnStacksItsChildrenAndTakesTheWidest) {
    FlexBoxStyle style;  // column, auto both ways
    style.Padding = {Px(4), Px(2), Px(6), Px(8)};
    style.Border = {1, 1, 1, 1};
    // With its margins the first child takes 40 across and 12 down, so the second, 50 wide, sets
    // the width.
    const auto m = MeasureWith(style, {400, 300}, {0, 0},
                               {Child(30, 10, {Px(5), Px(1), Px(5), Px(1)}), Child(50, 20)});
    // Width: widest (50) + padding 10 + borders 2; height: 12 + 20 + padding 10 + borders 2.
    EXPECT_EQ(m.Size, (FlexSize{62, 44}));
    // Children are measured for what is left inside padding and borders.
    EXPECT_EQ(m.ChildrenInner, (FlexSize{388, 288}));
    // 400 - 10 - 2 and 300 - 10 - 2: content is offered the same space as the children.
    EXPECT_EQ(m.ContentInner, (FlexSize{388, 288}));
}

TEST(MeasureFlexBox, ARowLinesUpItsChildrenAndTakesTheTallest) {
    FlexBoxStyle style;
    style.Direction = FlexDirection::RowReverse;
    // Margins count along the row and across it: 40 + 30 + 50 = 120 wide, and the taller of 4 + 10
    // and 20 high.
    const auto m = MeasureWith(style, {400, 300}, {0, 0}, {Child(30, 10, {Pc(10), Px(0), Px(0), Px(4)}), Child(50, 20)});
    // The percent margin is a share of the inner width: 10 % of 400.
    EXPECT_EQ(m.Size, (FlexSize{120, 20}));
}

TEST(MeasureFlexBox, ContentLargerThanTheChildrenWins) {
    FlexBoxStyle style;
    // Each side is decided separately: the width comes from the content, the height from the
    // child.
    const auto m = MeasureWith(style, {400, 300}, {80, 5}, {Child(30, 10)});
    EXPECT_EQ(m.Size, (FlexSize{80, 10}));
}

TEST(MeasureFlexBox, UnboundedSpaceLeavesPercentagesAutoAndPaddingOfNothing) {
    FlexBoxStyle style;
    style.Width = Pc(50);
    style.Padding = {Pc(10), Px(3), Pc(10), Px(3)};
    // Half of an endless width is no usable size, so the width falls back to the content's 40. The
    // percent padding adds nothing and the fixed one gives 12 + 3 + 3 = 18.
    const auto m = MeasureWith(style, {INF, INF}, {40, 12}, {});
    EXPECT_EQ(m.Size, (FlexSize{40, 18}));
    // Taking the fixed padding off infinity leaves infinity, so the content still learns that it
    // has no limit.
    EXPECT_EQ(m.ContentInner, (FlexSize{INF, INF}));
}

TEST(MeasureFlexBox, ADefiniteSideGivesItsInnerSizeToTheOther) {
    FlexBoxStyle style;
    style.Width = Px(100);
    style.Padding = {Px(10), Px(0), Px(10), Px(0)};
    // The content is offered 100 - 20 = 80 and not the available 400, so its height is worked out
    // for the width the box will really have.
    const auto m = MeasureWith(style, {400, INF}, {0, 30}, {});
    EXPECT_EQ(m.Size, (FlexSize{100, 30}));
    EXPECT_EQ(m.ContentInner, (FlexSize{80, INF}));
}

TEST(MeasureFlexBox, MinAndMaxHoldTheSizeAndMinWins) {
    struct Case {
        const char* Name;
        Length Min, Max;
        float Expected;
    };
    // Every row starts from content 60 high. With both limits crossed, the max lowers 60 to 40 and
    // the min then raises it to 90; the percent max is 10% of 300.
    const Case cases[] = {
        {"max", A, Px(40), 40},
        {"min", Px(90), A, 90},
        {"min over max", Px(90), Px(40), 90},
        {"percent max of the available size", A, Pc(10), 30},
        {"within both", Px(10), Px(100), 60},
    };
    for (const auto& c : cases) {
        FlexBoxStyle style;
        style.MinHeight = c.Min;
        style.MaxHeight = c.Max;
        const auto m = MeasureWith(style, {400, 300}, {0, 60}, {});
        // The rows share one test, so the message names the row, and a failed one does not keep
        // the rest from running.
        EXPECT_EQ(m.Size.Height, c.Expected) << c.Name;
    }
}

TEST(MeasureFlexBox, ASizeNeverGoesBelowZero) {
    FlexBoxStyle style;
    style.Width = Px(-20);
    // No min is set here, so the zero comes from the measuring itself.
    EXPECT_EQ(MeasureWith(style, {400, 300}, {0, 0}, {}).Size.Width, 0);
}

}  // namespace
