/*
 * Drives an orbit camera and an orbit body through scripted touches, mouse moves and axis
 * readings, and checks the poses and values that come out. The fixture's tests share one scene and
 * one clock: each simulated frame updates the orbit camera and then copies its pose to the main
 * camera, which stands in for the rig. Time moves only by these fixed steps, so expected angles
 * and distances can be worked out by hand. The orbit body tests build their own scene and need no
 * clock, since a step length is passed to each update.
 */
#include <gtest/gtest.h>

#include "platform/scene3d/orbit_body.h"
#include "platform/scene3d/orbit_camera.h"

using namespace platform::scene3d;

namespace {

struct OrbitFixture : ::testing::Test {
    Scene scene;
    Node* target = nullptr;
    MeshRenderer* renderer = nullptr;
    VirtualCamera* cam = nullptr;
    Camera* main = nullptr;
    double now = 0;
    static constexpr float DT = 0.02f;

    void SetUp() override {
        Material& m = scene.CreateMaterial("m");
        target = &scene.CreateNode("target");
        renderer = &target->AddMeshRenderer(Mesh::Box({1, 1, 1}), &m);
        Node& c = scene.CreateNode("orbit");
        cam = &c.AddVirtualCamera(0);
        cam->SetLens({60, 0.01f, 100});
        Node& mc = scene.CreateNode("main");
        main = &mc.AddCamera();
        main->SetLens({60, 0.01f, 100});
        scene.SetMainCamera(main);
        scene.SetViewportSize({800, 600});
    }
    // Settings with round numbers for tests that don't look at the limits or the automatic
    // distance: pitch 30, yaw 0, distance 2.
    OrbitCamera::Settings Free() {
        OrbitCamera::Settings s;
        s.OverrideDefaultView = true;
        s.DefaultEuler = {30, 0, 0};
        // A full circle counts as no limit at all, not as a range to clamp to: a drag can take the
        // yaw to -30.
        s.HorizontalLimits = {0, 360};
        s.AutoDistance = false;
        s.Distance = 2;
        return s;
    }
    // Update runs before the pose is copied, so while it runs the main camera still shows the
    // previous frame. Step length and absolute time advance together here.
    void Frame(OrbitCamera& o, const TouchInput& in = {}) {
        now += DT;
        o.Update(DT, now, in);
        // The main camera shows the orbit camera (as the rig would).
        main->GetNode().SetWorldPosition(cam->GetNode().WorldPosition());
        main->GetNode().SetWorldRotation(cam->GetNode().WorldRotation());
    }
    // The leading true says that a touch screen is present, which is separate from whether a
    // finger is on it.
    static TouchInput Touches(std::vector<Touch> t) { return {true, std::move(t)}; }
};

}  // namespace

TEST_F(OrbitFixture, DistanceFitsTheBoundsAndTheLimits) {
    OrbitCamera::Settings s;
    s.MaxDistance = 10;
    OrbitCamera o(scene, cam, target, renderer, s);
    // Half-diagonal sqrt(0.75) over sin(30 degrees), plus the offset.
    EXPECT_NEAR(o.RestDistance(), 0.5f + std::sqrt(0.75f) / 0.5f, 1e-4f);
    // A new camera starts at its rest distance, with no easing in.
    EXPECT_NEAR(o.CurrentDistance(), o.RestDistance(), 1e-6f);

    // A bigger target refits smoothly, up to the maximum.
    target->SetLocalScale({20, 20, 20});
    // At scale 20 the half-diagonal is about 17.32, so the fit asks for 0.5 + 17.32 / 0.5, about
    // 35.1, and the maximum of 10 cuts it.
    o.RecalculateDistance();
    EXPECT_TRUE(o.IsDistanceChanging());
    // The bound of 300 frames, 6 seconds, keeps a change that never settles from hanging the test.
    for (int i = 0; i < 300 && o.IsDistanceChanging(); ++i) Frame(o);
    EXPECT_FALSE(o.IsDistanceChanging());
    EXPECT_FLOAT_EQ(o.CurrentDistance(), 10.0f);

    // The camera sits at the distance, above the target (pitch 20..90 looks down), facing the pivot.
    const Vec3 toCam = cam->GetNode().WorldPosition() - o.Pivot();
    EXPECT_NEAR(toCam.Length(), 10.0f, 1e-3f);
    EXPECT_GT(toCam.y, 0);
    EXPECT_NEAR(Vec3::Dot(cam->GetNode().Forward(), -toCam.Normalized()), 1.0f, 1e-4f);
}

TEST_F(OrbitFixture, DragTurnsWithinLimitsAndCoasts) {
    OrbitCamera::Settings s;
    s.OverrideDefaultView = true;
    s.DefaultEuler = {30, 180, 0};
    OrbitCamera o(scene, cam, target, renderer, s);
    Frame(o, Touches({{1, TouchPhase::Began, {100, 100}, {}}}));
    EXPECT_FLOAT_EQ(o.CurrentYaw(), 180);
    // A pixel turns by 0.1 degrees: 50 px take the yaw from 180 to 185, and 20 px take the pitch
    // from 30 to 32.
    Frame(o, Touches({{1, TouchPhase::Moved, {150, 120}, {50, 20}}}));
    EXPECT_FLOAT_EQ(o.CurrentYaw(), 185);
    EXPECT_FLOAT_EQ(o.CurrentPitch(), 32);
    // The velocity is in degrees per second: 5 degrees in one 0.02 s frame is 250.
    EXPECT_NEAR(o.RotationVelocity().x, 5 / DT, 1e-3f);
    // Released: the turn coasts on and slows down.
    Frame(o);
    const float afterOne = o.CurrentYaw();
    EXPECT_GT(afterOne, 185);
    for (int i = 0; i < 100; ++i) Frame(o);
    EXPECT_LT(std::fabs(o.RotationVelocity().x), 0.01f);
    // A long drag stops at the limits.
    Frame(o, Touches({{1, TouchPhase::Moved, {0, 0}, {5000, -5000}}}));
    // The drag asks for 500 degrees on both axes, far past either limit.
    EXPECT_FLOAT_EQ(o.CurrentYaw(), 250);
    EXPECT_FLOAT_EQ(o.CurrentPitch(), 20);
}

TEST_F(OrbitFixture, PinchZoomsFromTheNextFrameTowardsThePinchCentre) {
    OrbitCamera o(scene, cam, target, renderer, Free());
    // One plain frame first, so that the main camera already shows the orbit view when the fingers
    // come down.
    Frame(o);
    const float d0 = o.CurrentDistance();
    // Both fingers down in this frame: no zoom.
    Frame(o, Touches({{1, TouchPhase::Began, {700, 300}, {}}, {2, TouchPhase::Began, {760, 300}, {}}}));
    EXPECT_FLOAT_EQ(o.CurrentDistance(), d0);
    // Spreading by 20 px zooms in by 0.4 towards the point right of centre.
    Frame(o, Touches({{1, TouchPhase::Moved, {690, 300}, {-10, 0}}, {2, TouchPhase::Moved, {770, 300}, {10, 0}}}));
    // The fingers go from 60 px to 80 px apart, at 0.02 per pixel: 2 becomes 1.6.
    EXPECT_NEAR(o.CurrentDistance(), d0 - 0.4f, 1e-4f);
    EXPECT_GT(o.PivotOffset().x, 0.01f) << "the pivot moves towards the touched point";
    // The pivot drifts back after the pause.
    for (int i = 0; i < 600; ++i) Frame(o);
    // The offset has to end at exactly zero, while the distance need only come close to its rest
    // value.
    EXPECT_EQ(o.PivotOffset(), (Vec3{0, 0, 0}));
    EXPECT_NEAR(o.CurrentDistance(), 2.0f, 1e-3f);
}

TEST_F(OrbitFixture, FreeYawReturnsTheShortWayAndNothingMovesWithoutTarget) {
    auto s = Free();
    s.DefaultEuler = {30, 10, 0};
    OrbitCamera o(scene, cam, target, renderer, s);
    Frame(o, Touches({{1, TouchPhase::Moved, {0, 0}, {-200, 0}}}));  // yaw 10 - 20 = -10 (350)
    EXPECT_FLOAT_EQ(o.CurrentYaw(), -10);
    Frame(o, Touches({{1, TouchPhase::Moved, {0, 0}, {-200, 0}}}));
    EXPECT_FLOAT_EQ(o.CurrentYaw(), -30);  // free: no limit
    float last = o.CurrentYaw();
    bool monotonic = true;
    for (int i = 0; i < 600; ++i) {
        Frame(o);
        // The leftward drag coasts on at first and still lowers the yaw, so the direction is
        // checked only once the return is under way.
        if (now > 3.2 && o.CurrentYaw() < last - 1e-4f) monotonic = false;
        last = o.CurrentYaw();
    }
    EXPECT_TRUE(monotonic) << "returns by increasing the yaw, not the long way round";
    // Compared as an angle difference, because a free yaw may settle whole turns away from 10.
    EXPECT_NEAR(DeltaAngle(o.CurrentYaw(), 10), 0, 0.01f);

    OrbitCamera none(scene, cam, nullptr, nullptr, Free());
    // Read after construction, so the check covers the update alone. With a target, the 50 px drag
    // would have turned the yaw by 5.
    const Vec3 before = cam->GetNode().WorldPosition();
    none.Update(DT, 100, Touches({{1, TouchPhase::Moved, {0, 0}, {50, 0}}}));
    EXPECT_EQ(cam->GetNode().WorldPosition(), before);
    EXPECT_FLOAT_EQ(none.CurrentYaw(), 0);
}

TEST_F(OrbitFixture, SetActiveRaisesThePriority) {
    OrbitCamera o(scene, cam, target, renderer, Free());
    o.SetActive(true);
    EXPECT_EQ(cam->Priority(), 1);
    o.SetActive(false);
    EXPECT_EQ(cam->Priority(), 0);
}

TEST(OrbitBodyTest, AxisTurnsWithinRangeOnlyWithSpeedAndAnAxisName) {
    Scene scene;
    Node& target = scene.CreateNode("stand");
    target.SetLocalPosition({1, 0, 0});
    VirtualCamera& cam = scene.CreateNode("setup").AddVirtualCamera(0);
    OrbitBody orbit(cam, &target, {0, 1, 2});
    auto near = [](Vec3 a, Vec3 b) { return (a - b).Length() < 1e-4f; };
    EXPECT_TRUE(near(cam.GetNode().WorldPosition(), {1, 1, 2}));
    EXPECT_NEAR(Vec3::Dot(cam.GetNode().Forward(), (Vec3{0, -1, -2}).Normalized()), 1.0f, 1e-5f) << "looks at the target";

    orbit.MinValue = -60;
    orbit.MaxValue = 60;
    auto axis = [](const std::string& name) { return name == "Mouse X" ? 2.0f : 0.0f; };
    orbit.Update(0.1f, axis);
    EXPECT_FLOAT_EQ(orbit.Value(), 0) << "no speed: still";
    orbit.MaxSpeed = 100;
    // Axis reading 2 x speed 100 x 0.1 s gives 20 degrees.
    orbit.Update(0.1f, axis);
    EXPECT_FLOAT_EQ(orbit.Value(), 20);
    // Yaw 20 about up turns the offset (0, 1, 2) towards +x.
    EXPECT_TRUE(near(cam.GetNode().WorldPosition(), Vec3{1, 1, 0} + Vec3{2 * std::sin(20 * DEG2RAD), 0, 2 * std::cos(20 * DEG2RAD)}));
    // Ten more steps ask for another 200 degrees; without wrapping the value stops at the maximum.
    for (int i = 0; i < 10; ++i) orbit.Update(0.1f, axis);
    EXPECT_FLOAT_EQ(orbit.Value(), 60);
    orbit.InputAxisName.clear();
    orbit.SetValue(10);
    orbit.Update(0.1f, axis);
    EXPECT_FLOAT_EQ(orbit.Value(), 10) << "no axis: only direct changes";
    orbit.InputAxisName = "Mouse X";
    orbit.Wrap = true;
    orbit.SetValue(55);
    // 55 + 20 = 75 passes the maximum by 15, so it re-enters 15 above the minimum: -60 + 15 = -45.
    orbit.Update(0.1f, axis);
    EXPECT_FLOAT_EQ(orbit.Value(), -45);
}

TEST(OrbitBodyTest, ASlideMovesTheCameraInItsOwnAxesAndStaysWithItAsItTurns) {
    Scene scene;
    Node& target = scene.CreateNode("stand");
    VirtualCamera& cam = scene.CreateNode("setup").AddVirtualCamera(0);
    OrbitBody orbit(cam, &target, {0, 0, 2});
    auto near = [](Vec3 a, Vec3 b) { return (a - b).Length() < 1e-4f; };
    const Quat turn = cam.GetNode().WorldRotation();
    // Both the slide and the value move the camera at once, with no update in between.
    orbit.SetSlide({0.5f, 0.25f, 1});
    // Looking down -z from +z: its right is +x, its up +y, back is +z.
    EXPECT_TRUE(near(cam.GetNode().WorldPosition(), {0.5f, 0.25f, 3}));
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::abs(Quat::Dot(cam.GetNode().WorldRotation(), turn)), 1.0f, 1e-5f) << "the same turn";
    orbit.SetValue(90);
    // Turned a quarter about up the camera sits at +x looking at -x: its right is -z.
    EXPECT_TRUE(near(cam.GetNode().WorldPosition(), {3, 0.25f, -0.5f}));
    // Clearing the slide gives back the plain orbit position at 90 degrees, so slides replace each
    // other and do not add up.
    orbit.SetSlide({});
    EXPECT_TRUE(near(cam.GetNode().WorldPosition(), {2, 0, 0}));
}

TEST_F(OrbitFixture, MouseDragTurnsTenTimesFasterAndTheWheelZooms) {
    auto s = Free();
    // Without inertia a turn ends with its frame, so the yaw can be compared exactly from one
    // frame to the next.
    s.EnableInertia = false;
    OrbitCamera o(scene, cam, target, renderer, s);
    const TouchInput noTouchScreen;
    auto frame = [&](OrbitCamera::MouseInput m) {
        now += DT;
        o.Update(DT, now, noTouchScreen, m);
    };
    frame({});
    frame({true, {5, 0}, 0, {400, 300}});
    EXPECT_FLOAT_EQ(o.CurrentYaw(), 5.0f) << "5 px x 0.1 x 10";
    frame({false, {5, 0}, 0, {400, 300}});
    EXPECT_FLOAT_EQ(o.CurrentYaw(), 5.0f) << "no button, no turn";
    frame({false, {}, 120, {400, 300}});
    EXPECT_NEAR(o.CurrentDistance(), 1.0f, 1e-5f) << "one notch in, down to the minimum";
    // A touch screen's touches take precedence over the mouse.
    o.Update(DT, now + DT, TouchInput{true, {}}, OrbitCamera::MouseInput{true, {50, 0}, 0, {}});
    EXPECT_FLOAT_EQ(o.CurrentYaw(), 5.0f);
}

TEST_F(OrbitFixture, AFramingFitSetsTheDistanceAndKeepsThePivotAtItsPlaceInTheViewWhileTurning) {
    OrbitCamera::Settings s = Free();
    s.AutoDistance = true;
    s.MaxDistance = 10;
    OrbitCamera o(scene, cam, target, renderer, s);
    int fits = 0;
    o.SetFramingFit([&fits] {
        ++fits;
        return OrbitCamera::Framing{3.0f, {0.5f, -0.25f}};
    });
    o.RecalculateDistance();
    // Setting the fit and recalculating run it once in total.
    EXPECT_EQ(fits, 1);
    EXPECT_FLOAT_EQ(o.RestDistance(), 3.0f);
    for (int i = 0; i < 300 && o.IsDistanceChanging(); ++i) Frame(o);
    ASSERT_FALSE(o.IsDistanceChanging());
    // Half-way to the right edge and a quarter of the way down to the bottom of an 800 x 600 view.
    auto pivotOnScreen = [&] { return main->WorldToScreenPoint(o.Pivot(), scene.ViewportSize()); };
    for (const float yaw : {0.0f, 60.0f, 200.0f}) {
        Frame(o, Touches({{1, TouchPhase::Began, {100, 100}, {}}}));
        // Ten pixels make one degree, so 600 px turn by 60, and each pass adds 4 degrees of pitch.
        // The turns build up, as nothing resets the view between passes.
        Frame(o, Touches({{1, TouchPhase::Moved, {100, 100}, {yaw * 10, 40}}}));
        const Vec3 p = pivotOnScreen();
        // 400 + 0.5 x 400 = 600 across. The offset's y points up but screen y runs down, so -0.25
        // gives 300 + 0.25 x 300 = 375.
        EXPECT_NEAR(p.x, 600, 0.05f) << "after a turn by " << yaw;
        EXPECT_NEAR(p.y, 375, 0.05f) << "after a turn by " << yaw;
        // The camera still stands at the distance from the pivot along its line of sight.
        EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    }
    // The distance limits still hold.
    o.SetFramingFit([] { return OrbitCamera::Framing{50.0f, {}}; });
    o.RecalculateDistance();
    EXPECT_FLOAT_EQ(o.RestDistance(), 10.0f);
    // The new view offset applies as soon as the distance is recalculated, before any frame runs.
    EXPECT_EQ(o.ViewOffset(), (Vec2{0, 0}));
}
