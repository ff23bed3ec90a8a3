/*
 * Checks how the measuring heads and their pointers turn, colour and swap models on the built
 * stand. Tests set angles on the simulated units or a target on the validator, advance the fake
 * clock past the tween, and read the roll of the pivots and the colours of the materials. Heads
 * follow the units only between binding and unbinding, and only after the first turn has finished.
 * Pointers take their angle from the validator and their colour from how close each unit is to the
 * target, so the validator is set up before they are shown.
 */
#include "screens/stand/heads_view.h"

#include "stand_fixture.h"

using namespace stand_test;

namespace {

using HeadsFixture = StandFixture;

TEST_F(HeadsFixture, BoundHeadsTurnToTheUnitsAndFollowThem) {
    devices.AOM().SetAngle(40);
    devices.AOS().SetAngle(10);
    heads->BindRotationHeadsToDevices();
    EXPECT_TRUE(heads->IsRotationHeadsBinded());
    // Half of the turn in time. The bounds are loose because easing decides how far the head has
    // come by then.
    clock.Advance(750);
    EXPECT_GT(Roll(heads->HeadM()), 5.0f);
    EXPECT_LT(Roll(heads->HeadM()), 39.0f);  // half-way through the 1.5 s turn
    clock.Advance(800);
    EXPECT_NEAR(Roll(heads->HeadM()), 40, 0.05);
    EXPECT_NEAR(Roll(heads->HeadS()), 10, 0.05);

    // Following: each change turns both pivots in 0.5 s; a second bind changes nothing.
    heads->BindRotationHeadsToDevices();
    devices.AOM().SetAngle(300);
    // The 0.5 s of a following turn plus a little slack.
    clock.Advance(520);
    EXPECT_NEAR(Roll(heads->HeadM()), 300, 0.05);

    heads->UnBindRotationHeadsToDevices();
    // Changed while the heads are already on their way back to 0. A following reaction left in
    // place would pull the head towards 90.
    devices.AOM().SetAngle(90);
    clock.Advance(1520);
    EXPECT_NEAR(Roll(heads->HeadM()), 0, 0.05);
    EXPECT_NEAR(Roll(heads->HeadS()), 0, 0.05);
}

TEST_F(HeadsFixture, UnbindingDuringTheBindTurnInstallsNoFollowing) {
    devices.AOM().SetAngle(60);
    heads->BindRotationHeadsToDevices();
    // Two thirds of the 1.5 s turn, so its end, where following would begin, has not been reached.
    clock.Advance(1000);
    heads->UnBindRotationHeadsToDevices();
    // Outlasts both the remaining 0.5 s of the first turn and the full 1.5 s of the return.
    clock.Advance(2000);
    EXPECT_NEAR(Roll(heads->HeadM()), 0, 0.05);
    devices.AOM().SetAngle(120);
    clock.Advance(600);
    EXPECT_NEAR(Roll(heads->HeadM()), 0, 0.05) << "no follow reaction was installed";
}

TEST_F(HeadsFixture, PointersTurnToTheTargetAndInTheTwoPositionCaseToTheOpposite) {
    struct Case {
        bool twoD;
        float target;
        float opposite;
    };
    // The opposite pointer stands half a turn away: 200 + 180 = 380, which is 20. In the second
    // case that pointer is off, so its 0 is not read.
    for (Case c : {Case{true, 200, 20}, Case{false, 75, 0}}) {
        // Each case starts from hidden pointers, so the second doesn't inherit the alpha values of
        // the first. The wait covers the fade-out.
        heads->HidePointerHeads();
        clock.Advance(400);
        validator.SetIsTwoDimensional(c.twoD);
        validator.SetTargetRotation(c.target);
        heads->ShowPointerHeads();
        EXPECT_TRUE(heads->IsPointerHeadsVisible());
        // Read before the clock moves: which pointers take part is decided in the call that shows
        // them, from the validator's state at that moment.
        EXPECT_EQ(content->PointerOppositeHeadM->ActiveSelf(), c.twoD);
        EXPECT_EQ(content->PointerOppositeHeadS->ActiveSelf(), c.twoD);
        clock.Advance(1520);
        EXPECT_NEAR(Roll(content->PointerHeadM), c.target, 0.05) << c.target;
        EXPECT_NEAR(Roll(content->PointerHeadS), c.target, 0.05) << c.target;
        EXPECT_NEAR(heads->MaterialPointerHeadM()->Alpha(), HeadsView::POINTER_ALPHA, 1e-4);
        if (c.twoD) {
            EXPECT_NEAR(Roll(content->PointerOppositeHeadM), c.opposite, 0.05);
            EXPECT_NEAR(heads->MaterialPointerOppositeHeadS()->Alpha(), HeadsView::POINTER_ALPHA, 1e-4);
        } else {
            EXPECT_EQ(heads->MaterialPointerOppositeHeadM()->Alpha(), 0.0f) << "only two materials fade in";
        }
    }
    // A new target turns the pointers again.
    validator.SetTargetRotation(120.7f);
    clock.Advance(1520);
    EXPECT_NEAR(Roll(content->PointerHeadM), 120, 0.05) << "cut to whole degrees";
}

TEST_F(HeadsFixture, PointerColourMovesTowardsTheTargetColourWithProximity) {
    validator.SetAccuracy(DevicesRotationValidator::ACCURACY);
    validator.SetIsTwoDimensional(false);
    validator.SetTargetRotation(0);
    devices.AOM().SetAngle(30);  // halfway into the 60 degree proximity band
    devices.AOS().SetAngle(90);  // outside it
    heads->BindRotationHeadsToDevices();
    heads->ShowPointerHeads();
    clock.Advance(1600);
    // The expected colour is built from the value the validator reports. The 0.02 of slack in the
    // next check therefore doesn't leak into the colour comparison.
    const float p = validator.ProximityTargetRotationM().first;
    ASSERT_NEAR(p, 0.5f, 0.02f);
    const Color base = Stand::Palette::PointerBase;
    const Color target = Stand::Palette::PointerTarget;
    // Each channel moves by the share p from the base to the target, while alpha stays at the
    // pointer's own value.
    const Color half{base.r + (target.r - base.r) * p, base.g + (target.g - base.g) * p,
                     base.b + (target.b - base.b) * p, HeadsView::POINTER_ALPHA};
    ExpectColor(heads->MaterialPointerHeadM()->BaseColor(), half);
    ExpectColor(heads->MaterialPointerHeadS()->BaseColor(), base.WithAlpha(HeadsView::POINTER_ALPHA));

    // Updates are throttled to one per 0.1 s: a change 48 ms after an update is not shown.
    clock.Advance(200);
    devices.AOM().SetAngle(1);  // at the target
    clock.Advance(48);
    // Falls inside the 0.1 s interval opened by the change to 1 and is dropped, not postponed: the
    // pointer still has the target colour 250 ms later.
    devices.AOM().SetAngle(30);
    clock.Advance(250);
    ExpectColor(heads->MaterialPointerHeadM()->BaseColor(), target.WithAlpha(HeadsView::POINTER_ALPHA));
    // The next change after the interval is.
    devices.AOM().SetAngle(31);
    clock.Advance(250);
    // Asked for again, because the unit now stands at 31 degrees, a little farther from the target
    // than before.
    const float q = validator.ProximityTargetRotationM().first;
    ExpectColor(heads->MaterialPointerHeadM()->BaseColor(),
                Color{base.r + (target.r - base.r) * q, base.g + (target.g - base.g) * q,
                      base.b + (target.b - base.b) * q, HeadsView::POINTER_ALPHA});

    // Hidden: the four materials go back to the base colour, the pointers inactive.
    heads->HidePointerHeads();
    EXPECT_TRUE(heads->IsPointerHeadsHidding());
    clock.Advance(320);
    EXPECT_FALSE(heads->IsPointerHeadsHidding());
    EXPECT_FALSE(heads->IsPointerHeadsVisible());
    for (auto* m : {heads->MaterialPointerHeadM(), heads->MaterialPointerHeadS(), heads->MaterialPointerOppositeHeadM(),
                    heads->MaterialPointerOppositeHeadS()}) {
        ExpectColor(m->BaseColor(), base);
    }
    // Nothing is left to fade, so the hiding state must not be entered a second time.
    heads->HidePointerHeads();
    EXPECT_FALSE(heads->IsPointerHeadsHidding()) << "hiding hidden pointers does nothing";
}

TEST_F(HeadsFixture, ProHeadsReplaceTheStandardModelsOnce) {
    // Where the standard model stands now. Its replacement has to appear at the same place.
    const Vec3 before = heads->HeadM()->Child(0)->WorldPosition();
    heads->EnableProHeads();
    auto* proM = heads->ProHeadM();
    ASSERT_NE(proM, nullptr);
    heads->EnableProHeads();
    EXPECT_EQ(heads->ProHeadM(), proM);
    // Only the renderer is switched off, not its node, because the new model hangs under that node
    // and would disappear with it.
    EXPECT_FALSE(heads->HeadMRenderer()->Enabled());
    EXPECT_FALSE(heads->HeadSRenderer()->Enabled());
    EXPECT_EQ(proM->Parent(), &heads->HeadMRenderer()->GetNode());
    EXPECT_NEAR(Vec3::Distance(proM->WorldPosition(), before), 0, 1e-5) << "kept its world placement";
    // It turns with the pivot.
    heads->HeadM()->SetLocalEulerAngles({0, 0, 180});
    // The model sits off the pivot's axis, so half a turn brings it below the shaft.
    EXPECT_LT(proM->WorldPosition().y, Stand::SHAFT_HEIGHT);

    // While the pro models are in use this switch acts on them. Turning it on again must not bring
    // back the standard model underneath.
    heads->SetActiveMeshRendererHeads(false);
    EXPECT_FALSE(proM->ActiveSelf());
    EXPECT_FALSE(heads->HeadMRenderer()->Enabled());
    heads->SetActiveMeshRendererHeads(true);
    heads->DisableProHeads();
    EXPECT_EQ(heads->ProHeadM(), nullptr);
    EXPECT_TRUE(heads->HeadMRenderer()->Enabled());
    heads->DisableProHeads();
    // With the pro models gone the same switch acts on the standard renderers. The repeated
    // disable just before it changes nothing.
    heads->SetActiveMeshRendererHeads(false);
    EXPECT_FALSE(heads->HeadSRenderer()->Enabled());
}

}  // namespace
