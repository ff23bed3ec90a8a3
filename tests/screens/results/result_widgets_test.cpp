/*
 * Drives the result widgets one at a time and reads back their text, style classes and inline
 * transforms, without a results screen around them. The settings of the shared fixture feed the
 * widgets: the decimals shown and the coupling type come from there, so a test sets them before
 * the value or the widget that depends on them. Effects that run on a timer, such as the flashing
 * arrows and the tilt of a machine, appear only after the widget has joined the shown panel and
 * Run has moved the fake clock. Widgets that are only asked for their state are built on the stack
 * and stay unattached.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "results_fixture.h"
#include "screens/results/correction_field.h"
#include "screens/results/results_ui.h"
#include "tests/support/layout/layout_checker.h"
#include "ui/kit/custom_element.h"
#include "ui/visuals/measuring_stand_displacement_ui.h"
#include "ui/visuals/result_field.h"
#include "ui/visuals/result_values.h"

namespace {

using Grade = EvaluationValueResultMeasurement;
using platform::ui::Length;
using platform::ui::LengthUnit;
using platform::ui::Translate;

struct WidgetsTest : results_test::ModelsFixture {};

// One input for SetValue and what the field must show for it. The rotation and the dx and dy shift
// are those of the right icon. Zero also stands for a transform that was not set.
struct FieldCase {
    ValuePrecision precision;
    ResultField::Type type;
    Grade status;
    float value;
    bool inverted;
    const char* text;
    const char* statusClass;
    float rotation;
    float dx;
    float dy;
};

// Sign and grade both steer the right icon. A positive offset lifts it, and a worse grade lifts it
// further: 0 for Excellent, 3.5 for Acceptable, 5.5 for Bad. A fissure or shaft value turns it
// against its own sign, so -0.2 graded Bad gives +15 degrees and 0.2 gives -15, while the sideways
// shift is 3 for both. Inverting flips the printed sign and the shift together.
TEST_F(WidgetsTest, ResultFieldPrintsWithThePrecisionAndMovesItsIconByGradeAndSign) {
    // Two rows pin the rounding. -0.04 with one decimal prints as 0.0, with no minus left on a
    // zero. 0.25 is held exactly by a float and lies halfway between 0.2 and 0.3, so the expected
    // 0.3 asks for halves to go away from zero; rounding halves to even would give 0.2.
    const FieldCase cases[] = {
        {ValuePrecision::Three, ResultField::Type::Offset, Grade::Bad, 0.12345f, false, "0.123", "results-field--bad", 0, 0, -5.5f},
        {ValuePrecision::Three, ResultField::Type::Offset, Grade::Bad, 0.12345f, true, "-0.123", "results-field--bad", 0, 0, 5.5f},
        {ValuePrecision::Two, ResultField::Type::Offset, Grade::Acceptable, 0.456f, false, "0.46", "results-field--acceptable", 0, 0, -3.5f},
        {ValuePrecision::One, ResultField::Type::Offset, Grade::Excellent, -0.04f, false, "0.0", "results-field--excellent", 0, 0, 0},
        {ValuePrecision::Two, ResultField::Type::Fissure, Grade::Bad, -0.2f, false, "-0.20", "results-field--bad", 15, 3, 0},
        {ValuePrecision::Two, ResultField::Type::Fissure, Grade::Bad, 0.2f, false, "0.20", "results-field--bad", -15, 3, 0},
        {ValuePrecision::Three, ResultField::Type::SpacerShaft, Grade::Acceptable, -0.05f, false, "-0.050", "results-field--acceptable", 8, 2, 0},
        {ValuePrecision::One, ResultField::Type::ReverseSpacerShaft, Grade::Acceptable, 0.25f, false, "0.3", "results-field--acceptable", -8, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings.SetValuesPrecision(c.precision);
        // The field starts at 9.0 because SetValue keeps the old status when the printed text does
        // not change. None of the cases prints like 9.0, so each one takes effect.
        ResultField field(Grade::Excellent, 9.0f, c.type, false);
        field.SetValue(c.status, c.value, c.inverted);
        EXPECT_EQ(field.Text().toStdString(), c.text);
        EXPECT_TRUE(field.ClassListContains(c.statusClass));
        // The field was built as Excellent, so a Bad or Acceptable case also shows that the old
        // class is taken off and does not stay beside the new one. Wrapping in std::string
        // compares the letters, not the two pointers.
        for (const char* other : {"results-field--bad", "results-field--acceptable", "results-field--excellent"}) {
            if (std::string(other) != c.statusClass) {
                EXPECT_FALSE(field.ClassListContains(other)) << other;
            }
        }
        EXPECT_FLOAT_EQ(field.RightIcon()->Style().Rotate().value_or(0), c.rotation);
        const Translate t = field.RightIcon()->Style().GetTranslate().value_or(Translate{});
        EXPECT_FLOAT_EQ(t.X.Value, c.dx);
        EXPECT_FLOAT_EQ(t.Y.Value, c.dy);
    }
}

// The printed text decides whether an update counts. 0.101 and 0.099 both print 0.10 with two
// decimals, so the second value is dropped together with its grade, and the field stays Excellent
// although Bad was passed.
TEST_F(WidgetsTest, ResultFieldKeepsItsStatusWhenTheTextIsUnchangedAndCarriesTypeClasses) {
    settings.SetValuesPrecision(ValuePrecision::Two);
    ResultField field(Grade::Excellent, 0.101f, ResultField::Type::SpacerShaft, true);
    EXPECT_EQ(field.Text(), "0.10");
    field.SetValue(Grade::Bad, 0.099f, false);  // prints 0.10 again
    EXPECT_TRUE(field.ClassListContains("results-field--excellent"));
    EXPECT_EQ(field.Status(), Grade::Excellent);
    EXPECT_TRUE(field.ClassListContains("results-field--reverse"));
    EXPECT_TRUE(field.RightIcon()->ClassListContains("results-field__icon--spacer-shaft"));
    EXPECT_TRUE(field.ClassListContains("results-field--growth"));
    // A shaft field carries the fissure's unit text, formatted for the unit type in the settings.
    EXPECT_EQ(field.UnitLabel()->Text().toStdString(), setup.FormatFissureUnits(settings.UnitType()));

    // Changing the type moves the shaft class from the right icon to the left one. The reverse
    // class goes with SpacerShaft and is absent for ReverseSpacerShaft, so it must not be read as
    // a mark of the latter.
    field.ChangeType(ResultField::Type::ReverseSpacerShaft);
    EXPECT_FALSE(field.ClassListContains("results-field--reverse"));
    EXPECT_FALSE(field.RightIcon()->ClassListContains("results-field__icon--spacer-shaft"));
    EXPECT_TRUE(field.LeftIcon()->ClassListContains("results-field__icon--spacer-shaft"));
}

// A value too long for its box is drawn smaller, down to the smallest result value size, then
// with fewer decimals: its glyphs stay inside the box, clear of the unit box and the shaft ends.
TEST_F(WidgetsTest, ALongResultValueFitsItsBox) {
    // Brings in the kit sheet of the results content, which gives the fields the font size and
    // boxes that this test measures.
    struct KitHost : CustomElement {
        KitHost() : CustomElement(ResultsUI::ResultsKitResource) {}
    };
    settings.SetValuesPrecision(ValuePrecision::Three);
    struct Case {
        float value;
        bool whole;  // drawn at the sheets' size, every decimal kept
    } cases[] = {{0.123f, true}, {-12.345f, true}, {-12345.678f, false}, {123456.78f, false}, {-98765432.0f, false}};
    auto* host = new KitHost();
    panel.Add(host);
    auto* values = new ResultValues(0, Grade::Excellent, 0, Grade::Excellent, false, Models::CouplingType::Standard,
                                    ResultValues::Axis::Vertical, true);
    host->Add(values);
    panel.LayoutNow();
    // Taken while the fields still show their short starting value, before a long one can shrink
    // the font, so it is the reference for every case. The same two fields are reused from case to
    // case.
    const int sheetPx = values->FieldTop()->font().pixelSize();
    ASSERT_GE(sheetPx, ResultField::MinFontPx);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        for (ResultField* field : {values->FieldTop(), values->FieldBottom()}) field->SetValue(Grade::Bad, c.value, false);
        // Repeated passes give a font size or text changed during one layout the chance to settle
        // in the next before it is measured.
        for (int pass = 0; pass < 3; ++pass) panel.LayoutNow();
        for (ResultField* field : {values->FieldTop(), values->FieldBottom()}) {
            const QString shown = field->Text();
            SCOPED_TRACE(shown.toStdString());
            if (c.whole) {
                EXPECT_EQ(shown, field->ValueStr());
                EXPECT_EQ(field->font().pixelSize(), sheetPx);
            } else {
                // A long value may give way by losing decimals or by a smaller font; either one is
                // enough here.
                EXPECT_TRUE(shown != field->ValueStr() || field->font().pixelSize() < sheetPx) << "drawn as it comes";
            }
            // The value rounded, never cut: within half its last shown decimal.
            const qsizetype point = shown.indexOf('.');
            // Counts the digits after the point. If -12345.678 is shown as -12345.7, the point is
            // at index 6 of 8 characters, which leaves one decimal and allows an error of 0.05.
            // The part relative to the value, about 0.012 here, makes room for the limited digits
            // of a float.
            const int decimals = point < 0 ? 0 : int(shown.size() - point - 1);
            EXPECT_NEAR(shown.toDouble(), double(c.value), 0.5 * std::pow(10.0, -decimals) + 1e-6 * std::abs(c.value));
            // Smaller than the look's result values only where even the whole number is too long.
            if (decimals > 0) {
                EXPECT_GE(field->font().pixelSize(), ResultField::MinFontPx);
            }
        }
        const auto faults = ui_test::CheckLayout(panel);
        EXPECT_TRUE(faults.empty()) << ui_test::FormatFaults({"result values", panel.size(), 1, "en"}, faults).toStdString();
    }
}

// The first value and grade go to the top field, the second pair to the bottom one. A standard
// coupling shows the offset above the fissure; a spacer shaft coupling uses the two shaft types,
// and switching the coupling changes the type of the fields already there.
TEST_F(WidgetsTest, ResultValuesPicksFieldTypesAndTitleFromCouplingAndAxis) {
    ResultValues standard(0.1f, Grade::Bad, 0.2f, Grade::Acceptable, true, Models::CouplingType::Standard,
                          ResultValues::Axis::Vertical, false);
    EXPECT_EQ(standard.FieldTop()->GetType(), ResultField::Type::Offset);
    EXPECT_EQ(standard.FieldBottom()->GetType(), ResultField::Type::Fissure);
    EXPECT_TRUE(standard.FieldTop()->ClassListContains("results-field--bad"));
    EXPECT_TRUE(standard.FieldBottom()->ClassListContains("results-field--acceptable"));
    const QString vertical = standard.Title()->Text();
    standard.ChangeAxis(ResultValues::Axis::Horizontal);
    EXPECT_NE(standard.Title()->Text(), vertical);
    EXPECT_FALSE(standard.Title()->Text().isEmpty());
    standard.ChangeCouplingType(Models::CouplingType::SpacerShaft);
    EXPECT_EQ(standard.FieldTop()->GetType(), ResultField::Type::SpacerShaft);
    EXPECT_EQ(standard.FieldBottom()->GetType(), ResultField::Type::ReverseSpacerShaft);
}

// The sign is taken after inversion but before rounding: -0.004 prints as -0.00 and points down,
// unlike a ResultField, which drops the minus when the value rounds to zero. Zero itself counts as
// up and gets a plus. -1.236 inverted becomes 1.236, which prints as +1.24 with the arrows up.
TEST_F(WidgetsTest, CorrectionFieldShowsASignedValueAndFlashesTheArrowsOfItsDirection) {
    struct Case {
        double value;
        bool inverted;
        const char* text;
        bool down;
    } cases[] = {{-0.004, false, "-0.00", true}, {0.0, false, "+0.00", false}, {0.5, true, "-0.50", true},
                 {-1.236, true, "+1.24", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* field = new CorrectionField(0.0f);
        panel.Add(field);
        field->SetValue(c.value, c.inverted);
        EXPECT_EQ(field->Text().toStdString(), c.text);
        EXPECT_EQ(field->IsDown(), c.down);
        // The arrows start dark and toggle once a second, so 1010 ms is just past the first toggle
        // and another 1000 ms just past the second. A new field for each case starts this count
        // afresh.
        Run(1010);
        platform::ui::Element* lit = c.down ? field->ArrowsDown() : field->ArrowsUp();
        platform::ui::Element* dark = c.down ? field->ArrowsUp() : field->ArrowsDown();
        EXPECT_TRUE(lit->ClassListContains("direction-arrows--filled"));
        EXPECT_FALSE(dark->ClassListContains("direction-arrows--filled"));
        Run(1000);
        EXPECT_FALSE(lit->ClassListContains("direction-arrows--filled")) << "toggles each second";
        delete field;
    }
}

// The lock and enable flags are not combined: the one changed last decides. A field that is still
// locked therefore flashes again once it has been disabled and enabled.
TEST_F(WidgetsTest, CorrectionFieldFlashingFollowsTheLastLockOrEnableChange) {
    auto* field = new CorrectionField(0.3f, true);
    panel.Add(field);
    EXPECT_TRUE(field->ClassListContains("locked"));
    Run(2500);
    EXPECT_FALSE(field->ArrowsUp()->ClassListContains("direction-arrows--filled")) << "locked: no flashing";
    field->SetEnabled(false);
    EXPECT_TRUE(field->ClassListContains("disabled"));
    field->SetEnabled(true);  // locked, then enabled: flashes again
    EXPECT_FALSE(field->ClassListContains("disabled"));
    EXPECT_TRUE(field->IsFlashing());
    Run(1100);
    EXPECT_TRUE(field->ArrowsUp()->ClassListContains("direction-arrows--filled"));
    field->SetLocked(true);  // unchanged: nothing happens
    EXPECT_TRUE(field->IsFlashing());
    // Unlocking first makes the following lock a real change, and only a change stops the
    // flashing.
    field->SetLocked(false);
    field->SetLocked(true);
    EXPECT_FALSE(field->IsFlashing());
}

// The smaller of the two scale factors wins. For 400 by 200 within 150 by 100 they are 0.375 and
// 0.5, which gives 150 by 75; within 300 by 100 the height limits it at 0.5, which gives 200 by
// 100.
TEST(StandDisplacement, PicturesKeepTheirAspectWithinBothLimits) {
    EXPECT_EQ(MeasuringStandDisplacementUI::FitSize({400, 200}, 150, 100), QSizeF(150, 75));
    EXPECT_EQ(MeasuringStandDisplacementUI::FitSize({400, 200}, 300, 100), QSizeF(200, 100));
    EXPECT_EQ(MeasuringStandDisplacementUI::FitSize({100, 400}, 300, 100), QSizeF(25, 100));
}

// The last two arguments of ApplyDisplacement, 7 and 5, are the vertical shift in percent and the
// tilt in degrees for a value of 1. An offset of -0.5 gives -7 * -0.5 = 3.5 percent, and a fissure
// of 0.4 gives -5 * 0.4 = -2 degrees. A negative fissure tilts by three quarters of that: -1 gives
// 3.75, not 5. Without an offset no translation is set at all.
TEST_F(WidgetsTest, DisplacementTiltsAndShiftsTheMovableMachineAfterItsDelay) {
    struct Case {
        float fissure;
        std::optional<float> offset;
        bool vertical;
        float rotation;
        float x;
        std::optional<float> yPercent;
    } cases[] = {
        {1, 1, true, -5, 4.5f, -7},
        {-1, 1, false, 3.75f, 3.5f, -7},
        {-1, -0.5f, true, 3.75f, 1.0f, 3.5f},
        {0.4f, std::nullopt, true, -2.0f, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto* picture = new MeasuringStandDisplacementUI(
            platform::ui::Resources::LoadTexture("results/stand-vertical-s"),
            platform::ui::Resources::LoadTexture("results/stand-vertical-m"), 150, 100, 0, c.vertical, Grade::Excellent,
            false);
        panel.Add(picture);
        picture->ApplyDisplacement(c.fissure, c.offset, true, c.vertical, false, 7, 5);
        EXPECT_FALSE(picture->StandM()->Style().Rotate().has_value()) << "not at once";
        Run(60);
        // The fallback 99 matches none of the expected angles, so a rotation that was never set
        // fails the check.
        EXPECT_FLOAT_EQ(picture->StandM()->Style().Rotate().value_or(99), c.rotation);
        const auto t = picture->StandM()->Style().GetTranslate();
        // Must stop the test on a mismatch, because the block below reads yPercent whenever a
        // translation is present.
        ASSERT_EQ(t.has_value(), c.yPercent.has_value());
        if (t) {
            EXPECT_FLOAT_EQ(t->X.Value, c.x);
            EXPECT_EQ(t->Y.Unit, LengthUnit::Percent);
            EXPECT_FLOAT_EQ(t->Y.Value, *c.yPercent);
        }
        EXPECT_FALSE(picture->StandS()->Style().Rotate().has_value()) << "the stationary machine stays";
        delete picture;
    }
}

// The argument before the axis flag places the lines from the top, here at 40, and the last one
// leaves the lines out when true. A grade outside the known ones is coloured white.
TEST_F(WidgetsTest, DisplacementLinesTakeTheGradeColourAndAreAbsentWhenLeftOut) {
    auto* picture = new MeasuringStandDisplacementUI(platform::ui::Resources::LoadTexture("results/stand-vertical-s"),
                                                     platform::ui::Resources::LoadTexture("results/stand-vertical-m"),
                                                     150, 100, 40, true, Grade::Bad, false);
    panel.Add(picture);
    ASSERT_NE(picture->LineM(), nullptr);
    EXPECT_EQ(picture->LineM()->Style().BackgroundColor(), QColor::fromRgbF(0.949f, 0.176f, 0.176f, 1));
    EXPECT_EQ(picture->LineS()->Style().Top()->Value, 40);
    picture->UpdateEvaluationLinesColor(Grade::Excellent);
    EXPECT_EQ(picture->LineS()->Style().BackgroundColor(), QColor::fromRgbF(0, 0.427f, 0.333f, 1));
    EXPECT_EQ(MeasuringStandDisplacementUI::GetEvaluationColor(static_cast<Grade>(7)), QColor::fromRgbF(1, 1, 1, 1));

    // Built without textures and without lines, so the accessors return null and recolouring has
    // to cope with that. The coupling type is left as the fixture set it up, and no shaft is made.
    MeasuringStandDisplacementUI bare(nullptr, nullptr, 160, 160, 0, false, Grade::Excellent, true);
    EXPECT_EQ(bare.LineM(), nullptr);
    bare.UpdateEvaluationLinesColor(Grade::Bad);  // nothing to colour
    EXPECT_EQ(bare.StandM()->HierarchyChildren().size(), 1u) << "only the image";
    EXPECT_EQ(bare.SpacerShaft(), nullptr);
}

TEST_F(WidgetsTest, ASpacerShaftCouplingAddsTheShaftBetweenTheMachines) {
    // Set before the picture is built, since the shaft is already expected among its children
    // right after construction and no constructor argument asks for it.
    settings.SetCouplingType(Models::CouplingType::SpacerShaft);
    auto* picture = new MeasuringStandDisplacementUI(platform::ui::Resources::LoadTexture("results/stand-vertical-s"),
                                                     platform::ui::Resources::LoadTexture("results/stand-vertical-m"),
                                                     150, 100, 0, true, Grade::Excellent, false);
    panel.Add(picture);
    ASSERT_NE(picture->SpacerShaft(), nullptr);
    const auto& children = picture->HierarchyChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], picture->StandS());
    EXPECT_EQ(children[1], picture->SpacerShaft());
    EXPECT_EQ(children[2], picture->StandM());
    // The shaft follows the same rule as the movable machine: a fissure of -1 with a full tilt of
    // 5 gives 3.75 degrees, again only after the delay.
    picture->ApplyDisplacementToSpacerShaft(-1, std::nullopt, 7, 5);
    Run(60);
    EXPECT_FLOAT_EQ(picture->SpacerShaft()->Style().Rotate().value_or(0), 3.75f);
    delete picture;
}

}  // namespace
