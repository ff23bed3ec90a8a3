/*
 * Plays the half turn of the stand on a fake clock and compares nodes, labels, cameras and lines
 * with the placements expected at chosen moments. TurnFixture starts a turn and lets it run on its
 * own, so each test alternates between advancing the clock and reading the scene. The timeline the
 * tests share is a shift and fade-out up to 0.2 s, the turn up to 1 s, and the labels' fade-in,
 * which is over by 1.4 s. WorldFixture builds the whole stand world instead and drives the same
 * turn through its button.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "alignment/measure_live/view_settings.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "platform/core/awaitables.h"
#include "platform/scene3d/orbit_body.h"
#include "screens/stand/rotation_around_measuring_stand_view.h"
#include "screens/stand/rotation_around_quillmark_view.h"
#include "screens/stand/stand_displacement.h"
#include "screens/stand/stand_setup.h"
#include "screens/stand/stand_world.h"
#include "screens/stand/turn_around_button.h"
#include "stand_fixture.h"
#include "tests/alignment/models/model_files.h"

using namespace stand_test;
using platform::scene3d::Quat;
using F = DimensionsFields;
using Position = MeasuringStandView::Displacement::Position;
using Turn = RotationAroundMeasuringStandView;

namespace {

// +1 when a node's world axes are right-handed (its text reads normally), -1 when mirrored.
float Handedness(const Node* node) {
    // Taking the transformed origin away leaves pure directions, so the node's position has no say
    // in the result. With x scaled by -1 the axes are (-1,0,0), (0,1,0), (0,0,1): the cross
    // product of the first two is (0,0,-1), its dot with the third is -1, and the node counts as
    // mirrored.
    const Vec3 o = node->TransformPoint({0, 0, 0});
    const Vec3 x = node->TransformPoint({1, 0, 0}) - o;
    const Vec3 y = node->TransformPoint({0, 1, 0}) - o;
    const Vec3 z = node->TransformPoint({0, 0, 1}) - o;
    return Vec3::Dot(Vec3::Cross(x, y), z) > 0 ? 1.0f : -1.0f;
}

// A quaternion and its negative stand for the same rotation, so the sign of the dot product is
// dropped. The limit of 0.9999 lets through a difference of about 1.6 degrees.
bool SameRotation(Quat a, Quat b) { return std::fabs(Quat::Dot(a, b)) > 0.9999f; }

float AlphaOf(Node* label) { return label->Find("Background")->GetSpriteRenderer()->GetColor().a; }

struct TurnFixture : StandFixture {
    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    ViewSettings viewSettings;
    Turn* turn = nullptr;

    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        StandFixture::SetUp();
        // Has to follow the base SetUp, which is what gets AddToScene called: before that turn is
        // still null, and the settings would be handed no view.
        viewSettings.OnSceneLoaded({turn});
        // Turned placements that differ from the normal ones, so that every tween shows.
        turn->_translateAnchorPointArounded = 0.05f;
        turn->_viewsTranslateArounded = 0.04f;
        turn->_mAxisMinValueArounded = -30.0f;
        turn->_mAxisMaxValueArounded = 70.0f;
    }
    void AddToScene(platform::scene::Scene& s) override {
        turn = &s.CreateObject("Turn").AddComponent<Turn>(*view);
    }
    Node* Label(F name) { return view->SetupControl().GetDimensionFieldByName(name)->Root(); }
    platform::scene3d::OrbitBody& Orbit() { return view->CameraControl().SetupOrbit(); }
    Node* Camera(MeasuringStandView::Cameras::Type type) { return &view->CameraControl().GetCamera(type)->GetNode(); }
    // Lets the turn's task run unattended. Its first part is carried out before this returns, so a
    // test can check at once what changes without a frame, then step the clock for the rest.
    void Start(bool turned) { platform::Forget(turn->TurnAround(turned), "turn"); }
};

TEST_F(TurnFixture, TurnsTheStandOnItsTimeline) {
    Node* anchor = content->CentreAnchor;
    Node* views = content->Views;
    Node* c = Label(F::CouplingToFirstFootM);
    Node* d = Label(F::BetweenFeetM);
    Node* a = Label(F::CouplingToAOM);
    const Vec3 aAt = a->WorldPosition();
    const float aZ = aAt.z;
    // With a label at z = 0 the later check for -aZ would pass even if nothing had moved.
    ASSERT_NE(aZ, 0.0f);
    ASSERT_FLOAT_EQ(turn->AnchorYaw(), -90.0f);

    Start(true);
    // The S head label turns at once.
    EXPECT_TRUE(SameRotation(content->HeadLabelS->LocalRotation(), Quat::FromEuler(0, 180, 0)));

    // Half-way through the 0.2 s shift, so the anchor must lie strictly between its two ends and
    // the foot labels must still be partly visible.
    clock.Advance(100);
    EXPECT_GT(anchor->LocalPosition().z, 0.0f);
    EXPECT_LT(anchor->LocalPosition().z, 0.05f);
    EXPECT_GT(AlphaOf(c), 0.0f);
    clock.Advance(140);
    // Past 0.2 s: the anchor has shifted, the foot labels have faded out.
    EXPECT_NEAR(anchor->LocalPosition().z, 0.05f, 1e-5f);
    EXPECT_NEAR(AlphaOf(c), 0.0f, 1e-5f);
    EXPECT_NEAR(AlphaOf(d), 0.0f, 1e-5f);
    EXPECT_NEAR(c->Find("Text")->GetTextLabel()->GetColor().a, 0.0f, 1e-5f);

    // The clock stands at 500 ms, half of the turn. Out-quadratic gives 1 - (1 - 0.5)^2 = 0.75, so
    // the yaw is near -90 - 135 = -225, the x scale near -0.5 and the orbit near 52.5. The yaw
    // moves 180 degrees a second at this point, so the margin of 6 degrees covers about 33 ms of
    // frame rounding.
    clock.Advance(260);
    // Half-way through the turn the default easing (out-quadratic) has done three quarters.
    EXPECT_NEAR(turn->AnchorYaw(), -90.0f - 180.0f * 0.75f, 6.0f);
    EXPECT_NEAR(views->LocalScale().x, 1.0f - 2.0f * 0.75f, 0.04f);
    EXPECT_NEAR(Orbit().Value(), 0.0f + 70.0f * 0.75f, 2.5f);

    clock.Advance(400);
    // At 0.9 s the foot labels are still out.
    EXPECT_NEAR(AlphaOf(c), 0.0f, 1e-5f);
    // Brings the clock to 1040 ms: the one-second tweens have landed on their end values, which is
    // why exact comparisons are used from here, while the fade-in is still under way.
    clock.Advance(140);
    // Past 1 s: the stand, the orbit and the label group are turned.
    EXPECT_FLOAT_EQ(turn->AnchorYaw(), -270.0f);
    EXPECT_TRUE(SameRotation(anchor->WorldRotation(), Quat::FromEuler(0, -270, 0)));
    EXPECT_FLOAT_EQ(Orbit().Value(), 70.0f);
    EXPECT_FLOAT_EQ(Orbit().MinValue, -30.0f);
    EXPECT_FLOAT_EQ(Orbit().MaxValue, 70.0f);
    EXPECT_FLOAT_EQ(views->LocalScale().x, -1.0f);
    EXPECT_NEAR(views->LocalPosition().x, 0.04f, 1e-6f);
    // The labels changed sides along the shafts but still read normally.
    EXPECT_NEAR(a->WorldPosition().z, -aZ, 1e-4f);
    // Mirroring the label group changes the side along z, while x moves by the 0.04 the group
    // itself was shifted.
    EXPECT_NEAR(a->WorldPosition().x, aAt.x + 0.04f, 1e-4f);
    // The group is mirrored by its x scale of -1, so each label needs a negative x scale of its
    // own: the two cancel out and the text stays right-handed in the world.
    for (Node* label : turn->DimensionFields()) {
        SCOPED_TRACE(label->Name());
        EXPECT_LT(label->LocalScale().x, 0.0f);
        EXPECT_EQ(Handedness(label), 1.0f);
    }
    EXPECT_GT(AlphaOf(c), 0.0f);
    EXPECT_LT(AlphaOf(c), 1.0f);
    clock.Advance(300);
    EXPECT_FLOAT_EQ(AlphaOf(c), 1.0f);
    EXPECT_FLOAT_EQ(AlphaOf(d), 1.0f);
    EXPECT_FALSE(turn->SequenceSetup().IsActive());
}

TEST_F(TurnFixture, CamerasTakeTheirTurnedPlacementsTwoFramesIn) {
    using Type = MeasuringStandView::Cameras::Type;
    Node* measurement = content->MeasurementAnchor;
    Node* horizontal = Camera(Type::LiveHorizontal);
    Node* vertical = Camera(Type::LiveVertical);
    const Vec3 horizontalUp = horizontal->Up();
    // Undoing the anchor's rotation expresses the camera's up direction in the stand's own frame.
    // Kept from before the turn, it lets the later checks tell a roll of the camera from the turn
    // of the stand under it.
    const Vec3 standUp = content->CentreAnchor->WorldRotation().Inverse() * horizontalUp;
    turn->_horizontalCamPositionArounded = {-0.1f, 2.6f, 0.05f};
    const Vec3 measurementPosition = measurement->LocalPosition();
    // The target is set relative to the present position, so the 0.1 along z is the whole change
    // to look for.
    turn->_positionMeasurementArounded = measurementPosition + Vec3{0, 0, 0.1f};
    turn->_verticalCamPositionArounded = {-2.0f, 0.4f, 0.1f};

    Start(true);
    EXPECT_TRUE(SameRotation(measurement->LocalRotation(), Quat::FromEuler(0, 0, 0)));
    // The order is checked one frame at a time: nothing on Start itself, the measurement anchor on
    // the first frame, the camera from above on the second. Its up direction is read after the
    // first frame to show that it has not moved early.
    clock.Tick();
    EXPECT_TRUE(SameRotation(measurement->LocalRotation(), Quat::FromEuler(turn->_rotationMeasurementArounded)));
    EXPECT_NEAR(measurement->LocalPosition().z, measurementPosition.z + 0.1f, 1e-6f);
    EXPECT_NEAR(horizontal->Up().x, horizontalUp.x, 1e-4f);
    clock.Tick();
    EXPECT_NEAR(horizontal->LocalPosition().z, 0.05f, 1e-6f);
    // The vector to the anchor is scaled to length 1, so a dot product of 1 with the forward
    // direction means that the camera looks straight at it.
    const Vec3 aim = content->HorizontalCamAnchor->WorldPosition() - horizontal->WorldPosition();
    EXPECT_NEAR(Vec3::Dot(horizontal->Forward(), aim * (1.0f / std::sqrt(Vec3::Dot(aim, aim)))), 1.0f, 1e-4f);
    // The view from above is rolled half round in the stand's own frame: once the stand has
    // turned, the picture shows it from the other side with the front still at the bottom.
    clock.Advance(1100);
    // Two half turns meet here. In the stand's frame the camera's up is reversed, giving -1, while
    // in the world the stand's turn makes up for the roll, giving +1.
    const Quat toStand = content->CentreAnchor->WorldRotation().Inverse();
    EXPECT_NEAR(Vec3::Dot(toStand * horizontal->Up(), standUp), -1.0f, 1e-4f);
    EXPECT_NEAR(Vec3::Dot(horizontal->Up(), horizontalUp), 1.0f, 1e-4f);
    EXPECT_NEAR(vertical->LocalPosition().z, 0.1f, 1e-6f);

    Start(false);
    clock.Advance(1100);
    EXPECT_TRUE(SameRotation(measurement->LocalRotation(), Quat::FromEuler(0, 0, 0)));
    EXPECT_NEAR(horizontal->LocalPosition().z, 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3::Dot(content->CentreAnchor->WorldRotation().Inverse() * horizontal->Up(), standUp), 1.0f, 1e-4f);
    EXPECT_NEAR(vertical->LocalPosition().z, 0.0f, 1e-6f);
}

TEST_F(TurnFixture, TurningBackRestoresTheStartUpPlacement) {
    // Read before the first turn, since the turn replaces the limits with -30 and 70. Turning back
    // has to bring these very values again.
    const float orbitMin = Orbit().MinValue;
    const float orbitMax = Orbit().MaxValue;
    const Vec3 viewsPosition = content->Views->LocalPosition();
    Start(true);
    // Long enough for the last fade-in to end, so the way back starts from a resting stand and not
    // from a broken-off turn.
    clock.Advance(1400);
    Start(false);
    clock.Advance(1400);
    EXPECT_FLOAT_EQ(turn->AnchorYaw(), -90.0f);
    EXPECT_TRUE(SameRotation(content->CentreAnchor->WorldRotation(), Quat::FromEuler(0, -90, 0)));
    EXPECT_NEAR(content->CentreAnchor->LocalPosition().z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Orbit().MinValue, orbitMin);
    EXPECT_FLOAT_EQ(Orbit().MaxValue, orbitMax);
    // Turned back, the setup camera looks from its presentation side.
    EXPECT_FLOAT_EQ(Orbit().Value(), orbitMin);
    EXPECT_FLOAT_EQ(content->Views->LocalScale().x, 1.0f);
    EXPECT_NEAR(content->Views->LocalPosition().x, viewsPosition.x, 1e-6f);
    EXPECT_TRUE(SameRotation(content->HeadLabelS->LocalRotation(), Quat::FromEuler(0, 0, 0)));
    for (Node* label : turn->DimensionFields()) {
        SCOPED_TRACE(label->Name());
        EXPECT_GT(label->LocalScale().x, 0.0f);
        EXPECT_EQ(Handedness(label), 1.0f);
    }
}

TEST_F(TurnFixture, ASecondTurnStopsTheFirstAndRunsWholeFromWhereItStands) {
    Node* a = Label(F::BetweenUnits);
    // Taken at rest, before any tween has touched the label. The broken-off turn leaves a scale in
    // between, which the second turn must not adopt as the label's full size.
    const float restScale = a->LocalScale().x;
    Start(true);
    clock.Advance(400);
    const float yawAtSwitch = turn->AnchorYaw();
    // Makes sure that the switch really falls inside the turn. At 400 ms the easing has done 1 -
    // 0.6^2 = 0.64, so the yaw is near -90 - 115 = -205.
    ASSERT_LT(yawAtSwitch, -150.0f);
    ASSERT_GT(yawAtSwitch, -270.0f);
    Start(false);
    float lowest = yawAtSwitch;
    // Runs 62 ticks, which at 16 ms a frame is 992 ms, just short of a full second. The way back
    // raises the yaw towards -90, so any drop below the value at the switch would come from the
    // first turn still pulling towards -270. Still being under -90 at the end shows that the
    // second turn takes its whole second although it has less far to go.
    for (int ms = 0; ms < 980; ms += 16) {
        clock.Tick();
        lowest = std::min(lowest, turn->AnchorYaw());
    }
    // The first turn went no further, and the second still has its last frames to go.
    EXPECT_GE(lowest, yawAtSwitch - 1e-3f);
    EXPECT_LT(turn->AnchorYaw(), -90.0f);
    clock.Advance(400);
    EXPECT_FLOAT_EQ(turn->AnchorYaw(), -90.0f);
    EXPECT_FLOAT_EQ(content->Views->LocalScale().x, 1.0f);
    // The labels come back to their full size, not to the size the first turn left them at.
    EXPECT_FLOAT_EQ(a->LocalScale().x, restScale);
    EXPECT_FLOAT_EQ(AlphaOf(Label(F::CouplingToFirstFootM)), 1.0f);
}

TEST_F(TurnFixture, TheSpacerShaftLabelTurnsAndFadesOnlyWhileShown) {
    struct Case {
        Models::CouplingType Coupling;
        bool Shown;
    };
    // The standard coupling comes first, with the label hidden, then the spacer shaft with it
    // shown. Both cases use the same scene, so each ends by turning back and waiting for rest.
    for (const Case& c : {Case{Models::CouplingType::Standard, false}, Case{Models::CouplingType::SpacerShaft, true}}) {
        SCOPED_TRACE(c.Shown ? "spacer shaft" : "standard");
        view->SetupControl().ChangeCouplingType(c.Coupling);
        // Switched off and on after the coupling has changed and before the turn, so that the turn
        // starts from a fresh enable with this coupling in place.
        turn->SetEnabled(false);
        turn->SetEnabled(true);
        Node* e = Label(F::SpacerShaft);
        const float scale = e->LocalScale().x;
        const float alpha = AlphaOf(e);
        Start(true);
        // At 500 ms the fade-out is over and the fade-in has not begun, so a label that takes part
        // is at exactly 0.
        clock.Advance(500);
        EXPECT_EQ(turn->Fades(e), c.Shown);
        // The comparison checks both ways: a shown label must be at 0, and a hidden one must not
        // have been driven there.
        EXPECT_EQ(AlphaOf(e) == 0.0f, c.Shown);
        clock.Advance(1000);
        if (c.Shown) {
            EXPECT_LT(e->LocalScale().x, 0.0f);
            EXPECT_EQ(Handedness(e), 1.0f);
        } else {
            EXPECT_FLOAT_EQ(e->LocalScale().x, scale);
            EXPECT_FLOAT_EQ(AlphaOf(e), alpha);
        }
        EXPECT_TRUE(turn->Fades(Label(F::CouplingToFirstFootM)));
        EXPECT_TRUE(turn->Fades(Label(F::BetweenFeetM)));
        Start(false);
        clock.Advance(1500);
    }
}

TEST_F(TurnFixture, TheTurnedFlagReachesTheAxisLines) {
    auto& displacement = view->DisplacementControl();
    displacement.ChangePositionLines(Position::Vertical, false, true);
    Node* line = content->MLine;
    const auto& placement = displacement.LineM();
    // Unless the two placements differ in x, the later checks could not tell which of them the
    // line took.
    ASSERT_NE(placement.RotatedVerticalPosition.x, placement.VerticalPosition.x);
    // In the vertical plane the lines stand on the side of the machines that faces the cameras.
    auto facesTheCameras = [&] { return line->WorldPosition().x < content->MPart->WorldPosition().x; };
    ASSERT_TRUE(facesTheCameras());
    Start(true);
    // The line takes its turned place at the start of the turn, not at its end. That place is
    // local to the stand, so only after the half turn does the line face the cameras again in the
    // world.
    clock.RunFrames(2);
    EXPECT_NEAR(line->LocalPosition().x, placement.RotatedVerticalPosition.x, 1e-6f);
    EXPECT_EQ(displacement.CurrentPosition(), Position::Vertical);
    clock.Advance(1100);
    EXPECT_TRUE(facesTheCameras());
    Start(false);
    clock.RunFrames(2);
    EXPECT_NEAR(line->LocalPosition().x, placement.VerticalPosition.x, 1e-6f);
    clock.Advance(1100);
    EXPECT_TRUE(facesTheCameras());
}

TEST_F(TurnFixture, DimensionLinesAreDrawnAgainOnceTheTurnEnds) {
    auto& lines = view->SetupControl().DimensionFieldsLineRenderer();
    // The first turn starts with the lines down, which shows that ending a turn brings back lines
    // only if they were there before it.
    view->SetupControl().ClearDimensionFieldsLineRenderer();
    Start(true);
    clock.Advance(1400);
    EXPECT_FALSE(lines.IsDrawing()) << "lines that were not drawn stay so";
    view->SetupControl().DrawDimensionFieldsLineRenderer();
    // The lines go down within the call, before a frame has run, so none is seen hanging where the
    // stand used to be.
    Start(false);
    EXPECT_FALSE(lines.IsDrawing());
    clock.Advance(500);
    // A turn that interrupts another still draws them once it ends.
    Start(true);
    // The interrupting turn finds the lines already cleared by the one it stops, yet it must know
    // that they were drawn. At 1000 ms they are still down, and by 1400 ms they are back.
    clock.Advance(1000);
    EXPECT_FALSE(lines.IsDrawing());
    clock.Advance(400);
    EXPECT_TRUE(lines.IsDrawing());
}

// ---- the slid objects

TEST_F(TurnFixture, SlidObjectsMoveWithTheDimensionLinesDownDuringTheSlide) {
    Node& a = scene.CreateNode("slid a");
    a.SetLocalPosition({0.1f, 0.2f, 0.3f});
    Node& b = scene.CreateNode("slid b");
    b.SetLocalPosition({-0.4f, 0, 0});
    auto& lines = view->SetupControl().DimensionFieldsLineRenderer();
    view->SetupControl().DrawDimensionFieldsLineRenderer();
    ASSERT_TRUE(lines.IsDrawing());
    auto& object = scenes.ActiveScene()->CreateObject("Slide");
    auto* setup = &view->SetupControl();
    // The view gets its nodes, the distance along x and two callbacks, so it needs to know nothing
    // of the setup view that draws the lines. The callbacks hold a copy of the pointer, not a
    // reference to the local variable.
    auto& slide = object.AddComponent<RotationAroundQuillmarkView>(
        std::vector<Node*>{&a, &b}, 0.3f,
        RotationAroundQuillmarkView::DimensionLines{[setup] { setup->ClearDimensionFieldsLineRenderer(); },
                                                    [setup] { setup->DrawDimensionFieldsLineRenderer(); }});
    struct Step {
        bool Turned;
        float AX, BX;
    };
    // Each node moves by 0.3 along x from its own place: 0.1 goes to 0.4 and -0.4 to -0.1. The
    // second step expects the starting values again, so an offset added twice would show.
    for (const Step& step : {Step{true, 0.4f, -0.1f}, Step{false, 0.1f, -0.4f}}) {
        SCOPED_TRACE(step.Turned ? "turned" : "back");
        auto task = slide.TurnAround(step.Turned);
        EXPECT_FALSE(lines.IsDrawing());
        // The task is done within 100 ms while the slide goes on: the end of the task is not the
        // end of the movement, and the lines stay down until the latter.
        EXPECT_TRUE(clock.RunUntil(task, 100));
        clock.Advance(900);
        EXPECT_FALSE(lines.IsDrawing());
        clock.Advance(140);
        EXPECT_TRUE(lines.IsDrawing());
        EXPECT_NEAR(a.LocalPosition().x, step.AX, 1e-6f);
        EXPECT_NEAR(b.LocalPosition().x, step.BX, 1e-6f);
        EXPECT_NEAR(a.LocalPosition().y, 0.2f, 1e-6f);
        EXPECT_NEAR(a.LocalPosition().z, 0.3f, 1e-6f);
    }
}

// ---- the button, as the stand world installs it

struct WorldFixture : ::testing::Test {
    platform::FakeClock clock;
    models_test::DataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    Devices devices;
    DevicesRotationValidator validator;
    platform::scene::SceneManager scenes;
    Stand::StandWorld* world = nullptr;

    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        devices.Initialize();
        validator.Initialize();
        scenes.Register("world", [this](platform::scene::Scene& s) { world = &Stand::StandWorld::AddTo(s, nullptr); });
        scenes.LoadSceneNow("world");
        // Gives the freshly loaded world its first frame before a test presses anything.
        clock.Tick();
    }
};

TEST_F(WorldFixture, TheButtonTogglesTheViewAndWaitsForTheTurns) {
    ASSERT_NE(world->TurnAround(), nullptr);
    ViewSettings* viewSettings = ViewSettings::Instance();
    ASSERT_EQ(viewSettings, world->View3dSettings());
    ASSERT_EQ(viewSettings->TurnAroundButton(), world->TurnAround());
    ActionButton* button = world->TurnAround()->Button();
    ASSERT_NE(button, nullptr);
    std::vector<bool> toggled;
    // Counts what was really taken: the test clicks three times, and the list at the end must hold
    // two entries.
    world->TurnAround()->SetOnToggled([&](bool turned) { toggled.push_back(turned); });

    button->Clicked().Invoke();
    EXPECT_TRUE(viewSettings->IsTurnedAround());
    // Invoke fires the click signal itself, so the next press reaches the handler even though the
    // button is disabled, and the handler has to turn it down.
    EXPECT_FALSE(button->Enabled());
    // A press while the turns play is not taken.
    button->Clicked().Invoke();
    EXPECT_TRUE(viewSettings->IsTurnedAround());
    // Brackets the moment the button returns: still disabled at 880 ms, enabled by 980 ms. The
    // stand's final yaw is read later, at 1080 ms.
    clock.Advance(880);
    EXPECT_FALSE(button->Enabled());
    clock.Advance(100);
    EXPECT_TRUE(button->Enabled());
    clock.Advance(100);
    EXPECT_FLOAT_EQ(world->StandTurn()->AnchorYaw(), -270.0f);

    button->Clicked().Invoke();
    EXPECT_FALSE(viewSettings->IsTurnedAround());
    clock.Advance(1100);
    EXPECT_FLOAT_EQ(world->StandTurn()->AnchorYaw(), -90.0f);
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(toggled, (std::vector<bool>{true, false}));
}

}  // namespace
