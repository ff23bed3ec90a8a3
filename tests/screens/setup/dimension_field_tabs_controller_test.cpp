/*
 * Checks the row of numbered tabs that stands for the dimension fields of a setup screen. The
 * controller listens to a fake screen's entry and field events and reads the dimension model, then
 * marks tabs as filled or active; a tap goes the other way and asks the screen to activate a
 * field. The fake clock steps through the fade-in and the delayed removal. A final test uses the
 * row without a controller.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/screens/setup/setup_controls_fixture.h"
#include "screens/setup/dimension_field_tabs_controller.h"

using namespace platform::ui;
using ui_test::SetupScreensFixture;

namespace {

struct TabsFixture : SetupScreensFixture {
    Element* root = nullptr;
    std::unique_ptr<DimensionFieldTabsController> controller;

    void SetUp() override {
        SetupScreensFixture::SetUp();
        root = Make();
        root->Style().SetFlexGrow(1);
        // Five fields: the spacer shaft joins the base ones.
        setup.Dimensions().SetCouplingType(Models::CouplingType::SpacerShaft);
        for (auto f : setup.Dimensions().GetAvailableFields()) screens.Shown[f] = "0";
        controller = std::make_unique<DimensionFieldTabsController>(&screens, root);
        controller->Initialize();
    }
    // Destroyed while the fake screens and the root element it was given still exist.
    void TearDown() override { controller.reset(); }
    DimensionFieldTabs* Row() { return controller->Tabs(); }
    // One digit per tab in order, so a whole row compares as text: "11000" means that only the
    // first two of five tabs carry the class.
    std::string Marks(const char* cls) {
        std::string out;
        for (auto* tab : Row()->Tabs) out += tab->ClassListContains(cls) ? '1' : '0';
        return out;
    }
};

TEST_F(TabsFixture, OneNumberedTabPerDimensionMarkedFilledAndActive) {
    ASSERT_EQ(Row()->Tabs.size(), 5u);
    QStringList texts;
    for (auto* tab : Row()->Tabs) texts << tab->Text();
    EXPECT_EQ(texts, QStringList({"1", "2", "3", "4", "5"}));
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 250);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 120);
    setup.Dimensions().SetFieldValue(DimensionsFields::SpacerShaft, 0);  // exactly 0 is not filled
    screens.Entered.Invoke(true);
    EXPECT_EQ(Row()->Parent(), root);
    EXPECT_EQ(Marks(DimensionFieldTabs::StyleButtonFilled), "11000");
    // On entry the first field is the active one.
    EXPECT_EQ(Marks(DimensionFieldTabs::StyleButtonActive), "10000");
    screens.FieldChanged.Invoke(DimensionsFields::BetweenFeetM);
    EXPECT_EQ(Marks(DimensionFieldTabs::StyleButtonActive), "00001");
    // An unknown field clears the mark and does not leave it on the previous tab.
    screens.FieldChanged.Invoke(DimensionsFields::BetweenFeetS);  // not among the fields
    EXPECT_EQ(Marks(DimensionFieldTabs::StyleButtonActive), "00000");
}

TEST_F(TabsFixture, TappingATabActivatesItsFieldOnTheScreen) {
    screens.Entered.Invoke(true);
    // Goes past the 50 ms fade-in delay before clicking.
    clock.Advance(100);
    // Index 2 is the spacer shaft. The tab marks follow from the screen's field change, so the
    // call, the active field and the marks are all checked.
    Click(Row()->Tabs[2]);
    EXPECT_EQ(screens.Calls.back(), "SetActiveField 2");
    EXPECT_EQ(screens.Active, DimensionsFields::SpacerShaft);
    EXPECT_EQ(Marks(DimensionFieldTabs::StyleButtonActive), "00100");
}

TEST_F(TabsFixture, FadesInAfter50msAndLeavesTheTree310msAfterTheExit) {
    screens.Entered.Invoke(true);
    EXPECT_FALSE(Row()->ClassListContains(DimensionFieldTabs::StyleRowActive));
    clock.Advance(64);
    EXPECT_TRUE(Row()->ClassListContains(DimensionFieldTabs::StyleRowActive));
    screens.Entered.Invoke(false);
    EXPECT_FALSE(Row()->ClassListContains(DimensionFieldTabs::StyleRowActive));
    // At 300 ms the row is still attached; the next 20 ms pass the 310 ms limit and it is
    // detached.
    clock.Advance(300);
    EXPECT_EQ(Row()->Parent(), root);
    clock.Advance(20);
    EXPECT_EQ(Row()->Parent(), nullptr);
}

TEST_F(TabsFixture, TheRowIsRebuiltOnlyWhenTheNumberOfDimensionsChanges) {
    DimensionFieldTabs* first = Row();
    screens.Entered.Invoke(true);
    screens.Entered.Invoke(false);
    // Long enough for the row to leave the tree, so the check shows that a detached row is reused
    // too.
    clock.Advance(400);
    controller->CreateUI();
    screens.Entered.Invoke(true);
    EXPECT_EQ(Row(), first);
    screens.Entered.Invoke(false);
    clock.Advance(400);

    // Dropping the spacer shaft takes the fields from five to four, which forces a new row. The
    // old pointer is only compared from here on, not read.
    setup.Dimensions().SetCouplingType(Models::CouplingType::Standard);
    controller->CreateUI();
    ASSERT_NE(Row(), first);
    EXPECT_EQ(Row()->Tabs.size(), setup.Dimensions().GetAvailableFields().size());
    // No length was set in this test, so each tab of the new row starts unfilled.
    EXPECT_EQ(Marks(DimensionFieldTabs::StyleButtonFilled), std::string(Row()->Tabs.size(), '0'));
}

TEST(DimensionFieldTabsMarkup, TapsWithoutAControllerOnlyWarn) {
    // There is no fixture here, so the test makes its own clock before any element exists.
    platform::FakeClock clock;
    Panel panel;
    panel.resize(400, 200);
    panel.show();
    auto* row = new DimensionFieldTabs();
    panel.Add(row);
    // The row creates four tabs by itself, without a controller or a dimension model.
    ASSERT_EQ(row->Tabs.size(), 4u);
    // Capturing starts before the click so that the warning is counted; exactly one is expected
    // for one tap.
    platform::Log::ScopedCapture log;
    panel.LayoutNow();
    QTest::mouseClick(row->Tabs[0], Qt::LeftButton);
    EXPECT_EQ(log.Count("handler for tab switch is not installed"), 1u);
}

}  // namespace
