/*
 * Drives the whole stand view with a fake clock and a simulated pointer: the motor's fade, the
 * flat view, the choice of camera, turning by hand, taps on labels and drags on the heads. A test
 * changes the view or the pointer, lets frames of 16 ms pass, then reads nodes, materials, camera
 * priorities or the current screen. Cameras compete by priority and the rig picks the live one on
 * a tick, so a tick comes between a camera change and the check of the live camera. Screen
 * positions depend on that camera, which is why tap tests first wait for it to arrive.
 */
#include "screens/stand/measuring_stand_view.h"

#include "device/units/facade/mock_devices.h"
#include "platform/core/awaitables.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/mock_heads_scene.h"
#include "stand_fixture.h"
#include "tests/screens/plain_screen.h"

using namespace stand_test;
using Type = MeasuringStandView::Cameras::Type;
using platform::scene3d::Vec2;

namespace {

using StandViewFixture = StandFixture;

TEST_F(StandViewFixture, TransparentMotorTimeline) {
    auto* opaque = view->MotorMaterial();
    auto* seeThrough = view->MotorTransparentMaterial();
    // Fading the shared material would change it for whatever else uses it, and the change would
    // outlast the view.
    ASSERT_NE(seeThrough, content->MotorTransparentMaterial) << "the view animates a private copy";
    auto* renderer = content->MotorRenderer;
    view->SetTransparentMotor(true);
    EXPECT_TRUE(view->IsTransparentMotor());
    // One sampled moment of the fade. The tolerance belongs to the row, because values at the
    // fixed ends are exact while those in the middle of an easing curve are known only roughly.
    struct Step {
        int64_t atMs;
        bool seeThroughShown;
        float occlusion;
        float alpha;
        float smoothness;
        float tolerance;
    };
    // Fixed points of the timeline (between them the default easing curve runs).
    const Step toTransparent[] = {{0, false, 1, 1, 0.5f, 1e-4f},     {192, false, 0.0f, 1, 0.5f, 0.01f},
                                  {208, true, 0, 1, 0.5f, 0.02f},    {400, true, 0, 0.5f, 0.5f, 0.5f},
                                  {1400, true, 0, 0, 0, 1e-4f}};
    // The rows give times from this moment, so each pass advances by the distance to the previous
    // row: 0, 192, 16, 192 and 1000 ms. The frames at 192 and 208 lie on either side of the
    // material swap, which happens once the occlusion has gone.
    const int64_t start = clock.NowMs();
    for (const auto& step : toTransparent) {
        clock.Advance(start + step.atMs - clock.NowMs());
        EXPECT_EQ(renderer->GetMaterial() == seeThrough, step.seeThroughShown) << step.atMs;
        EXPECT_NEAR(opaque->GetFloat(MeasuringStandView::OCCLUSION), step.occlusion, step.tolerance) << step.atMs;
        // The see-through material's values count only while it is on the renderer.
        if (step.seeThroughShown) {
            EXPECT_NEAR(seeThrough->Alpha(), step.alpha, step.tolerance) << step.atMs;
            EXPECT_NEAR(seeThrough->GetFloat(MeasuringStandView::SMOOTHNESS), step.smoothness, step.tolerance) << step.atMs;
        }
    }
    // The same state again restarts nothing.
    view->SetTransparentMotor(true);
    clock.Advance(100);
    // A restarted fade would have set alpha back to its start value of 1.
    EXPECT_EQ(seeThrough->Alpha(), 0.0f);

    // Back to opaque, interrupted half-way by another change and then run in full.
    view->SetTransparentMotor(false);
    clock.Advance(350);
    EXPECT_GT(seeThrough->Alpha(), 0.3f);
    // Two changes without a frame in between. The second must replace the first completely and
    // begin again from alpha 0, not from the value reached half-way.
    view->SetTransparentMotor(true);
    view->SetTransparentMotor(false);
    clock.Tick();
    EXPECT_LT(seeThrough->Alpha(), 0.1f) << "the new transition starts from its fixed start values";
    clock.Advance(700);
    // The opaque material returns within about 700 ms, before its occlusion has faded back in. The
    // next wait covers that last part.
    EXPECT_EQ(renderer->GetMaterial(), opaque);
    clock.Advance(520);
    EXPECT_NEAR(seeThrough->Alpha(), 1, 1e-4);
    EXPECT_NEAR(seeThrough->GetFloat(MeasuringStandView::SMOOTHNESS), 0.5f, 1e-4);
    EXPECT_NEAR(opaque->GetFloat(MeasuringStandView::OCCLUSION), 1, 1e-4);

    // With the motor to be disabled it goes once faded out and comes back before fading in.
    view->_disableTransparentMotor = true;
    view->SetTransparentMotor(true);
    clock.Advance(1420);
    EXPECT_FALSE(content->Motor->ActiveSelf());
    view->SetTransparentMotor(false);
    // No time passes before this check, because the motor has to be active from the first frame
    // for its fade-in to be seen.
    EXPECT_TRUE(content->Motor->ActiveSelf());
}

TEST_F(StandViewFixture, FlatViewHidesTheMovablePartAndSwapsOnlyTheMeasurementCameras) {
    auto& cameras = view->CameraControl();
    // With the pro models in place the flat view has to hide them as well, not just the standard
    // renderers.
    heads->EnableProHeads();
    cameras.SetActiveCamera(Type::SoftFoot, false);
    view->SetFlatView(true);
    EXPECT_TRUE(view->IsFlatView);
    EXPECT_FALSE(content->MPart->ActiveSelf());
    EXPECT_FALSE(content->Foundation->ActiveSelf());
    EXPECT_FALSE(content->CouplingS->ActiveSelf());
    EXPECT_FALSE(heads->ProHeadM()->ActiveSelf());
    // The soft-foot view has no flat counterpart here, so its camera stays.
    EXPECT_EQ(cameras.ActiveCameraType(), Type::SoftFoot);

    cameras.SetActiveCamera(Type::Measurement, false);
    // The view is flat already, yet the call isn't ignored: it still exchanges the measurement
    // camera chosen since then for the flat one.
    view->SetFlatView(true);
    EXPECT_EQ(cameras.ActiveCameraType(), Type::FlatMeasurement);
    view->ToggleFlatView();
    EXPECT_FALSE(view->IsFlatView);
    EXPECT_EQ(cameras.ActiveCameraType(), Type::Measurement);
    EXPECT_TRUE(content->MPart->ActiveSelf());
    EXPECT_TRUE(heads->ProHeadS()->ActiveSelf());

    view->DisableView();
    EXPECT_FALSE(content->SPart->ActiveSelf());
    view->EnableView();
    EXPECT_TRUE(content->SPart->ActiveSelf());
    // The two foundations replace each other, so exactly one of them is shown.
    view->SetTransparentFoundation(true);
    EXPECT_TRUE(content->TransparentMotorFoundation->ActiveSelf());
    EXPECT_FALSE(content->MotorFoundation->ActiveSelf());
}

TEST_F(StandViewFixture, PresetCamerasByPriority) {
    auto& cameras = view->CameraControl();
    EXPECT_EQ(cameras.CameraByType().size(), 10u);
    // Priorities take effect only when the rig runs on a tick.
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), cameras.GetCamera(Type::Setup));

    cameras.SetActiveCamera(Type::RPM, false);
    EXPECT_EQ(cameras.GetCamera(Type::Setup)->Priority(), 0);
    EXPECT_EQ(cameras.GetCamera(Type::RPM)->Priority(), 1);
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), cameras.GetCamera(Type::RPM));
    EXPECT_TRUE(rig->IsBlending());

    // The same type again keeps it live; a camera raised to 5 by the rotation guard stays.
    cameras.SetActiveCamera(Type::RPM, false);
    EXPECT_EQ(cameras.GetCamera(Type::RPM)->Priority(), 1);
    cameras.SetActiveCamera(Type::Measurement, false);
    cameras.GetCamera(Type::Measurement)->SetPriority(5);
    cameras.SetActiveCamera(Type::SoftFoot, false);
    // The newly chosen camera gets priority 1 at most, so the one at 5 stays live. Switching
    // doesn't lower a priority raised from outside.
    EXPECT_EQ(cameras.GetCamera(Type::Measurement)->Priority(), 5);
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), cameras.GetCamera(Type::Measurement));
    // Lowered by hand for the same reason, otherwise this camera would win over the later choices
    // too.
    cameras.GetCamera(Type::Measurement)->SetPriority(0);

    // A cut, and a second one inside the restore window, leave the blends as they were.
    const auto blendBefore = rig->DefaultBlend();
    cameras.SetActiveCamera(Type::ExpressSetup, true);
    clock.Tick();
    EXPECT_FALSE(rig->IsBlending());
    clock.Advance(48);
    // Comes while the first cut still has its temporary blend installed. If this call saved that
    // blend as the one to restore, the rig would go on cutting for good.
    cameras.SetActiveCamera(Type::Setup, true);
    clock.Advance(200);
    EXPECT_FALSE(rig->IsCutWindowOpen());
    EXPECT_EQ(rig->DefaultBlend().Style, blendBefore.Style);
    EXPECT_EQ(rig->DefaultBlend().Time, blendBefore.Time);
    cameras.SetActiveCamera(Type::Coupling, false);
    clock.Tick();
    EXPECT_TRUE(rig->IsBlending()) << "blends came back after the cuts";

    // There are ten types, numbered 0 to 9, so 10 is the first value outside the range.
    EXPECT_THROW(cameras.GetCamera(static_cast<Type>(10)), std::out_of_range);
}

TEST_F(StandViewFixture, SideAndPresentationViewsTurnTheSetupCameraAtTheirSpeeds) {
    auto& cameras = view->CameraControl();
    auto& orbit = cameras.SetupOrbit();
    // A returned value means that a turn has started, and an empty one that nothing is left to
    // run.
    EXPECT_FALSE(cameras.RotateToPresentationView(false, false) == std::nullopt) << "yaw 0 is not the presentation yaw";
    clock.Advance(1000);
    EXPECT_EQ(orbit.Value(), orbit.MinValue);
    EXPECT_EQ(cameras.RotateToPresentationView(false, false), std::nullopt) << "already there";

    struct Case {
        float from;
        int64_t ms;
    };
    // The side view is approached at 13 ms per degree: 90 degrees take 1170 ms and 40 degrees take
    // 520 ms, whichever side the turn starts from.
    for (Case c : {Case{90, 1170}, Case{-40, 520}}) {
        // Widened so that the start at -40 lies inside the orbit's limits.
        orbit.MinValue = -90;
        orbit.SetValue(c.from);
        cameras.RotateToSideView(false);
        EXPECT_TRUE(orbit.InputAxisName.empty()) << "no turning by hand meanwhile";
        // Stops two frames short of the end, where the turn must still be running. The next 48 ms
        // lead one frame past it.
        clock.Advance(c.ms - 32);
        EXPECT_NE(orbit.Value(), 0) << c.from;
        clock.Advance(48);
        EXPECT_EQ(orbit.Value(), 0) << c.from;
        EXPECT_EQ(orbit.InputAxisName, MeasuringStandView::Cameras::MOUSE_X);
    }
    const Vec3 sidePosition = cameras.GetCamera(Type::Setup)->GetNode().WorldPosition();
    EXPECT_LT(sidePosition.x, -1.0f) << "the side view looks from the front of the stand";
    EXPECT_NEAR(sidePosition.z, content->OrbitCentre.z, 1e-4);

    // 60 degrees away: 0.9 s; turned around the end is the maximum.
    orbit.SetValue(orbit.MaxValue - 60);
    auto turn = cameras.RotateToPresentationView(false, true);
    ASSERT_TRUE(turn.has_value());
    // This turn is slower than the one to the side view: 60 degrees at 15 ms each.
    EXPECT_EQ(turn->DurationMs(), 900);
    clock.Advance(920);
    EXPECT_EQ(orbit.Value(), orbit.MaxValue);
    orbit.SetValue(0);
    // With the first argument true the orbit jumps straight to its end, so there is no turn to
    // return and no time has to pass.
    EXPECT_EQ(cameras.RotateToPresentationView(true, false), std::nullopt);
    EXPECT_EQ(orbit.Value(), orbit.MinValue);
    cameras.RotateToSideView(true);
    EXPECT_EQ(orbit.Value(), 0);
}

TEST_F(StandViewFixture, OrbitTurnsOnlyWhilePressing) {
    auto& cameras = view->CameraControl();
    auto& orbit = cameras.SetupOrbit();
    // A left-button drag of the mouse does not turn the setup camera; the right button does.
    Hold({600, 400}, 4.0f);
    // Only sets the speed limit from the pointer's state. The orbit itself moves on the next tick,
    // so both steps are needed in each simulated frame.
    cameras.RotateByControls(pointer);
    EXPECT_EQ(orbit.MaxSpeed, 0);
    clock.Tick();
    EXPECT_EQ(orbit.Value(), 0);
    pointer.RightButton = true;
    cameras.RotateByControls(pointer);
    EXPECT_EQ(orbit.MaxSpeed, MeasuringStandView::Cameras::ORBIT_SPEED);
    clock.Tick();
    // The axis times the maximum speed per second of frame time.
    EXPECT_NEAR(orbit.Value(), 4.0f * MeasuringStandView::Cameras::ORBIT_SPEED * 0.016f, 1e-3);
    const Vec3 turned = cameras.GetCamera(Type::Setup)->GetNode().WorldPosition();
    EXPECT_GT(turned.z, content->OrbitCentre.z) << "a drag to the right swings the camera towards the motor";
    // Another 0.48 s of the same drag is more than enough to reach the limit, where the value has
    // to stop.
    for (int i = 0; i < 30; ++i) clock.Tick();
    EXPECT_EQ(orbit.Value(), orbit.MaxValue) << "within the limits";
    // On a touch screen any press turns it.
    Idle();
    // Without a press the limit goes back to 0, so the touch check below starts from a resting
    // orbit.
    cameras.RotateByControls(pointer);
    EXPECT_EQ(orbit.MaxSpeed, 0);
    Hold({600, 400});
    pointer.TouchScreen = true;
    cameras.RotateByControls(pointer);
    EXPECT_EQ(orbit.MaxSpeed, MeasuringStandView::Cameras::ORBIT_SPEED);
}

// ---- taps

using screens_test::PlainScreen;

// Adds a screen manager and five plain screens to the stand. The screens are identical apart from
// their address, which is how the tests tell where a tap has led.
struct TapFixture : StandFixture {
    BasicAlignment::ScreenManager* manager = nullptr;
    PlainScreen* setup = nullptr;
    PlainScreen* dims = nullptr;
    PlainScreen* rpm = nullptr;
    PlainScreen* coupling = nullptr;
    PlainScreen* measure = nullptr;
    std::vector<DimensionsFields> selected;

    // The stand comes first because the routes are set on its view. The manager has to exist
    // before the screens that receive it, and the initial screen is entered before taps are
    // routed.
    void SetUp() override {
        StandFixture::SetUp();
        auto& s = *scenes.ActiveScene();
        manager = &s.CreateObject("Screens").AddComponent<BasicAlignment::ScreenManager>();
        for (auto** screen : {&setup, &dims, &rpm, &coupling, &measure}) {
            *screen = &s.CreateObject("screen").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
        }
        manager->SetInitialState(setup);
        manager->EnterInitialState();
        // The first callback decides whether a screen accepts taps on the stand, and here only the
        // measuring screen refuses. The second receives the tapped field. The three screens after
        // it are the destinations for fields, speed and coupling.
        view->SetTapRoutes({[this](const BasicAlignment::Screen* screen) { return screen != measure; },
                            [this](DimensionsFields field) { selected.push_back(field); }, dims, rpm, coupling});
        clock.Advance(100);
    }
    // Starts the switch without awaiting it and then lets 1.3 s pass, which outlasts the lock that
    // follows a switch.
    void SwitchTo(BasicAlignment::Screen* screen) {
        platform::Forget(manager->SwitchState(screen), "switch");
        clock.Advance(1300);
    }
    // Projects the field's root through the current camera, so the result holds only until the
    // camera moves. A name that no field carries gives the default point.
    Vec2 FieldOnScreen(DimensionsFields name) {
        for (auto& field : content->Fields) {
            if (field->FieldName() == name) return ScreenOf(field->Root()->WorldPosition());
        }
        return {};
    }
    // The press and the release each get a frame of their own, because the pointer is read once
    // per tick. Idle then clears it, so later frames see no leftover input.
    void Tap(Vec2 at) {
        Press(at);
        clock.Tick();
        Release();
        clock.Tick();
        Idle();
    }
};

TEST_F(TapFixture, ATapOnAFieldSelectsItAndOpensTheDimensionsScreen) {
    clock.Advance(2500);  // the setup camera has arrived
    // Starts from a screen other than the destination, so arriving there proves that the tap
    // caused it.
    SwitchTo(coupling);
    Tap(FieldOnScreen(DimensionsFields::BetweenFeetM));
    EXPECT_EQ(selected, std::vector<DimensionsFields>{DimensionsFields::BetweenFeetM});
    EXPECT_EQ(manager->CurrentState(), dims);

    // On the dimensions screen a tap only changes the field (a switch to the current screen is
    // ignored), also during the lock that follows the switch.
    clock.Advance(1300);
    Tap(FieldOnScreen(DimensionsFields::CouplingToFirstFootS));
    EXPECT_EQ(selected.back(), DimensionsFields::CouplingToFirstFootS);
    EXPECT_EQ(manager->CurrentState(), dims);
    EXPECT_FALSE(manager->IsTransition());

    // The speed and coupling labels open their screens.
    Tap(ScreenOf(content->RpmField->WorldPosition()));
    // The current screen changes as soon as the tap is handled. The transition still runs after
    // that, hence the wait before the next tap.
    EXPECT_EQ(manager->CurrentState(), rpm);
    clock.Advance(1300);
    Tap(ScreenOf(content->CouplingField->WorldPosition()));
    EXPECT_EQ(manager->CurrentState(), coupling);
}

TEST_F(TapFixture, TapsCountOnlyOnEditingScreensOutsideTransitionsWhenThePressBegins) {
    clock.Advance(2500);
    const Vec2 rpmLabel = ScreenOf(content->RpmField->WorldPosition());
    // Each case spoils one condition for a tap that would otherwise open the speed screen.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool pressedThisFrame;
        bool overUi;
    };
    const Case cases[] = {
        {"screen without stand taps", [this] { SwitchTo(measure); }, true, false},
        {"during a transition", [this] { platform::Forget(manager->SwitchState(setup), "switch"); }, true, false},
        {"a held press", [this] { SwitchTo(setup); }, false, false},
        {"over a panel", [this] { SwitchTo(setup); }, true, true},
    };
    for (const auto& c : cases) {
        c.arrange();
        // Read after the arrangement, since that may itself change the screen.
        auto* before = manager->CurrentState();
        Press(rpmLabel);
        // Overrides what Press has set. A button already held when the frame begins must not count
        // as a new tap.
        pointer.PressedThisFrame = c.pressedThisFrame;
        pointer.OverUi = c.overUi;
        clock.Tick();
        Idle();
        EXPECT_EQ(manager->CurrentState(), before) << c.what;
        // Lets a transition started by the case finish before the next one is arranged.
        clock.Advance(1300);
    }
    // And a tap on nothing does nothing.
    Tap({5, 5});
    EXPECT_EQ(manager->CurrentState(), setup);
    // The same point as in the cases above now opens its screen, which shows that they were held
    // back by their conditions and not by a missed label.
    Tap(rpmLabel);
    EXPECT_EQ(manager->CurrentState(), rpm);
}

// ---- the simulated units turned by a drag on a head

TEST_F(StandViewFixture, DraggingAHeadTurnsBothSimulatedUnits) {
    clock.Advance(2500);
    // The heads scene asks for the pointer through this function, so it sees the state the test
    // has set for the frame. The mask has a single bit, the heads' layer, so other objects can't
    // be picked.
    Stand::MockHeadsScene headsScene(scene, [this] { return pointer; }, 1u << content->HeadsLayer);
    DeviceUnits::MockDevices mock({}, {}, 7u);
    // Connected before the units are enabled, so the heads can be grabbed from then on.
    mock.SetHeadsScene(&headsScene);
    mock.Enable();
    ASSERT_NE(content->HeadS->Child(0)->GetCollider(), nullptr);

    const Vec3 headS = content->HeadS->Child(0)->WorldPosition();
    const Vec2 pivot = ScreenOf(content->HeadS->WorldPosition());
    // The press has to land on the head itself. The angle is then measured around the pivot, which
    // is a different point on the screen.
    Press(ScreenOf(headS));
    clock.Tick();
    // Dragged to the right of the pivot: a quarter turn clockwise on the screen.
    Hold({pivot.x + 120, pivot.y});
    clock.Tick();
    // The angle counts clockwise from straight up: right of the pivot is 90 and below it is 180.
    // The degree of slack allows for rounding in the projection.
    EXPECT_NEAR(mock.Rotations(), 90, 1.0f);
    EXPECT_EQ(mock.Aos().rotation, mock.Aom().rotation);
    // Straight below the pivot: half a turn.
    Hold({pivot.x, pivot.y + 120});
    clock.Tick();
    EXPECT_NEAR(mock.Rotations(), 180, 1.0f);
    Release();
    clock.Tick();
    // Let go: a later press beside the heads turns nothing.
    Press({5, 5});
    clock.Tick();
    Hold({pivot.x + 120, pivot.y});
    clock.Tick();
    // The pointer is back at the place that gave 90 before. The angle stays at 180 because this
    // press didn't begin on a head.
    EXPECT_NEAR(mock.Rotations(), 180, 1.0f);
    Idle();

    mock.Disable();
    // The heads can be grabbed only while the simulated units are enabled.
    EXPECT_FALSE(content->HeadS->Child(0)->GetCollider()->Enabled());
}

}  // namespace
