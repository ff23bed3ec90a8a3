/*
 * These tests drive the stand view's controls (dimension labels, coupling, feet and displacement)
 * and then read the resulting scene nodes. The fixture prepares a measurement setup and lets its
 * base build the scene, so labels, bolts and machine parts are the ones the view itself made. Time
 * comes from a fake clock: an animation moves on when a test advances it, and the waits are sums
 * of animation stages plus a small margin. Changing a wait therefore changes which stage the
 * following checks see. Positions are compared with a rest pose or with neighbouring nodes more
 * often than with fixed coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "screens/stand/stand_displacement.h"
#include "screens/stand/stand_feet.h"
#include "screens/stand/stand_setup.h"
#include "stand_fixture.h"
#include "tests/alignment/models/model_files.h"

using namespace stand_test;
using platform::scene3d::Quat;
using F = DimensionsFields;
using Position = MeasuringStandView::Displacement::Position;

namespace {

// The stand over a saved machine setup: the setup exists before the stand wakes.
struct ControlsFixture : StandFixture {
    // Declared ahead of the settings and the setup, so it is constructed before them and destroyed
    // after them.
    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;

    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        auto& d = setup.Dimensions();
        d.SetFieldValue(F::BetweenUnits, 200);
        d.SetFieldValue(F::CouplingToAOM, 100.5f);
        d.SetFieldValue(F::CouplingToFirstFootM, 150);
        d.SetFieldValue(F::BetweenFeetM, 400);
        // Must come last: the base loads the scene and creates the view, and the label test
        // expects these dimensions without any later change to them.
        StandFixture::SetUp();
    }
    MeasuringStandView::Setup& Controls() { return view->SetupControl(); }
    // Dereferences the lookup unchecked, so it suits only names that have a field; FirstToMidM and
    // FirstToMidS give null.
    std::string TextOf(F name) { return Controls().GetDimensionFieldByName(name)->Value(); }
};

// The soft-foot view picks a foot by a tap on its label: label i must stand over foot i.
TEST_F(ControlsFixture, EachFootLabelStandsOverItsFootAndIsHiddenUntilShown) {
    // Fatal on a mismatch, because the loop uses the label's index to read the bolts.
    ASSERT_EQ(content->FootLabels.size(), content->MBolts.size());
    for (size_t i = 0; i < content->FootLabels.size(); ++i) {
        Node* label = content->FootLabels[i];
        ASSERT_NE(label, nullptr) << i;
        EXPECT_FALSE(label->ActiveInHierarchy()) << i;
        EXPECT_EQ(content->FeetCorrections[i]->Alpha(), 0.0f) << i;
        EXPECT_EQ(content->FeetCorrections[i]->Index(), static_cast<int>(i));
        ASSERT_NE(label->GetTextLabel(), nullptr) << i;
        // No reading yet.
        EXPECT_EQ(label->GetTextLabel()->Text(), "???");
        const Vec3 at = label->WorldPosition();
        const Vec3 bolt = content->MBolts[i]->WorldPosition();
        // Only x and z must agree with the bolt; the height is checked separately, as anything
        // above it.
        EXPECT_NEAR(at.x, bolt.x, 0.01f) << i;
        EXPECT_NEAR(at.z, bolt.z, 0.01f) << i;
        EXPECT_GT(at.y, bolt.y) << i;
    }
}

TEST_F(ControlsFixture, LabelsShowTheSavedSetupAndFollowItsChanges) {
    auto& controls = Controls();
    // Values are written without padding zeros: 200 gives "200", not "200.0", while 100.5 keeps
    // its one decimal.
    EXPECT_EQ(TextOf(F::BetweenUnits), "200");
    EXPECT_EQ(TextOf(F::CouplingToAOM), "100.5");
    EXPECT_EQ(TextOf(F::BetweenFeetM), "400");
    EXPECT_EQ(controls.RpmText()->Text(), "1500");
    // No coupling diameter: a plus, lowered to its own height.
    EXPECT_EQ(controls.CouplingText()->Text(), "+");
    EXPECT_FLOAT_EQ(controls.CouplingField()->LocalPosition().y, MeasuringStandView::Setup::COUPLING_PLUS_HEIGHT);
    // Remembered because replacing the plus by a diameter may change the field's height, which
    // becomes that of the RPM field, but not its sideways place.
    const float x = controls.CouplingField()->LocalPosition().x;
    controls.SetCouplingText("12.5");
    EXPECT_EQ(controls.CouplingText()->Text(), "12.5");
    EXPECT_FLOAT_EQ(controls.CouplingField()->LocalPosition().y, controls.RpmField()->LocalPosition().y);
    EXPECT_FLOAT_EQ(controls.CouplingField()->LocalPosition().x, x);

    setup.Dimensions().SetFieldValue(F::BetweenUnits, 212.25f);
    EXPECT_EQ(TextOf(F::BetweenUnits), "212.25") << "a dimension change reaches the label at once";
    // Inactive, the stand no longer listens.
    view->Object().SetActive(false);
    // Changed while nobody listens, so the label keeps 212.25. Reactivation has to read the
    // current value again, since no further change event follows to bring in the 300.
    setup.Dimensions().SetFieldValue(F::BetweenUnits, 300);
    EXPECT_EQ(TextOf(F::BetweenUnits), "212.25");
    view->Object().SetActive(true);
    EXPECT_EQ(TextOf(F::BetweenUnits), "300");

    // These two dimensions have no field on the stand, and the lookup reports that with null, so
    // callers must check.
    EXPECT_EQ(controls.GetDimensionFieldByName(F::FirstToMidM), nullptr);
    EXPECT_EQ(controls.GetDimensionFieldByName(F::FirstToMidS), nullptr);
}

TEST_F(ControlsFixture, SpacerShaftAndBackRestoresTheCouplingHalves) {
    auto& controls = Controls();
    // Taken before any change. They give the gap between the halves (M has the larger z) and the
    // exact places to which Standard must return them.
    const Vec3 s = content->CouplingS->WorldPosition(), m = content->CouplingM->WorldPosition();
    controls.ChangeCouplingType(Models::CouplingType::SpacerShaft);
    EXPECT_TRUE(content->SpacerShaft->ActiveSelf());
    // Fatal when either sprite is missing, since the next line dereferences one of them.
    ASSERT_TRUE(view->HorizontalSpacerShaftSprite && view->VerticalSpacerShaftSprite);
    EXPECT_NE(view->VerticalSpacerShaftSprite->Image.find("vertical-spacer-shaft"), std::string::npos);
    EXPECT_TRUE(controls.GetDimensionFieldByName(F::SpacerShaft)->Root()->ActiveSelf());
    // The halves stand against the shaft's ends with their old gap.
    const float gap = m.z - s.z;
    EXPECT_NEAR(content->CouplingS->WorldPosition().z, content->SpacerShaft->Child(0)->WorldPosition().z - gap, 1e-5);
    EXPECT_NEAR(content->CouplingM->WorldPosition().z, content->SpacerShaft->Child(1)->WorldPosition().z + gap, 1e-5);
    // From the two checks above, the halves are now apart by the distance between the shaft's ends
    // plus twice the gap. Exceeding the gap by 0.05 shows that the shaft really has length between
    // them.
    EXPECT_GT(content->CouplingM->WorldPosition().z - content->CouplingS->WorldPosition().z, gap + 0.05f);

    // The same type again changes nothing, not even the lines.
    const size_t lines = content->Lines.ActiveRenderers().size();
    controls.ChangeCouplingType(Models::CouplingType::SpacerShaft);
    EXPECT_EQ(content->Lines.ActiveRenderers().size(), lines);

    controls.ChangeCouplingType(Models::CouplingType::Standard);
    // Compared with the positions from before the switch, so any offset left over from the shaft
    // would show up.
    EXPECT_EQ(content->CouplingS->WorldPosition(), s);
    EXPECT_EQ(content->CouplingM->WorldPosition(), m);
    EXPECT_FALSE(view->HorizontalSpacerShaftSprite || view->VerticalSpacerShaftSprite);
    EXPECT_FALSE(content->SpacerShaft->ActiveSelf());
    EXPECT_FALSE(controls.GetDimensionFieldByName(F::SpacerShaft)->Root()->ActiveSelf());
}

TEST_F(ControlsFixture, BaseBoundCustomisationShowsTheStationaryFeetAndTurnsToTheSideView) {
    auto& controls = Controls();
    auto* feetS = controls.GetDimensionFieldByName(F::BetweenFeetS);
    auto* toFootS = controls.GetDimensionFieldByName(F::CouplingToFirstFootS);
    EXPECT_FALSE(feetS->Root()->ActiveSelf()) << "off at start-up";
    auto& orbit = view->CameraControl().SetupOrbit();
    orbit.SetValue(40);
    controls.ToggleCustomizationBaseBound(true);
    EXPECT_TRUE(setup.BaseBound().CustomizationEnabled);
    EXPECT_TRUE(feetS->Root()->ActiveSelf());
    EXPECT_TRUE(toFootS->Root()->ActiveSelf());
    // Changes the value while customisation is already on, then enables it again: the repeated
    // call must keep the field correct. The clock has not moved since the first call, so the
    // camera still has its whole turn ahead.
    setup.Dimensions().SetFieldValue(F::BetweenFeetS, 321);
    controls.ToggleCustomizationBaseBound(true);
    EXPECT_EQ(feetS->Value(), "321");
    // 40 degrees at 13 ms each take 520 ms; the other 20 ms are margin.
    clock.Advance(40 * 13 + 20);
    EXPECT_NEAR(orbit.Value(), 0, 1e-3) << "0.013 s per degree";

    orbit.SetValue(30);
    // Passing no value while customisation is on ends with it off.
    controls.ToggleCustomizationBaseBound(std::nullopt);
    EXPECT_FALSE(setup.BaseBound().CustomizationEnabled);
    EXPECT_FALSE(feetS->Root()->ActiveSelf());
    EXPECT_FALSE(toFootS->Root()->ActiveSelf());
    // A turn from 30 degrees would need 390 ms, so after 600 ms one started by mistake would have
    // changed the orbit.
    clock.Advance(600);
    EXPECT_EQ(orbit.Value(), 30) << "switching off leaves the camera";
}

TEST(PlateCorrectionText, TwoDecimalsTiesToEven) {
    // 0.125 is exact in binary, hence a true tie, and goes to the even digit: +0.12. The float
    // nearest 0.135 lies slightly above it, so -0.135 becomes -0.14. Positive values carry a plus,
    // and zero has no sign.
    const std::pair<float, const char*> cases[] = {{1.234f, "+1.23"}, {-0.5f, "-0.50"}, {0, "0.00"},
                                                   {0.125f, "+0.12"}, {-0.135f, "-0.14"}, {0.2f, "+0.20"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(PlateCorrection::FormatValue(value), text) << value;
}

// The add and remove signs belong to a foot: over its value box when the box shows, and down at
// the foot, just above its loosened bolt, when it does not (the soft-foot screen's way).
TEST_F(ControlsFixture, TheShimSignsStandOverTheValueBoxOrElseOverTheBolt) {
    auto& feet = view->FeetsControl();
    ASSERT_TRUE(feet.IsAvailable());
    for (bool withoutValues : {false, true}) {
        SCOPED_TRACE(withoutValues ? "without the value boxes" : "with the value boxes");
        // The list is indexed by foot: foot 0 gets a plus sign, foot 1 a minus sign, and the two
        // empty entries get no plate, which is why the loop below visits feet 0 and 1.
        feet.ShowInstallingPlates({1.0f, -0.5f, std::nullopt, std::nullopt}, 0, withoutValues);
        // 1500 ms until the bolts start, 1300 ms until the labels appear, 1500 ms for them to
        // grow, and 100 ms of margin.
        clock.Advance(1500 + 1300 + 1500 + 100);
        for (int i : {0, 1}) {
            const auto& parts = feet.Plate(i)->Parts();
            auto* sign = i == 0 ? parts.ArrowPlus : parts.ArrowMinus;
            ASSERT_TRUE(sign->ActiveInHierarchy()) << i;
            EXPECT_EQ(parts.Field->ActiveInHierarchy(), !withoutValues);
            const float signY = sign->WorldPosition().y;
            // The box's position is read even when it is hidden, as the reference for where the
            // sign would otherwise stand.
            const float boxY = parts.Field->WorldPosition().y;
            const float boltY = feet.Bolt(i)->WorldPosition().y;
            if (withoutValues) {
                EXPECT_LT(signY, boxY - 0.03f) << "not where the hidden box would be";
                EXPECT_GT(signY, boltY + 0.02f) << "above the bolt";
                EXPECT_LT(signY, boltY + 0.1f) << "close over the foot";
            } else {
                EXPECT_GT(signY, boxY + 0.03f) << "over the box";
            }
        }
        feet.HideInstallingPlates();
        // Lets the bolts tighten fully, so the second pass starts from the same state as the
        // first.
        clock.Advance(1600);
    }
}

TEST_F(ControlsFixture, ShimPlatePresentationAtItsKeyTimes) {
    auto& feet = view->FeetsControl();
    ASSERT_TRUE(feet.IsAvailable());
    feet.HideInstallingPlates();
    clock.Advance(100);
    EXPECT_FALSE(view->IsTransparentMotor()) << "no presentation, nothing to hide";

    feet.ShowInstallingPlates({1.234f, std::nullopt, -0.5f, 0.0f}, 2.0f, false);
    // True as soon as the presentation is requested, even though its 2 s delay has not passed.
    EXPECT_TRUE(feet.IsPlateInstalling());
    // Stops 10 ms short of the delay; the next step of 30 ms ends 20 ms after it.
    clock.Advance(1990);
    EXPECT_FALSE(view->IsTransparentMotor()) << "the delay first";
    clock.Advance(30);
    EXPECT_TRUE(view->IsTransparentMotor());
    clock.Advance(1500);
    clock.Advance(1500);
    // Foot 3 was given 0.0 and its bolt is loosened like the others, while foot 1 was given no
    // value and stays untouched. Zero and empty are different inputs.
    for (int i : {0, 2, 3}) EXPECT_NEAR(feet.Bolt(i)->LocalPosition().y, 0.0136f, 1e-4) << "bolt " << i << " loosened";
    EXPECT_EQ(feet.Bolt(1)->LocalPosition().y, 0);
    EXPECT_NEAR(feet.OutlineMaterial(0)->GetFloat("_Outline_Thikness"), 0.0025f, 1e-5);
    // The labels came 1.3 s after the bolts started.
    const auto& tl = feet.Plate(0)->Parts();
    const auto& tr = feet.Plate(1)->Parts();
    const auto& bl = feet.Plate(2)->Parts();
    const auto& br = feet.Plate(3)->Parts();
    EXPECT_TRUE(tl.Root->ActiveSelf());
    EXPECT_FALSE(tr.Root->ActiveSelf());
    EXPECT_EQ(tl.Value->Text(), "+1.23");
    // The border follows the correction: the positive value gets the excellent colour, the
    // negative one the bad colour, and zero plain white.
    ExpectColor(tl.ValueBorder->GetColor(), view->ViewConfig.excellentColor);
    EXPECT_TRUE(tl.ArrowPlus->ActiveSelf());
    EXPECT_FALSE(tl.ArrowMinus->ActiveSelf());
    EXPECT_FLOAT_EQ(tl.Plate->LocalPosition().x, tl.OutsidePosition->LocalPosition().x) << "slides in from outside";
    EXPECT_EQ(bl.Value->Text(), "-0.50");
    ExpectColor(bl.ValueBorder->GetColor(), view->ViewConfig.badColor);
    // The reverse of the positive case: a plate to be removed starts inside and travels outside.
    EXPECT_FLOAT_EQ(bl.Plate->LocalPosition().x, bl.InsidePosition->LocalPosition().x);
    EXPECT_EQ(br.Value->Text(), "0.00");
    ExpectColor(br.ValueBorder->GetColor(), Color(1, 1, 1, 1));
    // A zero correction still shows its label, but there is no plate to move and no sign to show.
    EXPECT_FALSE(br.Plate->ActiveSelf());
    EXPECT_FALSE(br.ArrowPlus->ActiveSelf() || br.ArrowMinus->ActiveSelf());

    // Grown after 1.5 s; then three blinks (2.7 s), 0.2 s, and the plate slides in 0.7 s.
    clock.Advance(1500);
    EXPECT_NEAR(tl.Root->LocalScale().x, 1, 1e-4);
    EXPECT_TRUE(feet.Plate(0)->IsLooping());
    EXPECT_FALSE(feet.Plate(3)->IsLooping()) << "no plate, no loop";
    clock.Advance(2700 + 200 + 700 + 50);
    EXPECT_NEAR(tl.Plate->LocalPosition().x, tl.InsidePosition->LocalPosition().x, 1e-4);
    EXPECT_NEAR(bl.Plate->LocalPosition().x, bl.OutsidePosition->LocalPosition().x, 1e-4);

    feet.HideInstallingPlates();
    // Both states drop within the call itself, whereas the bolts and labels need the following
    // 1600 ms to go back.
    EXPECT_FALSE(feet.IsPlateInstalling());
    EXPECT_FALSE(view->IsTransparentMotor());
    clock.Advance(1600);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(feet.Bolt(i)->LocalPosition().y, 0, 1e-5) << i;
    EXPECT_FALSE(tl.Root->ActiveSelf());
    EXPECT_FALSE(content->BoltOutlines[0]->ActiveSelf());
}

TEST_F(ControlsFixture, LiveShimPlatesAndAnInterruptedBoltLoop) {
    auto& feet = view->FeetsControl();
    // This overload takes two values: the first goes to feet 0 and 1, the second to feet 2 and 3.
    feet.ShowInstallingPlates(0.2f, -0.1f);
    clock.Advance(1500 + 1300 + 40);
    EXPECT_EQ(feet.Plate(0)->Parts().Value->Text(), "+0.20");
    EXPECT_EQ(feet.Plate(1)->Parts().Value->Text(), "+0.20");
    EXPECT_EQ(feet.Plate(2)->Parts().Value->Text(), "-0.10");
    EXPECT_EQ(feet.Plate(3)->Parts().Value->Text(), "-0.10");
    feet.HideInstallingPlates();
    clock.Advance(1600);

    feet.ShowLoopingBolting(1);
    // Stops partway through the 1.5 s loosening, so the hide call below has to bring back a bolt
    // that is still moving.
    clock.Advance(1000);
    EXPECT_GT(feet.Bolt(1)->LocalPosition().y, 0.001f);
    feet.HideLoopingBolting(1);
    clock.Advance(1600);
    EXPECT_NEAR(feet.Bolt(1)->LocalPosition().y, 0, 1e-5);
    // Longer than a full cycle of 1.5 + 2 + 1.5 + 2 = 7 s, so a continuation that survived the
    // stop would have time to run.
    clock.Advance(9000);
    EXPECT_FALSE(feet.IsLooping(1));
    EXPECT_NEAR(feet.Bolt(1)->LocalPosition().y, 0, 1e-5) << "no loop after an early stop";

    // A full loop: loosened, then 2 s later tightening, 1.5 s later tight.
    feet.ShowLoopingBolting(2);
    clock.Advance(1520);
    EXPECT_TRUE(feet.IsLooping(2));
    // Now 5040 ms after the start: loosened at 1500, held until 3500, tight again at 5000.
    clock.Advance(2000 + 1500 + 20);
    EXPECT_NEAR(feet.Bolt(2)->LocalPosition().y, 0, 1e-4);
    // Now 8540 ms: after 2 s tight and another 1.5 s of loosening, the second round has reached
    // its top at 8500.
    clock.Advance(2000 + 1500);
    EXPECT_NEAR(feet.Bolt(2)->LocalPosition().y, 0.0136f, 1e-4);
}

// Gives both planes the same values, so the plane passed to the view alone decides which axis
// responds. The first pair is for the M machine, the second for S, which defaults to no deviation.
MeasuringStandView::Displacement::MachineViewResult Result(double offset, double fissure, double sOffset = 0,
                                                           double sFissure = 0) {
    MeasurementResult m, s;
    m.VerticalOffset = m.HorizontalOffset = offset;
    m.VerticalFissure = m.HorizontalFissure = fissure;
    s.VerticalOffset = s.HorizontalOffset = sOffset;
    s.VerticalFissure = s.HorizontalFissure = sFissure;
    return {m, s};
}

TEST_F(ControlsFixture, DisplacementTargetsInBothPlanes) {
    auto& d = view->DisplacementControl();
    const Vec3 rest = content->MPart->LocalPosition();
    struct Case {
        Position plane;
        double offset, fissure;
        Vec3 shift;
        Vec3 euler;
    };
    // An offset of 1 moves the part 0.02, up in the vertical plane and towards negative x in the
    // horizontal one; -0.5 gives -0.01 in y. A fissure of 1 turns it by -5 degrees, about x or
    // about y respectively.
    const Case cases[] = {
        {Position::Vertical, 1, 0, {0, 0.02f, 0}, {0, 0, 0}},    {Position::Vertical, -0.5, 0, {0, -0.01f, 0}, {0, 0, 0}},
        {Position::Horizontal, 1, 0, {-0.02f, 0, 0}, {0, 0, 0}}, {Position::Vertical, 0, 1, {}, {-5, 0, 0}},
        {Position::Vertical, 0, -1, {}, {5, 0, 0}},               {Position::Horizontal, 0, 1, {}, {0, -5, 0}},
    };
    for (const auto& c : cases) {
        // The cases run on without hiding in between, so each target must be measured from the
        // rest pose; shifts added to the previous case's pose would fail here.
        platform::Forget(d.ShowDisplacement(EvaluationValueResultMeasurement::Bad, Result(c.offset, c.fissure), 0, c.plane,
                                            false, false, false));
        clock.Advance(2100);
        const Vec3 p = content->MPart->LocalPosition() - rest;
        EXPECT_NEAR(p.x, c.shift.x, 1e-4);
        EXPECT_NEAR(p.y, c.shift.y, 1e-4);
        EXPECT_NEAR(p.z, c.shift.z, 1e-4);
        // The angle between the rotations is compared, not their Euler values, because -5 and 355
        // degrees are the same pose.
        EXPECT_NEAR(Quat::Angle(content->MPart->LocalRotation(), Quat::FromEuler(c.euler)), 0, 0.05) << c.euler.x << c.euler.y;
        ExpectColor(content->MLine->GetSpriteRenderer()->GetColor(), view->ViewConfig.badColor);
        EXPECT_EQ(d.CurrentPosition(), c.plane);
        EXPECT_EQ(content->TransparentMotorFoundation->ActiveSelf(), c.plane == Position::Vertical);
    }
    // The axis line vanishes at once, while the part takes until the next wait to return to rest.
    d.HideDisplacement();
    EXPECT_FALSE(content->MLine->ActiveSelf());
    clock.Advance(1100);
    EXPECT_NEAR((content->MPart->LocalPosition() - rest).Length(), 0, 1e-5);
    EXPECT_FALSE(content->TransparentMotorFoundation->ActiveSelf());

    // A zero delay still waits a frame; a still stand moves nothing and is complete at once.
    auto still = d.ShowDisplacement(EvaluationValueResultMeasurement::Excellent, Result(1, 1), 0, Position::Vertical,
                                    true, false, false);
    EXPECT_TRUE(still.IsCompleted());
    EXPECT_TRUE(content->MLine->ActiveSelf());
    // As long as the moving cases above were given, so any unwanted motion would have finished by
    // now.
    clock.Advance(2100);
    EXPECT_EQ(content->MPart->LocalPosition(), rest);

    // The movable S machine with an offset factor of 0 only tilts.
    const Vec3 restS = content->SPart->LocalPosition();
    // M gets an offset of 0.5 and S a fissure of 1, so S must tilt by the same -5 degrees that M
    // showed for that fissure.
    platform::Forget(d.ShowDisplacement(EvaluationValueResultMeasurement::Acceptable, Result(0.5, 0, 0, 1), 0,
                                        Position::Vertical, false, false, true));
    clock.Advance(2100);
    EXPECT_NEAR((content->SPart->LocalPosition() - restS).Length(), 0, 1e-5);
    EXPECT_NEAR(Quat::Angle(content->SPart->LocalRotation(), Quat::FromEuler(-5, 0, 0)), 0, 0.05);
}

TEST_F(ControlsFixture, LiveUpdatesAddOnlyWhatDiffers) {
    auto& d = view->DisplacementControl();
    auto first = d.ShowLiveDisplacement(EvaluationValueResultMeasurement::Acceptable, Result(0.5, 0.2), 0.5f, Position::Vertical);
    EXPECT_EQ(d.LastLiveTweens(), 4) << "rotation, position and both line colours";
    // Outlasts the 0.5 s update, so the next call compares its result with a pose that has
    // settled.
    clock.Advance(600);
    d.ShowLiveDisplacement(EvaluationValueResultMeasurement::Acceptable, Result(0.5, 0.2), 0.5f, Position::Vertical);
    // The count covers the latest call alone and does not add up. As this call started nothing,
    // the next one can follow without a wait.
    EXPECT_EQ(d.LastLiveTweens(), 0) << "the same result again";
    d.ShowLiveDisplacement(EvaluationValueResultMeasurement::Acceptable, Result(0.6, 0.2), 0.5f, Position::Vertical);
    EXPECT_EQ(d.LastLiveTweens(), 1) << "only the position";
    clock.Advance(600);
    // Offset and fissure repeat the previous call and only the evaluation differs, leaving one
    // colour tween for each of the two lines.
    d.ShowLiveDisplacement(EvaluationValueResultMeasurement::Bad, Result(0.6, 0.2), 0.5f, Position::Vertical);
    EXPECT_EQ(d.LastLiveTweens(), 2) << "only the colours";
}

}  // namespace
