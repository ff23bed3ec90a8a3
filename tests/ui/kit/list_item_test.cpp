/*
 * Checks a selectable list through its rows, its scroll offset and the selections it reports to a
 * callback. The fixture builds the list in one of two modes: immediate, where a tap reports
 * straight away, and confirm, where a tap only selects and the button sends the report. Reports
 * gather in one vector in the order they arrive, and an empty optional stands for no selection.
 * The clock is advanced where a test depends on the fade of new rows or on the scroll range.
 */
#include <gtest/gtest.h>

#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/list_item.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

struct ListFixture : UiFixture {
    std::vector<std::optional<QString>> reported;
    ListItem* list = nullptr;

    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(600, 600);
    }
    // The callback captures the fixture, so a report lands in the vector of the running test. An
    // empty format function is allowed, and most tests leave it out.
    ListItem* Build(bool confirm, std::function<QString(const QString&)> format = {}) {
        list = new ListItem("Units", confirm ? "Connect" : "Tap a unit", [this](std::optional<QString> n) { reported.push_back(n); },
                            std::move(format), confirm, true);
        panel.Add(list);
        return list;
    }
    QString TextOf(int i) { return list->Items()[static_cast<size_t>(i)]->Q<Label>()->Text(); }
    void Tap(int i) { Click(list->Items()[static_cast<size_t>(i)]); }
    using Reports = std::vector<std::optional<QString>>;
};

TEST_F(ListFixture, EntriesAreNumberedInFrontOfTheirDisplayName) {
    Build(false, [](const QString& n) { return "AOM-" + n; });
    list->AddItem("a");
    // The third argument turns off both the number and the format for this row, yet the row still
    // takes a place in the count, so the next one is number 3.
    list->AddItem("b", false, true);
    list->AddItem("c", true);
    EXPECT_EQ(TextOf(0), "1. AOM-a");
    EXPECT_EQ(TextOf(1), "b");  // bare name, still counted
    EXPECT_EQ(TextOf(2), "3. AOM-c");
    EXPECT_NE(list->Items()[2]->Q({}, ListItem::StyleItemRecentlyIcon), nullptr);
    EXPECT_EQ(list->Items()[0]->Q({}, ListItem::StyleItemRecentlyIcon), nullptr);
    EXPECT_TRUE(list->Items()[0]->ClassListContains(ListItem::StyleItemFade));
    // New rows carry the fade class at first and lose it between 90 and 110 ms after being added.
    clock.Advance(90);
    EXPECT_TRUE(list->Items()[0]->ClassListContains(ListItem::StyleItemFade));
    clock.Advance(20);
    EXPECT_FALSE(list->Items()[0]->ClassListContains(ListItem::StyleItemFade));
}

TEST_F(ListFixture, ImmediateModeReportsEveryTap) {
    Build(false);
    list->ClearItems();  // nothing selected: still reported
    // Clearing an empty list sends one report, which is dropped below so that it does not mix with
    // those of the taps.
    EXPECT_EQ(reported, Reports{std::nullopt});
    reported.clear();
    for (const char* n : {"a", "b", "c"}) list->AddItem(n);
    Tap(0);
    Tap(1);
    // The second tap on the selected row removes the selection, which is reported as an empty
    // optional.
    Tap(1);
    EXPECT_EQ(reported, (Reports{QString("a"), QString("b"), std::nullopt}));
    EXPECT_FALSE(list->Items()[1]->ClassListContains(ListItem::StyleItemSelected));
    Tap(2);
    EXPECT_TRUE(list->Items()[2]->ClassListContains(ListItem::StyleItemSelected));
    EXPECT_FALSE(list->Items()[0]->ClassListContains(ListItem::StyleItemSelected));
    EXPECT_EQ(list->Q<Label>({}, ListItem::StyleSelectText)->Text(), "Tap a unit");
}

TEST_F(ListFixture, ConfirmModeReportsOnlyThroughTheButton) {
    Build(true);
    list->AddItem("COM3");
    list->AddItem("COM4");
    EXPECT_FALSE(list->ConfirmButton()->isEnabled());
    Tap(1);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(list->ConfirmButton()->isEnabled());
    Click(list->ConfirmButton());
    EXPECT_EQ(reported, Reports{QString("COM4")});
    EXPECT_EQ(list->SelectedName(), "COM4");  // the selection stays
    Tap(1);
    EXPECT_FALSE(list->ConfirmButton()->isEnabled());
    Tap(0);
    // In confirm mode, clearing drops the selection and disables the button without a report, so
    // the count stays at the one sent by the click.
    list->ClearItems();
    EXPECT_FALSE(list->ConfirmButton()->isEnabled());
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(list->SelectionText(), "Connect");
}

TEST_F(ListFixture, EntriesOfTheSameNameAreOneSelection) {
    Build(false);
    list->AddItem("x");
    list->AddItem("x");
    Tap(0);
    // Selection goes by name and not by row, so tapping the second "x" takes back the selection
    // made on the first.
    Tap(1);
    EXPECT_EQ(reported, (Reports{QString("x"), std::nullopt}));
}

TEST_F(ListFixture, TheOffsetStaysInsideTheContent) {
    Build(false);
    for (int i = 0; i < 3; ++i) list->AddItem(QString::number(i));
    clock.Advance(150);
    EXPECT_FALSE(list->CanScrollVertically());
    // Three rows fit the view, so there is no scroll range and an offset of 50 is held at 0.
    list->List()->SetScrollOffset({0, 50});
    EXPECT_EQ(list->List()->ScrollOffset().y(), 0);

    for (int i = 3; i < 12; ++i) list->AddItem(QString::number(i));
    clock.Advance(150);
    ASSERT_TRUE(list->CanScrollVertically());
    list->List()->SetScrollOffset({0, 100000});
    // The far too large offset was cut to the end of twelve rows. With only five rows the range is
    // shorter, and the old offset must shrink with it.
    const int end = list->List()->ScrollOffset().y();
    EXPECT_GT(end, 0);
    list->ClearItems();
    for (int i = 0; i < 5; ++i) list->AddItem(QString::number(i));
    clock.Advance(150);
    EXPECT_LT(list->List()->ScrollOffset().y(), end);
    EXPECT_LE(list->List()->ScrollOffset().y(), list->List()->Area()->verticalScrollBar()->maximum());
}

}  // namespace
