/*
 * Checks the thermal growth panel from key press to stored value, shown text and machine picture.
 * The plain fixture adds the screen to the scene, enters it through the dimensions screen and
 * types on the keypad; the derived one adds the 3D stand, so that the panel also has pictures to
 * move. An entry goes into the setup at once, while the picture follows after two delays, so the
 * picture tests advance the clock before they read a tilt or a shift.
 */
#include <gtest/gtest.h>

#include "alignment/math/machine_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_world.h"
#include "screens/setup/thermal_growth_screen.h"
#include "setup_screens_fixture.h"
#include "ui/kit/digital_pad.h"

using namespace setup_screens_test;

namespace {

class ThermalGrowthTest : public SetupScreensFixture {
protected:
    // Sets thermal, which Enter() compares and reads, so an override has to call this version as
    // well.
    void AddToScene(platform::scene::Scene& scene) override {
        thermal = &scene.CreateObject("Thermal").AddComponent<ThermalGrowthScreen>(manager);
        thermal->SetDimensionsScreen(dimensions);
    }
    // Takes the user's way in, the last entry of the dimensions screen's side menu. The state
    // check is an EXPECT because ASSERT cannot be used in a method that returns a value, so after
    // a failure here the test still goes on with whatever Panel() gives.
    ThermalGrowthUI* Enter() {
        Go(dimensions);
        dimensions->SidebarMenu().back()->Clicked().Invoke();
        Settle();
        EXPECT_EQ(manager->CurrentState(), thermal);
        return thermal->Panel();
    }
    // Types a text on the panel's keypad and confirms it.
    void Enter(ThermalGrowthUI* panel, const QString& text) {
        auto* pad = panel->Pad();
        ClickOnWindow(pad->Q("Cancel"));
        for (QChar c : text) {
            if (c == '-') {
                ClickOnWindow(pad->Q("Sign"));
            } else if (c == '.') {
                ClickOnWindow(pad->Q("Point"));
            } else {
                ClickOnWindow(pad->Q(QString("Num") + c));
            }
        }
        ClickOnWindow(pad->Q("Confirm"));
    }
    static QString Text(ResultField* field) { return field->Text(); }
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
    const Row rows[] = {{"0.1", 0.1, "+0.10"}, {"2", 2.0, "+2.00"}, {"-1.25", -1.25, "-1.25"}, {"0", 0.0, "0.00"},
                        {"12.34", 12.34, "+12.34"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        Enter(panel, row.typed);
        // EXPECT_EQ on doubles is exact: 0.1 passed through a float would come back as
        // 0.100000001... and fail.
        EXPECT_EQ(setup.ThermalGrowth().VerticalOffset(), row.stored) << "exactly the double of the decimal";
        EXPECT_EQ(Text(panel->Vertical().OffsetField), row.shown);
        EXPECT_EQ(panel->Pad()->InputLabel->Text(), row.stored == 0.0 ? QString("0") : QString(row.shown));
        // The next row relies on this: had Confirm moved on, its value would land in another
        // field.
        EXPECT_EQ(panel->ActiveField(), panel->Vertical().OffsetField) << "stays selected";
    }

    ClickOnWindow(panel->Horizontal().AngleField);
    EXPECT_EQ(panel->Pad()->UnitsLabel->Text(), "mm/100 mm");
    Enter(panel, "0.05");
    EXPECT_EQ(setup.ThermalGrowth().HorizontalAngle(), 0.05);
    EXPECT_EQ(setup.ThermalGrowth().VerticalOffset(), 12.34) << "the other values stay";
    EXPECT_EQ(Text(panel->Horizontal().AngleField), "+0.05");
}

TEST_F(ThermalGrowthTest, AChangeWhileDetachedShowsOnTheNextVisitAndThePanelGoesAfterItsHide) {
    auto* panel = Enter();
    // A QPointer turns null when its object is destroyed, so it can still be asked after the panel
    // is gone; the raw pointer cannot.
    QPointer<ThermalGrowthUI> leaving(panel);
    platform::Forget(manager->SwitchState(setupScreen), "switch");
    clock.Advance(ThermalGrowthUI::HideDelay - 100);
    EXPECT_FALSE(leaving.isNull());
    clock.Advance(200);
    EXPECT_TRUE(leaving.isNull());
    Settle();
    // The old panel is gone at this point, so the value can be shown only if the next panel reads
    // it from the setup when it appears.
    setup.ThermalGrowth().SetVerticalAngle(-0.5);
    panel = Enter();
    EXPECT_EQ(Text(panel->Vertical().AngleField), "-0.50");
    EXPECT_EQ(dimensions->SidebarMenu().size(), 4u);
}

// With the scene's 3D stand: the machine pictures of both planes.
class ThermalGrowthPicturesTest : public ThermalGrowthTest {
protected:
    void AddToScene(platform::scene::Scene& scene) override {
        ThermalGrowthTest::AddToScene(scene);
        world = &Stand::StandWorld::AddTo(scene, nullptr);
    }
    // The movable machine's tilt in a plane's picture, once its move has run.
    static float Tilt(const ThermalGrowthUI::AxisSection& section) {
        return section.Stand->StandM()->Style().Rotate().value_or(0.0f);
    }
    static float Shift(const ThermalGrowthUI::AxisSection& section) {
        auto t = section.Stand->StandM()->Style().GetTranslate();
        return t ? t->Y.Value : 0.0f;
    }
    Stand::StandWorld* world = nullptr;
};

TEST_F(ThermalGrowthPicturesTest, EachPlaneShowsTheStandsPicturesWithItsAxisLines) {
    auto* panel = Enter();
    ASSERT_NE(panel, nullptr);
    auto* stand = world->Stand();
    for (const auto* section : {&panel->Vertical(), &panel->Horizontal()}) {
        const bool vertical = section == &panel->Vertical();
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ASSERT_NE(section->Stand, nullptr);
        EXPECT_EQ(section->Stand->Parent(), section->StandContainer);
        EXPECT_EQ(section->StandContainer->HierarchyChildren().size(), 1u);
        ASSERT_NE(section->Stand->StandM(), nullptr);
        // The stand view's own pictures, not the results screen's.
        auto* image = section->Stand->StandM()->findChild<platform::ui::Image*>();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->GetTexture(), nullptr);
        EXPECT_EQ(image->GetTexture()->Path(), vertical ? "stand/vertical-m" : "stand/horizontal-m");
        auto* running = section->Stand->Q({}, ThermalGrowthUI::StyleClasses::RunningLine);
        // Looked up inside the movable machine, so it must be a descendant of it; the running line
        // may sit anywhere in the stand.
        auto* offline = section->Stand->StandM()->Q({}, ThermalGrowthUI::StyleClasses::OfflineLine);
        ASSERT_NE(running, nullptr);
        ASSERT_NE(offline, nullptr);
        // A percentage of the machine's height: at 50, a machine 200 pixels high would have its
        // shaft 100 pixels below its top. The int cast below cuts off fractions, which the
        // tolerance of 1 pixel absorbs.
        const float anchor = vertical ? stand->VerticalAxisAnchor : stand->HorizontalAxisAnchor;
        for (auto* line : {running, offline}) {
            ASSERT_TRUE(line->Style().Top().has_value());
            EXPECT_EQ(line->Style().Top()->Value, anchor);
        }
        EXPECT_EQ(Tilt(*section), 0.0f) << "no growth, no tilt";
        // Both lines cross the machines at the shaft's height.
        document->RootVisualElement()->LayoutNow();
        auto* machineS = section->Stand->StandS();
        const int shaft = machineS->mapTo(section->Stand, QPoint(0, 0)).y() + int(machineS->height() * anchor / 100.0f);
        EXPECT_NEAR(running->mapTo(section->Stand, QPoint(0, 0)).y(), shaft, 1);
        EXPECT_NEAR(offline->mapTo(section->Stand, QPoint(0, 0)).y(), shaft, 1);
    }
}

// The machines stand beside the values, both whole: the plane clips what reaches past its edge.
TEST_F(ThermalGrowthPicturesTest, BothMachinesOfEachPlaneShowWholeBesideTheValues) {
    for (QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        document->RootVisualElement()->resize(size);
        document->RootVisualElement()->LayoutNow();
        auto* panel = Enter();
        ASSERT_NE(panel, nullptr);
        document->RootVisualElement()->LayoutNow();
        for (const auto* section : {&panel->Vertical(), &panel->Horizontal()}) {
            SCOPED_TRACE(section == &panel->Vertical() ? "vertical" : "horizontal");
            ASSERT_NE(section->Stand, nullptr);
            auto* root = section->Root;
            // The rectangles are mapped into the section's root so that their edges can be
            // compared. QRect::right() is the last pixel inside, 99 for x 0 and width 100, while
            // QRectF::right() gives 100 for the same box.
            const QRectF content = root->Resolved().ContentBox();
            const QRect s(section->Stand->StandS()->mapTo(root, QPoint(0, 0)), section->Stand->StandS()->size());
            const QRect m(section->Stand->StandM()->mapTo(root, QPoint(0, 0)), section->Stand->StandM()->size());
            const QRect values(section->Values->mapTo(root, QPoint(0, 0)), section->Values->size());
            EXPECT_GT(m.width(), 40) << "a machine to be seen";
            EXPECT_LE(m.right(), content.right() + 1) << "the movable machine reaches past the plane's edge";
            EXPECT_GE(s.left(), values.right()) << "the stationary machine lies under the values";
        }
        Go(dimensions);
        Settle();
    }
}

TEST_F(ThermalGrowthPicturesTest, AnEntryMovesTheMovableMachineOfItsPlaneAfterAShortDelay) {
    // A full set of train distances, so the preview does not have to fall back on a machine of its
    // own.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 400.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 100.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToFirstFootM, 200.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenFeetM, 400.0f);
    auto* panel = Enter();
    ASSERT_NE(panel->Vertical().Stand, nullptr);
    Click(panel->Vertical().AngleField);
    Enter(panel, "0.04");
    // Stops 40 ms before the update is due; the next advance covers those 40 ms, the machine's own
    // delay and 40 ms to spare.
    clock.Advance(ThermalGrowthUI::StandUpdateDelayMs - 40);
    EXPECT_EQ(Tilt(panel->Vertical()), 0.0f) << "not yet";
    clock.Advance(40 + MeasuringStandDisplacementUI::DisplacementDelayMs + 40);
    ASSERT_TRUE(panel->ShownResult().has_value());
    // Computed from the same setup by the panel class's own static method, so the comparison below
    // tests how a result becomes a rotation and not the result itself.
    const auto expected = ThermalGrowthUI::MachineViewResult(setup.ThermalGrowth());
    ASSERT_TRUE(expected.has_value());
    // With a zero here the tilt check would pass on a machine that had not moved.
    EXPECT_NE(expected->VerticalFissure, 0.0);
    EXPECT_FLOAT_EQ(Tilt(panel->Vertical()),
                    MeasuringStandDisplacementUI::Rotation(float(expected->VerticalFissure),
                                                           ThermalGrowthUI::LimitAngleFissure));
    EXPECT_EQ(Tilt(panel->Horizontal()), 0.0f) << "the other plane stays";

    Click(panel->Horizontal().OffsetField);
    Enter(panel, "-0.03");
    clock.Advance(ThermalGrowthUI::StandUpdateDelayMs + MeasuringStandDisplacementUI::DisplacementDelayMs + 40);
    EXPECT_LT(panel->ShownResult()->HorizontalOffset, 0.0);
    // The sign flips: a negative offset gives a positive Y translation, so -0.5 would shift by
    // half of LimitDistanceOffset.
    EXPECT_FLOAT_EQ(Shift(panel->Horizontal()),
                    float(-panel->ShownResult()->HorizontalOffset * ThermalGrowthUI::LimitDistanceOffset));
}

TEST_F(ThermalGrowthPicturesTest, WithoutTheTrainsDistancesThePreviewUsesAMachineOfItsOwn) {
    ClearAll();
    setup.ThermalGrowth().SetVerticalOffset(0.03);
    setup.ThermalGrowth().SetVerticalAngle(0.02);
    // The train as it is set gives no tilt to show.
    MeasurementResult entered;
    entered.VerticalOffset = 0.03;
    entered.VerticalFissure = 0.02;
    const auto& tolerance = *tolerances.SelectedTolerance();
    std::pair<MeasurementResult, MeasurementResult> raw;
    Libraries::FailurePtr error;
    // TryPick returns false on failure, so raw is read only after viewed has been tested. Either
    // outcome, a failure or a zero tilt, counts as nothing to show.
    const bool viewed = ArvixOpticAlgorithms::CalculateMachineViewResult(
                            entered, setup.ToEquipmentParameters(ArvixOpticAlgorithms::Units::Mm),
                            {tolerance.AcceptableOffset, tolerance.AcceptableFissure()})
                            .TryPick(raw, error);
    EXPECT_TRUE(!viewed || raw.first.VerticalFissure == 0.0) << "the machine would not tilt";
    const auto preview = ThermalGrowthUI::MachineViewResult(setup.ThermalGrowth());
    ASSERT_TRUE(preview.has_value()) << "still a displacement";
    EXPECT_NE(preview->VerticalFissure, 0.0);
    EXPECT_NE(preview->VerticalOffset, 0.0);
    // The preview's machine is the one with 200 / 70 and feet 150 / 300.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 200.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToAOM, 70.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::CouplingToFirstFootM, 150.0f);
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenFeetM, 300.0f);
    const auto same = ThermalGrowthUI::MachineViewResult(setup.ThermalGrowth());
    ASSERT_TRUE(same.has_value());
    EXPECT_DOUBLE_EQ(preview->VerticalFissure, same->VerticalFissure);
    EXPECT_DOUBLE_EQ(preview->VerticalOffset, same->VerticalOffset);

    // And the panel's pictures move with it.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 0.0f);
    auto* panel = Enter();
    clock.Advance(ThermalGrowthUI::StandUpdateDelayMs + MeasuringStandDisplacementUI::DisplacementDelayMs + 40);
    ASSERT_NE(panel->Vertical().Stand, nullptr);
    EXPECT_NE(Tilt(panel->Vertical()), 0.0f);
    EXPECT_NE(Shift(panel->Vertical()), 0.0f);
}

TEST(ThermalGrowthText, TwoDecimalsWithALeadingPlusAbove0) {
    // -0.004 rounds to zero and loses its minus; 0.005 rounds up to 0.01 and gets a plus.
    const std::pair<double, const char*> rows[] = {{0.0, "0.00"}, {2.0, "+2.00"}, {-0.004, "0.00"}, {-3.456, "-3.46"},
                                                    {0.005, "+0.01"}};
    for (auto [value, text] : rows) EXPECT_EQ(ThermalGrowthUI::FormatValue(value), text) << value;
}

}  // namespace
