/*
 * Builds a ResultsUI on a panel and compares what it shows with corrections computed directly from
 * the same result and machine setup. Clicks on the correction fields change the locked feet in the
 * setup; the fields and the two buttons then have to follow, because two locked feet are what
 * makes corrections computable. Virtual alignment adds typed moves on top and shows a recomputed
 * result, while the measured one stays as it was. The last two tests need no fixture and call the
 * keypad placement and the text rounding directly.
 */
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "results_fixture.h"
#include "screens/results/results_screen.h"
#include "screens/results/results_ui.h"
#include "screens/results/virtual_alignment.h"
#include "screens/setup/base_bound_switch.h"
#include "ui/kit/action_button.h"
#include "ui/kit/digital_pad.h"

namespace {

using F = DimensionsFields;

// A two-by-two machine train with every length given, feet 0 and 1 locked by default.
struct ResultsUITest : results_test::ModelsFixture {
    // The four basic values differ in size and sign, so a field bound to the wrong plane or the
    // wrong quantity shows a wrong text. Customization is switched on because clicks on the fields
    // change locks in these tests; the test of the activation buttons switches it off itself.
    void SetUp() override {
        ModelsFixture::SetUp();
        settings.SetValuesPrecision(ValuePrecision::Two);
        setup.SetFeetCount(MachineType::S, 2);
        setup.SetFeetCount(MachineType::M, 2);
        // The first element spells out std::pair and so fixes the element type of the list; the
        // braces after it are converted to that type.
        for (auto [field, value] : {std::pair{F::BetweenUnits, 200.0f}, {F::CouplingToAOM, 100.0f},
                                    {F::CouplingToFirstFootM, 150.0f}, {F::BetweenFeetM, 300.0f},
                                    {F::CouplingToFirstFootS, 150.0f}, {F::BetweenFeetS, 300.0f}})
            setup.Dimensions().SetFieldValue(field, value);
        setup.BaseBound().CustomizationEnabled = true;
        // These are the numbers behind the literal texts below: with two decimals, 0.12 and 0.05
        // for the vertical plane, -0.30 and -0.08 for the horizontal one.
        result.VerticalOffset = 0.12f;
        result.HorizontalOffset = -0.30f;
        result.VerticalFissure = 0.05f;
        result.HorizontalFissure = -0.08f;
        // The spacer-shaft values are chosen apart from the offsets, so a top field reading 0.21
        // cannot be mistaken for the offset 0.12. They do not follow from the offsets; the test
        // that recomputes them sets matching ones.
        result.VerticalFissureSpacerShaft = 0.21f;
        result.HorizontalFissureSpacerShaft = -0.22f;
    }

    // Recomputes the corrections from `result` and the current locks at each call. The UI gets it
    // as its callback, so a lock changed by a click is seen by the UI and by the test's own
    // expectation alike. It yields nullopt when the computation fails, for instance with one
    // locked foot.
    std::optional<std::vector<FootCorrections>> Measured() const {
        std::vector<FootCorrections> value;
        Libraries::FailurePtr error;
        if (!ResultsMeasurement::GetFeetCorrections(result).TryPick(value, error)) return std::nullopt;
        return value;
    }

    // Puts a new UI on the panel and lets it settle. The UI receives pointers to `live` and
    // `virtualButton` and a callback that captures the fixture, so it works on this fixture's
    // state. Tests that build several in a row delete the previous one first, which also takes the
    // widget off the panel.
    ResultsUI* Build(bool turned = false, bool spacer = false) {
        auto* ui = new ResultsUI(result, &ResultsScreen::MachineViewOf, [this] { return Measured(); }, turned, spacer,
                                 &live, &virtualButton);
        panel.Add(ui);
        panel.LayoutNow();
        Run(260);
        panel.LayoutNow();
        return ui;
    }

    // QTest::mouseClick without a position hits the centre of the widget, which is taken from its
    // current size; hence the layout before it.
    void Click(platform::ui::Element* e) {
        panel.LayoutNow();
        QTest::mouseClick(e, Qt::LeftButton);
    }

    // Change it before Build: Measured reads it afresh, but nothing here tells a UI already built
    // that it has changed.
    ResultMeasurement result;
    ActionButton live{[] {}, "live"};
    ActionButton virtualButton{[] {}, "virtual"};
};

// The order of the fields is the order of the feet: 0 and 1 belong to the stationary machine, 2
// and 3 to the movable one.
TEST_F(ResultsUITest, ShowsTheGradedValuesAndTheCorrectionsOfEveryFoot) {
    const auto measured = Measured();
    ASSERT_TRUE(measured);
    ASSERT_EQ(measured->size(), 4u);
    auto* ui = Build();
    EXPECT_EQ(ui->ValuesVertical()->FieldTop()->Text(), "0.12");
    EXPECT_EQ(ui->ValuesVertical()->FieldBottom()->Text(), "0.05");
    EXPECT_EQ(ui->ValuesHorizontal()->FieldTop()->Text(), "-0.30");
    EXPECT_EQ(ui->ValuesHorizontal()->FieldBottom()->Text(), "-0.08");
    // The expected class comes from the same evaluation and the selected tolerance instead of a
    // fixed grade, so the check does not depend on the limits of one tolerance table.
    const auto grades = ResultsMeasurement::EvaluateResult(result, *tolerances.SelectedTolerance());
    EXPECT_TRUE(ui->ValuesHorizontal()->FieldTop()->ClassListContains(ResultField::StatusClass(grades.HorizontalOffset)));
    ASSERT_EQ(ui->VerticalFields().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui->VerticalFields()[i]->Text(), CorrectionField::Format(float((*measured)[i].Vertical)));
        EXPECT_EQ(ui->HorizontalFields()[i]->Text(), CorrectionField::Format(float((*measured)[i].Horizontal)));
        // Locked feet keep an enabled field too: with corrections at hand all four are enabled,
        // and the lock is a separate state.
        EXPECT_EQ(ui->VerticalFields()[i]->IsLocked(), i < 2);
        EXPECT_TRUE(ui->VerticalFields()[i]->Enabled());
    }
    EXPECT_TRUE(live.isEnabled());
    EXPECT_TRUE(virtualButton.isEnabled());
    ASSERT_NE(ui->StandVertical(), nullptr);
    EXPECT_TRUE(ui->StandVertical()->StandM()->Style().Rotate().has_value()) << "tilted by the machine view";
}

// Looking from the other side swaps left and right but not up and down, so the sign changes in the
// horizontal plane alone. With a spacer shaft the top field carries 0.21 in place of the offset
// 0.12, while the bottom one keeps the fissure 0.05.
TEST_F(ResultsUITest, TurnedAroundNegatesTheHorizontalCorrectionsAndSpacerShaftShowsNoOffsets) {
    const auto measured = Measured();
    ASSERT_TRUE(measured);
    auto* ui = Build(true, true);
    EXPECT_EQ(ui->HorizontalFields()[3]->Text(), CorrectionField::Format(-float((*measured)[3].Horizontal)));
    EXPECT_EQ(ui->VerticalFields()[3]->Text(), CorrectionField::Format(float((*measured)[3].Vertical)));
    EXPECT_EQ(ui->ValuesVertical()->FieldTop()->Text(), "0.21");
    EXPECT_EQ(ui->ValuesVertical()->FieldBottom()->Text(), "0.05");
    EXPECT_EQ(ui->ValuesHorizontal()->FieldTop()->Text(), "-0.22");
    EXPECT_EQ(ui->ValuesVertical()->FieldTop()->GetType(), ResultField::Type::SpacerShaft);
}

TEST_F(ResultsUITest, ClicksOnTheFieldsLockAndUnlockFeet) {
    auto* ui = Build();
    // Kept to prove later that the field holds on to its last text once the corrections can no
    // longer be computed.
    const QString shown = ui->VerticalFields()[3]->Text();
    Click(ui->VerticalFields()[3]);  // a third foot: refused
    EXPECT_FALSE(ui->VerticalFields()[3]->IsLocked());
    EXPECT_TRUE(setup.BaseBound().IsValid());

    // One locked foot does not fix the line of the machine, so the corrections are gone: both
    // buttons go off, and the field of foot 1, still locked, is the one left enabled.
    Click(ui->VerticalFields()[0]);  // unlock foot 0
    EXPECT_FALSE(setup.BaseBound().IsFootLocked(0));
    EXPECT_FALSE(live.isEnabled());
    EXPECT_FALSE(virtualButton.isEnabled());
    EXPECT_TRUE(ui->VerticalFields()[1]->Enabled()) << "the locked foot";
    for (int i : {0, 2, 3}) EXPECT_FALSE(ui->VerticalFields()[i]->Enabled()) << i;
    EXPECT_EQ(ui->VerticalFields()[3]->Text(), shown) << "keeps the last value";

    // Field 3 reports Enabled() as false at this point, yet the click must get through, since
    // choosing a second foot is the way out of this state. Feet 1 and 3 are then locked and the
    // corrections return.
    Click(ui->HorizontalFields()[3]);  // lock foot 3 from the other plane
    EXPECT_TRUE(setup.BaseBound().IsFootLocked(3));
    EXPECT_TRUE(ui->VerticalFields()[3]->IsLocked());
    EXPECT_TRUE(live.isEnabled());

    // Foot 3 is locked now, so outside virtual alignment the next click would unlock it.
    ui->ToggleVirtualAlignment();
    Click(ui->VerticalFields()[3]);
    EXPECT_TRUE(setup.BaseBound().IsFootLocked(3)) << "no locking during virtual alignment";
}

TEST_F(ResultsUITest, FieldsAreSizedFromTheFeetAndDisabledWhileCorrectionsCannotBeComputed) {
    // Unlocked before Build, so the UI starts without corrections. It must take its four slots
    // from the feet of the setup, as there is no list of corrections to count.
    setup.BaseBound().SetLockedFoot(0, false);
    ASSERT_FALSE(Measured().has_value());
    auto* ui = Build();
    ASSERT_EQ(ui->VerticalFields().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(ui->VerticalFields()[i], nullptr);
        EXPECT_EQ(ui->VerticalFields()[i]->Enabled(), i == 1) << i;
        // Nothing has been shown yet, so there is no last value to keep and the fields start from
        // zero.
        EXPECT_EQ(ui->VerticalFields()[i]->Text(), "+0.00");
    }
    EXPECT_FALSE(live.isEnabled());
    Click(ui->VerticalFields()[0]);  // two locked again: the corrections appear
    ASSERT_TRUE(Measured().has_value());
    EXPECT_EQ(ui->VerticalFields()[3]->Text(), CorrectionField::Format(float((*Measured())[3].Vertical)));
    EXPECT_TRUE(live.isEnabled());
}

// A length of 0 counts as not given. Unlike the case of one locked foot, the fields of the locked
// feet are disabled as well.
TEST_F(ResultsUITest, UndimensionedMovableFeetShowZeroDisabledCorrections) {
    setup.Dimensions().SetFieldValue(F::BetweenFeetM, 0);
    auto* ui = Build();
    for (auto* field : ui->VerticalFields()) {
        EXPECT_EQ(field->Text(), "+0.00");
        EXPECT_FALSE(field->Enabled());
    }
}

// Without the choice of locked feet, each plane's stationary machine carries the foot that turns
// it on, under it where its lock fields would stand (mirrored for the turned horizontal plane).
// Never while the choice is on, nor while the movable feet are undimensioned.
TEST_F(ResultsUITest, TheStationaryMachineOffersTheChoiceOfLockedFeetOnlyWhileItIsOff) {
    setup.BaseBound().CustomizationEnabled = false;
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned around" : "as set up");
        auto* ui = Build(turned);
        for (bool vertical : {true, false}) {
            auto* foot = ui->BaseBoundActivation(vertical);
            ASSERT_NE(foot, nullptr) << (vertical ? "vertical" : "horizontal");
            EXPECT_NE(dynamic_cast<BaseBoundSwitch::ActivationButton*>(foot), nullptr);
            auto* picture = vertical ? ui->StandVertical() : ui->StandHorizontal();
            ASSERT_TRUE(picture->isAncestorOf(foot));
            auto* group = foot->Parent();
            EXPECT_TRUE(group->ClassListContains("results-corrections__fields--s")) << "under the stationary machine";
            EXPECT_TRUE(group->ClassListContains(ResultsUI::StyleBaseBoundActivation));
            // Of the four combinations one is mirrored: turned around and horizontal gives -1, the
            // other three give 1. A style without a scale is read as a default Scale.
            const bool mirrored = turned && !vertical;
            EXPECT_EQ(foot->Style().GetScale().value_or(platform::ui::Scale{}).Y, mirrored ? -1.0f : 1.0f);
        }
        delete ui;
    }
    // With the choice on, the lock fields themselves take the clicks, so neither plane has an
    // activation button.
    setup.BaseBound().CustomizationEnabled = true;
    auto* on = Build();
    EXPECT_EQ(on->BaseBoundActivation(true), nullptr);
    EXPECT_EQ(on->BaseBoundActivation(false), nullptr);
    delete on;
    // Switched off again so that the missing length alone accounts for the missing button.
    setup.BaseBound().CustomizationEnabled = false;
    setup.Dimensions().SetFieldValue(F::BetweenFeetM, 0);
    auto* unknown = Build();
    EXPECT_EQ(unknown->BaseBoundActivation(true), nullptr) << "no corrections to lock feet for";
    delete unknown;
}

TEST_F(ResultsUITest, VirtualAlignmentRecomputesTheRemainingResultFromTypedMoves) {
    // A copy from before any move. Later expectations are this value less the move, so it must not
    // follow the UI.
    const auto measured = *Measured();
    auto* ui = Build();
    ui->ToggleVirtualAlignment();
    auto* panelVA = ui->VirtualAlignmentPanel();
    ASSERT_NE(panelVA, nullptr);
    EXPECT_EQ(panelVA->GetField(0, true), nullptr) << "locked feet get no entry field";
    for (int i : {2, 3})
        for (bool vertical : {true, false}) {
            ASSERT_NE(panelVA->GetField(i, vertical), nullptr);
            EXPECT_EQ(panelVA->GetField(i, vertical)->Text(), "0");
        }
    // Zero moves: the fields keep the measured corrections.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ui->VerticalFields()[i]->Text(), CorrectionField::Format(float(measured[i].Vertical))) << i;
    // The baseline is the result recomputed from zero moves, not the measured one, so rounding in
    // the recomputation does not count as a change in the comparisons below.
    const ResultMeasurement unmoved = ui->ShownResult();

    Run(120);
    Click(panelVA->GetField(3, true));
    EXPECT_TRUE(panelVA->Pad()->ClassListContains("active"));
    panel.LayoutNow();
    {
        // A movable foot, not turned around: on the left, right of the values it changes.
        const QRect pad(panelVA->Pad()->mapTo(&panel, QPoint(0, 0)), panelVA->Pad()->size());
        const QRect values(ui->ValuesVertical()->mapTo(&panel, QPoint(0, 0)), ui->ValuesVertical()->size());
        // QRect::right() is the last pixel inside the rectangle, so the first free one is right()
        // + 1 and the gap is counted from there.
        EXPECT_EQ(pad.left(), values.right() + 1 + VirtualAlignment::KeypadGapPx) << pad.left() << " beside " << values.right();
    }
    // Confirm stands for the keypad's entry: it writes the value into the active field, rounded to
    // four decimals as 0.1235, closes the pad and passes the move on.
    panelVA->Confirm(0.12345f);
    EXPECT_EQ(panelVA->GetField(3, true)->Text(), "0.1235");
    EXPECT_FALSE(panelVA->Pad()->ClassListContains("active"));
    // What is left to correct is the measured correction less the move. The move is typed as a
    // float, so the expectation widens the same float to double.
    EXPECT_EQ(ui->VerticalFields()[3]->Text(), CorrectionField::Format(float(measured[3].Vertical - double(0.12345f))));
    EXPECT_GT(std::fabs(ui->ShownResult().VerticalOffset - unmoved.VerticalOffset), 1e-3) << "the result moved";
    EXPECT_FLOAT_EQ(ui->ShownResult().HorizontalOffset, unmoved.HorizontalOffset) << "a vertical move only";

    // Moving both movable feet by their corrections leaves the zero result.
    ui->OnVirtualAlignmentFieldChanged(2, true, measured[2].Vertical);
    // Foot 3 already carries the move of 0.12345. The new value replaces it; if the two were
    // added, the offset would not come out as zero.
    ui->OnVirtualAlignmentFieldChanged(3, true, measured[3].Vertical);
    ui->OnVirtualAlignmentFieldChanged(2, false, measured[2].Horizontal);
    ui->OnVirtualAlignmentFieldChanged(3, false, measured[3].Horizontal);
    EXPECT_NEAR(ui->ShownResult().VerticalOffset, 0, 1e-4);
    EXPECT_NEAR(ui->ShownResult().HorizontalFissure, 0, 1e-4);
    EXPECT_EQ(ui->ValuesVertical()->FieldTop()->Text(), "0.00");
    EXPECT_TRUE(ui->ValuesVertical()->FieldTop()->ClassListContains("results-field--excellent"));
    ui->OnVirtualAlignmentFieldChanged(9, true, 1.0);  // outside the slots: ignored
    EXPECT_NEAR(ui->ShownResult().VerticalOffset, 0, 1e-4);

    // Leaving the mode drops the moves. Exact equality with `result` shows that the recomputed
    // values were not written back into the measurement.
    ui->ToggleVirtualAlignment();
    EXPECT_EQ(ui->ShownResult(), result);
    EXPECT_EQ(ui->ValuesVertical()->FieldTop()->Text(), "0.12");
    EXPECT_EQ(ui->VerticalFields()[3]->Text(), CorrectionField::Format(float(measured[3].Vertical)));
    ui->OnVirtualAlignmentFieldChanged(3, true, 1.0);  // off: ignored
    EXPECT_EQ(ui->ShownResult(), result);
    ui->ToggleVirtualAlignment();
    // The first list holds the vertical moves, the second the horizontal ones, with a slot for
    // each foot, locked ones included.
    EXPECT_EQ(ui->VirtualShifts().first, std::vector<double>(4, 0.0)) << "starts from zero moves";
    EXPECT_EQ(ui->VirtualAlignmentPanel()->GetField(3, true)->Text(), "0");
}

// The keypad's unit is the one of the fields it fills, in either unit system.
TEST_F(ResultsUITest, TheVirtualAlignmentKeypadShowsTheFieldsUnit) {
    for (auto units : {ArvixOpticAlgorithms::Units::Mm, ArvixOpticAlgorithms::Units::Inch}) {
        settings.SetUnitType(units);
        auto* ui = Build();
        ui->ToggleVirtualAlignment();
        auto* va = ui->VirtualAlignmentPanel();
        ASSERT_NE(va, nullptr);
        // The first check ties the keypad to the setup's unit, the second pins that unit to a
        // literal, so the two cannot agree on a wrong one.
        const QString unit = QString::fromStdString(setup.FormatUnits());
        EXPECT_EQ(va->Pad()->UnitsLabel->Text(), unit);
        EXPECT_EQ(unit, units == ArvixOpticAlgorithms::Units::Inch ? "mils" : "mm");
        delete ui;
    }
}

TEST_F(ResultsUITest, VirtualAlignmentWithoutMovesShowsTheMeasuredResult) {
    // A measured result carries a spacer-shaft angularity only with a spacer shaft, where it is the
    // coupling diameter times the offset over the spacer length (mm/100 mm here).
    const struct {
        Models::CouplingType coupling;
        float spacerLength;
    } cases[] = {{Models::CouplingType::Standard, 0.0f}, {Models::CouplingType::SpacerShaft, 200.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.coupling));
        const bool spacer = c.coupling == Models::CouplingType::SpacerShaft;
        // The coupling type is held both in the settings and in the dimensions, so both are set
        // before the UI is built.
        settings.SetCouplingType(c.coupling);
        setup.Dimensions().SetCouplingType(c.coupling);
        setup.Dimensions().SetFieldValue(F::SpacerShaft, c.spacerLength);
        // With a spacer of 200 the vertical value is 100 * 0.12 / 200 = 0.06 and the horizontal
        // one 100 * -0.30 / 200 = -0.15. The values from SetUp do not fit the offsets, so the
        // recomputation could not return them.
        result.VerticalFissureSpacerShaft = spacer ? 100.0f * result.VerticalOffset / c.spacerLength : 0.0f;
        result.HorizontalFissureSpacerShaft = spacer ? 100.0f * result.HorizontalOffset / c.spacerLength : 0.0f;
        // Both feet on the stationary machine, one on each, then both on the movable one. Going
        // from result to corrections and back must not depend on which feet are held.
        for (auto locked : {std::pair{0, 1}, {1, 2}, {2, 3}}) {
            SCOPED_TRACE(locked.first);
            // One bit per foot: feet 0 and 1 give 3, feet 1 and 2 give 6, feet 2 and 3 give 12.
            setup.BaseBound().CreateBitSet((1 << locked.first) | (1 << locked.second));
            auto* ui = Build(false, spacer);
            ui->ToggleVirtualAlignment();
            const ResultMeasurement shown = ui->ShownResult();
            EXPECT_NEAR(shown.VerticalOffset, result.VerticalOffset, 1e-5);
            EXPECT_NEAR(shown.VerticalFissure, result.VerticalFissure, 1e-5);
            EXPECT_NEAR(shown.VerticalFissureSpacerShaft, result.VerticalFissureSpacerShaft, 1e-5);
            EXPECT_NEAR(shown.HorizontalOffset, result.HorizontalOffset, 1e-5);
            EXPECT_NEAR(shown.HorizontalFissure, result.HorizontalFissure, 1e-5);
            EXPECT_NEAR(shown.HorizontalFissureSpacerShaft, result.HorizontalFissureSpacerShaft, 1e-5);
            EXPECT_EQ(ui->ValuesVertical()->FieldBottom()->Text(), ResultField::Print(result.VerticalFissure));
            delete ui;
        }
    }
}

TEST_F(ResultsUITest, TheKeypadClosesWithoutANoticeAndSidesFollowTheView) {
    auto* ui = Build(true);
    ui->ToggleVirtualAlignment();
    auto* va = ui->VirtualAlignmentPanel();
    Run(120);
    Click(va->GetField(2, false));
    panel.LayoutNow();
    // Turned around, a movable foot stands on the right: so does its keypad.
    const QRect pad(va->Pad()->mapTo(va, QPoint(0, 0)), va->Pad()->size());
    // The last pixel inside the panel is width() - 1, and the margin is counted inwards from it.
    EXPECT_EQ(pad.right(), va->width() - 1 - VirtualAlignment::KeypadMarginPx) << pad.x() << " in " << va->width();
    Click(va->GetField(2, false));  // the active field again
    EXPECT_FALSE(va->Pad()->ClassListContains("active"));
    // An index of -1 means that no field is being edited.
    EXPECT_EQ(va->ActiveField().first, -1);
    EXPECT_EQ(ui->VirtualShifts().second, std::vector<double>(4, 0.0));
    Click(va->GetField(3, true));
    ASSERT_TRUE(va->Pad()->ClassListContains("active"));
    // The point lies close to the panel's corner, away from the fields and the pad, so the click
    // lands on the panel itself. It closes the pad without entering a move.
    QTest::mouseClick(va, Qt::LeftButton, {}, QPoint(2, 2));  // the panel's background
    EXPECT_FALSE(va->Pad()->ClassListContains("active"));
    EXPECT_FALSE(va->GetField(3, true)->ClassListContains("active"));
    EXPECT_EQ(ui->VirtualShifts().first, std::vector<double>(4, 0.0));
}

TEST_F(ResultsUITest, VirtualAlignmentIsOfferedOnlyForMachinesOfTwoFeet) {
    setup.SetFeetCount(MachineType::S, 3);
    // The middle foot needs a length of its own, here half of the 300 between the outer feet. With
    // it the corrections can be computed, so the live button stays on and the disabled virtual
    // button is due to the foot count.
    setup.Dimensions().SetFieldValue(F::FirstToMidS, 150.0f);
    auto* ui = Build();
    EXPECT_EQ(ui->VerticalFields().size(), 5u);
    EXPECT_TRUE(live.isEnabled());
    EXPECT_FALSE(virtualButton.isEnabled());
}

// The keypad stands at the top on the foot's side: on the left right of the values, on the right at
// the edge; on the other side where its own is not clear of the values and the fields; nowhere when
// neither is.
TEST(VirtualAlignmentKeypad, StandsOnTheFirstSideClearOfTheValuesAndFields) {
    const QRect area(0, 0, 1000, 700);
    const QSize pad(386, 420);
    const std::vector<QRect> values = {QRect(40, 100, 300, 250), QRect(40, 420, 300, 250)};
    // The values end at x = 40 + 300 = 340, where the room for a pad on the left side begins.
    const int leftX = 340 + VirtualAlignment::KeypadGapPx;
    const int rightX = 1000 - VirtualAlignment::KeypadMarginPx - 386;
    // Each case gives the side asked for, the fields in the way and the expected x, or nullopt
    // where the pad fits on neither side. The pad covers y from 0 to 419, so a field at y = 300 is
    // in its way and one at 500 is not. A pad 700 wide reaches past 1000 on the left side, and on
    // the right it would start below 300, over the values.
    struct Case {
        const char* what;
        bool left;
        std::vector<QRect> fields;
        QSize pad;
        std::optional<int> x;
    } cases[] = {
        {"left, clear", true, {QRect(800, 500, 104, 56)}, pad, leftX},
        {"right, clear", false, {QRect(360, 500, 104, 56)}, pad, rightX},
        {"left, a field beneath", true, {QRect(400, 300, 104, 56)}, pad, rightX},
        {"right, a field beneath", false, {QRect(800, 300, 104, 56)}, pad, leftX},
        {"a field just below the pad's gap", true, {QRect(400, 420 + VirtualAlignment::KeypadGapPx, 104, 56)}, pad, leftX},
        {"fields beneath both sides", true, {QRect(400, 300, 104, 56), QRect(800, 300, 104, 56)}, pad, std::nullopt},
        {"too wide for the room right of the values", true, {}, QSize(700, 420), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = VirtualAlignment::KeypadBox(area, c.pad, c.left, values, c.fields);
        ASSERT_EQ(box.has_value(), c.x.has_value());
        if (!box) continue;
        EXPECT_EQ(box->x(), *c.x);
        EXPECT_EQ(box->top(), area.top());
        EXPECT_EQ(box->size(), c.pad);
    }
}

// 0.12345 is 1234.5 ten-thousandths and goes to 1235, with the same size for the negative value.
// It has no exact binary form, so plain formatting could round it either way. Trailing zeros are
// dropped: 2.5 stays 2.5.
TEST(VirtualAlignmentText, ShiftsRoundToFourDecimalsAwayFromZero) {
    EXPECT_EQ(VirtualAlignment::FormatShift(0.12345), "0.1235");
    EXPECT_EQ(VirtualAlignment::FormatShift(-0.12345), "-0.1235");
    EXPECT_EQ(VirtualAlignment::FormatShift(2.5), "2.5");
    EXPECT_EQ(VirtualAlignment::FormatShift(0), "0");
}

}  // namespace
