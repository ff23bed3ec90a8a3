/*
 * Drives the thermal growth panel through its keypad and checks the values stored in the setup
 * model and the texts shown. The screen is reached as a user would reach it, from the dimensions
 * screen by the last entry of its side menu. An entry goes to the active field, is confirmed on
 * the pad, lands in the model and comes back as a signed text with two decimals. The panel lives
 * for one visit, so a test that leaves the screen has to fetch it again, while the values stay in
 * the model.
 */
#include <gtest/gtest.h>

#include "screens/setup_screens/thermal_growth_screen.h"
#include "setup_screens_fixture.h"
#include "ui/kit/digital_pad.h"

using namespace setup_screens_test;

namespace {

class ThermalGrowthTest : public SetupScreensFixture {
protected:
    void AddToScene(platform::scene::Scene& scene) override {
        thermal = &scene.CreateObject("Thermal").AddComponent<ThermalGrowthScreen>(manager);
    }
    // Goes by the dimensions screen because its side menu holds the way in; the last entry is the
    // one for this screen. The result is the panel of the current visit and must not be kept past
    // a switch.
    ThermalGrowthUI* Enter() {
        Go(dimensions);
        BasicAlignment::DimensionsScreen::SidebarMenu().back()->Clicked().Invoke();
        Settle();
        EXPECT_EQ(manager->CurrentState(), thermal);
        return thermal->Panel();
    }
    // Types a text on the panel's keypad and confirms it.
    void Enter(ThermalGrowthUI* panel, const QString& text) {
        auto* pad = panel->Pad();
        // Pressed before the first key so that the new text does not mix with an entry left open
        // on the pad.
        Click(pad->Q("Cancel"));
        // For example "-1.25" presses Sign, Num1, Point, Num2, Num5. The sign comes before any
        // digit, so the pad has to accept it on an empty entry.
        for (QChar c : text) {
            if (c == '-') {
                Click(pad->Q("Sign"));
            } else if (c == '.') {
                Click(pad->Q("Point"));
            } else {
                Click(pad->Q(QString("Num") + c));
            }
        }
        Click(pad->Q("Confirm"));
    }
    static QString Text(platform::ui::Element* field) {
        // The cast is unchecked: the first element found below the field must be its label.
        return static_cast<platform::ui::Label*>(field->findChildren<platform::ui::Element*>().front())->Text();
    }
    ThermalGrowthScreen* thermal = nullptr;
};

TEST_F(ThermalGrowthTest, EntriesAreRoundedInDoublePrecisionAndShownWithTheirSign) {
    auto* panel = Enter();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ActiveField(), panel->Vertical().OffsetField) << "the vertical offset first";
    EXPECT_EQ(panel->Pad()->InputLabel->Text(), "0");
    EXPECT_EQ(panel->Pad()->UnitsLabel->Text(), "mm");
    EXPECT_EQ(Text(panel->Vertical().OffsetField), "0.00");

    struct Row {
        const char* typed;
        double stored;
        const char* shown;
    };
    // The rows run on one panel in this order, and the check after the loop relies on 12.34 being
    // the last value stored.
    const Row rows[] = {{"0.1", 0.1, "+0.10"}, {"2", 2.0, "+2.00"}, {"-1.25", -1.25, "-1.25"}, {"0", 0.0, "0.00"},
                        {"12.34", 12.34, "+12.34"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        Enter(panel, row.typed);
        // Compared without a tolerance on purpose. A value that passed through a float would come
        // back as about 0.1000000015 and fail on the first row.
        EXPECT_EQ(setup.ThermalGrowth().VerticalOffset(), row.stored) << "exactly the double of the decimal";
        EXPECT_EQ(Text(panel->Vertical().OffsetField), row.shown);
        // At zero the two displays differ: the pad shows a bare "0" while the field shows "0.00".
        EXPECT_EQ(panel->Pad()->InputLabel->Text(), row.stored == 0.0 ? QString("0") : QString(row.shown));
        EXPECT_EQ(panel->ActiveField(), panel->Vertical().OffsetField) << "stays selected";
    }

    // Selecting another field changes the pad's units as well as the target of the next entry.
    Click(panel->Horizontal().AngleField);
    EXPECT_EQ(panel->Pad()->UnitsLabel->Text(), "mm/100 mm");
    Enter(panel, "0.05");
    EXPECT_EQ(setup.ThermalGrowth().HorizontalAngle(), 0.05);
    EXPECT_EQ(setup.ThermalGrowth().VerticalOffset(), 12.34) << "the other values stay";
    EXPECT_EQ(Text(panel->Horizontal().AngleField), "+0.05");
}

TEST_F(ThermalGrowthTest, AChangeWhileDetachedShowsOnTheNextVisitAndThePanelGoesAfterItsHide) {
    auto* panel = Enter();
    QPointer<ThermalGrowthUI> leaving(panel);
    platform::Forget(manager->SwitchState(setupScreen), "switch");
    // Looks 100 ms before and then 100 ms after HideDelay; the QPointer shows whether the panel
    // has been deleted.
    clock.Advance(ThermalGrowthUI::HideDelay - 100);
    EXPECT_FALSE(leaving.isNull());
    clock.Advance(200);
    EXPECT_TRUE(leaving.isNull());
    Settle();
    // Written while no panel exists, so the text on the next visit can only come from reading the
    // model on entry.
    setup.ThermalGrowth().SetVerticalAngle(-0.5);
    panel = Enter();
    EXPECT_EQ(Text(panel->Vertical().AngleField), "-0.50");
    // Still four entries after the second visit, so coming back does not add the menu entry again.
    EXPECT_EQ(BasicAlignment::DimensionsScreen::SidebarMenu().size(), 4u);
}

TEST(ThermalGrowthText, TwoDecimalsWithALeadingPlusAbove0) {
    // The sign is chosen after rounding: -0.004 becomes zero and loses its minus, while 0.005
    // rounds up to 0.01 and gets a plus.
    const std::pair<double, const char*> rows[] = {{0.0, "0.00"}, {2.0, "+2.00"}, {-0.004, "0.00"}, {-3.456, "-3.46"},
                                                    {0.005, "+0.01"}};
    for (auto [value, text] : rows) EXPECT_EQ(ThermalGrowthUI::FormatValue(value), text) << value;
}

}  // namespace
