/*
 * Checks the live screen's widget by itself, with the measurement models but no units, session or
 * stand behind it. The widget takes its grades, values and orientation when it is built and
 * reports a wish for another plane through a callback, without changing its own plane. The
 * correction fields read and change the locked feet in the base bound shared with the models, so
 * that has to be set up before a widget is built.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "results_fixture.h"
#include "screens/results/live_ui.h"

namespace {

using Mode = LiveUI::Mode;
using Grade = EvaluationValueResultMeasurement;

// Gives the stationary machine two feet, on top of the models from the base fixture, whose own
// setup has to run first.
struct LiveUITest : results_test::ModelsFixture {
    void SetUp() override {
        ModelsFixture::SetUp();
        setup.SetFeetCount(MachineType::S, 2);
    }
    // Starts in the vertical plane with a bad offset of 0.4 and an excellent fissure of 0.1.
    // Requests for a plane are collected in the given vector, which must outlive the clicks;
    // without one they are dropped.
    LiveUI* Build(bool turned, std::vector<Mode>* requests = nullptr) {
        auto* ui = new LiveUI([requests](Mode m) { if (requests) requests->push_back(m); }, Mode::Vertical,
                              Grade::Bad, Grade::Excellent, Models::CouplingType::Standard, LiveUI::StyleResource,
                              ResultValues::Axis::Vertical, 0.4f, 0.1f, turned, false);
        panel.Add(ui);
        panel.LayoutNow();
        return ui;
    }
};

TEST_F(LiveUITest, WithoutLockingOnlyTheMovableMachinesPairExists) {
    setup.BaseBound().CustomizationEnabled = false;
    LiveUI* ui = Build(false);
    // The list keeps four places even when the first pair is absent, so indices 2 and 3 mean the
    // movable machine's feet either way. Whoever walks the list must expect null entries.
    ASSERT_EQ(ui->CorrectionFields().size(), 4u);
    EXPECT_EQ(ui->CorrectionFields()[0], nullptr);
    EXPECT_EQ(ui->CorrectionFields()[1], nullptr);
    EXPECT_NE(ui->CorrectionFields()[2], nullptr);
    EXPECT_NE(ui->CorrectionFields()[3], nullptr);
    EXPECT_EQ(ui->FieldsS(), nullptr);
    EXPECT_FLOAT_EQ(ui->FieldsM()->Style().Left()->Value, LiveUI::RIGHT_CORRECTION_FIELD);
    EXPECT_EQ(ui->Values()->FieldTop()->Text(), "0.40");
    EXPECT_TRUE(ui->Values()->FieldTop()->ClassListContains("results-field--bad"));
}

// Two widgets built on the same models differ only in the turned flag, so any difference in place
// or order comes from it.
TEST_F(LiveUITest, TurnedAroundSwapsThePairsAndReversesTheirOrder) {
    setup.BaseBound().CustomizationEnabled = true;
    LiveUI* straight = Build(false);
    LiveUI* turned = Build(true);
    EXPECT_FLOAT_EQ(straight->FieldsS()->Style().Left()->Value, LiveUI::LEFT_CORRECTION_FIELD);
    EXPECT_FLOAT_EQ(turned->FieldsS()->Style().Left()->Value, LiveUI::RIGHT_CORRECTION_FIELD);
    EXPECT_FLOAT_EQ(turned->FieldsM()->Style().Left()->Value, LiveUI::LEFT_CORRECTION_FIELD);
    EXPECT_TRUE(turned->ValuesContainer()->ClassListContains("live__values--turn-arounded"));
    EXPECT_FALSE(straight->ValuesContainer()->ClassListContains("live__values--turn-arounded"));
    EXPECT_EQ(turned->FieldsS()->Style().Get(platform::ui::StyleProp::FlexDirection),
              platform::ui::StyleValue(static_cast<int>(platform::ui::FlexDirection::RowReverse)));
}

TEST_F(LiveUITest, LockClicksFollowTheBaseBound) {
    setup.BaseBound().CustomizationEnabled = true;
    LiveUI* ui = Build(false);
    const auto& f = ui->CorrectionFields();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(f[size_t(i)]->Enabled()) << i;
    // Two feet are locked to begin with, 0 and 1. That is the most allowed, so the click on 3
    // changes nothing.
    EXPECT_TRUE(f[0]->IsLocked());
    QTest::mouseClick(f[3], Qt::LeftButton);  // a third foot: refused
    EXPECT_FALSE(f[3]->IsLocked());
    QTest::mouseClick(f[0], Qt::LeftButton);  // one locked foot left
    EXPECT_FALSE(f[0]->IsLocked());
    EXPECT_TRUE(f[1]->Enabled());
    // With only foot 1 locked, the other three are greyed out, and clicking one of them is how the
    // second lock is set again.
    for (int i : {0, 2, 3}) {
        EXPECT_FALSE(f[size_t(i)]->Enabled()) << i;
        EXPECT_TRUE(f[size_t(i)]->ClassListContains("disabled")) << i;
    }
    QTest::mouseClick(f[2], Qt::LeftButton);  // a disabled field still takes the click
    // Feet 1 and 2 are now locked, which makes two again and brings the fields back.
    EXPECT_TRUE(f[2]->IsLocked());
    EXPECT_TRUE(f[0]->Enabled());
}

TEST_F(LiveUITest, ShowValuesOffersOnlyTheOtherPlaneAndThePlaneButtonsReportTheRequest) {
    // Collects what the widget asks for; the widget's own mode has to stay as it is until SetMode
    // is called.
    std::vector<Mode> requests;
    LiveUI* ui = Build(false, &requests);
    ui->ShowValues();
    EXPECT_TRUE(ui->HorizontalBtn()->IsShown());
    EXPECT_FALSE(ui->VerticalBtn()->IsShown());
    ui->HorizontalBtn()->Clicked().Invoke();
    EXPECT_EQ(requests, std::vector<Mode>{Mode::Horizontal});
    EXPECT_EQ(ui->GetMode(), Mode::Vertical) << "the screen sets the plane once the change is confirmed";
    // SetMode is followed by ShowValues, which picks the button to offer from the current mode.
    ui->SetMode(Mode::Horizontal);
    ui->ShowValues();
    EXPECT_TRUE(ui->VerticalBtn()->IsShown());
    EXPECT_FALSE(ui->HorizontalBtn()->IsShown());
    ui->Hide();
    EXPECT_FALSE(ui->VerticalBtn()->IsShown());
    EXPECT_FALSE(ui->ValuesContainer()->ClassListContains("live__values--active"));
}

// A finger on the plane button the user sees reaches that button: the hidden one, in the same
// place, neither shows its caption nor takes the press.
TEST_F(LiveUITest, APressOnTheShownPlaneButtonAsksForItsPlane) {
    std::vector<Mode> requests;
    LiveUI* ui = Build(false, &requests);
    for (Mode current : {Mode::Vertical, Mode::Horizontal}) {
        // The button on offer is always the one for the plane not shown, so each round expects a
        // request for the other mode.
        const Mode other = current == Mode::Vertical ? Mode::Horizontal : Mode::Vertical;
        SCOPED_TRACE(current == Mode::Vertical ? "vertical shown" : "horizontal shown");
        ui->SetMode(current);
        ui->ShowValues();
        ChangePositionButton* shown = other == Mode::Vertical ? ui->VerticalBtn() : ui->HorizontalBtn();
        ChangePositionButton* hidden = other == Mode::Vertical ? ui->HorizontalBtn() : ui->VerticalBtn();
        ASSERT_TRUE(shown->IsShown());
        EXPECT_FALSE(hidden->isVisible()) << "the hidden button is out of the way, caption and all";
        // Emptied in each round, so the comparison below sees exactly one request from this press.
        requests.clear();
        // As a finger does: to whatever lies topmost at the middle of the shown button.
        panel.LayoutNow();
        const QPoint at = shown->InnerButton()->WorldBound().center().toPoint();
        // childAt skips hidden widgets and returns the topmost visible one, so a button left lying
        // over the shown one would be hit here and the request would be wrong.
        QWidget* target = panel.childAt(at);
        ASSERT_NE(target, nullptr);
        // The point is in panel coordinates and is converted to those of the widget that was hit,
        // which may be a part inside the button.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&panel, at));
        EXPECT_EQ(requests, std::vector<Mode>{other});
    }
}

}  // namespace
