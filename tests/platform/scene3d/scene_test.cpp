/*
 * Checks the scene graph from the maths upwards: rotations, node transforms and lifetime, change
 * tracking, materials, bounds and raycasts. Tests that need a Scene build their own, create nodes
 * and components through it and compare with values worked out by hand. Change tracking follows a
 * cycle in which edits collect in the scene until TakeChanges hands them over and empties the
 * list. The raycast tests end by going from world to screen and back, which ties the camera's
 * projection to the colliders.
 */
#include <gtest/gtest.h>

#include "platform/scene3d/scene.h"

using namespace platform::scene3d;

namespace {
// Compares each component on its own, so a failure shows which axis is off. The reported line is
// the one in here, not the caller's.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Scene3dMath, EulerRoundTripAndConvention) {
    // Yaw 90 turns the forward axis (-z) to -x; pitch 90 turns it up.
    ExpectNear(Quat::FromEuler(0, 90, 0) * Vec3::Forward(), {-1, 0, 0});
    ExpectNear(Quat::FromEuler(90, 0, 0) * Vec3::Forward(), {0, 1, 0});
    const Vec3 angles[] = {{10, 20, 30}, {350, 200, 5}, {45, 0, 270}, {0, 359, 0}};
    for (Vec3 e : angles) {
        const Vec3 back = Quat::FromEuler(e).ToEuler();
        // Compares the rotations and not the angles, since different Euler triples can describe
        // the same rotation: 350 and -10 degrees of pitch, for example.
        EXPECT_LT(Quat::Angle(Quat::FromEuler(back), Quat::FromEuler(e)), 0.01f) << e.x << " " << e.y << " " << e.z;
    }
    ExpectNear(Quat::FromToRotation({0, 1, 0}, {1, 0, 0}) * Vec3{0, 1, 0}, {1, 0, 0});
    // Opposite vectors have a zero cross product and so give no rotation axis; this case needs an
    // axis chosen separately.
    ExpectNear(Quat::FromToRotation({0, 1, 0}, {0, -1, 0}) * Vec3{0, 1, 0}, {0, -1, 0});
    ExpectNear(Quat::LookRotation({1, 0, 0}) * Vec3::Forward(), {1, 0, 0});
    // The result is the signed short way from the first angle to the second: 350 to 10 is +20, not
    // -340.
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
}

TEST(Scene3dNode, WorldTransformFollowsParentsAndReparentingKeepsWorldPose) {
    Scene scene;
    Node& root = scene.CreateNode("root");
    Node& child = root.CreateChild("child");
    root.SetLocalPosition({1, 0, 0});
    root.SetLocalEulerAngles({0, 90, 0});
    root.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({0, 0, -1});
    // (0,0,-1) scaled by 2, turned by yaw 90 to (-2,0,0), moved by (1,0,0).
    ExpectNear(child.WorldPosition(), {-1, 0, 0});
    ExpectNear(child.Forward(), {-1, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    ExpectNear(child.InverseTransformPoint(child.WorldPosition()), {0, 0, 0});

    // A change of the parent reaches the child's cached matrix.
    root.SetLocalPosition({5, 0, 0});
    ExpectNear(child.WorldPosition(), {3, 0, 0});

    Node& other = scene.CreateNode("other");
    other.SetLocalPosition({0, 10, 0});
    // With true the world pose is kept and the local one recomputed: under a parent at (0, 10, 0),
    // world (3, 0, 0) becomes local (3, -10, 0).
    child.SetParent(&other, true);
    ExpectNear(child.WorldPosition(), {3, 0, 0});
    ExpectNear(child.Forward(), {-1, 0, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    // With false the local values stay as they are, so the child moves in the world along with its
    // new parent.
    child.SetParent(&root, false);
    ExpectNear(child.LocalPosition(), {3, -10, 0});

    // The parent sits at (5, 0, 0) with yaw 90 and scale 2, so the setter has to undo all three:
    // the local position becomes (0, 0, -2.5).
    child.SetWorldPosition({0, 0, 0});
    ExpectNear(child.WorldPosition(), {0, 0, 0});
    child.SetWorldRotation(Quat::FromEuler(0, 0, 0));
    ExpectNear(child.Forward(), {0, 0, -1});
    EXPECT_EQ(scene.Find("child"), &child);
    // No cycles: a node cannot go under its own child.
    root.SetParent(&child);
    // The refused call leaves the root where it was, without a parent.
    EXPECT_EQ(root.Parent(), nullptr);
}

TEST(Scene3dNode, ActivationAndDestroy) {
    Scene scene;
    Node& a = scene.CreateNode("a");
    Node& b = a.CreateChild("b");
    // The false makes the node inactive from the start, so it stays off even though both its
    // ancestors are active.
    Node& c = b.CreateChild("c", false);
    EXPECT_TRUE(b.ActiveInHierarchy());
    EXPECT_FALSE(c.ActiveInHierarchy());
    a.SetActive(false);
    EXPECT_FALSE(b.ActiveInHierarchy());
    EXPECT_TRUE(b.ActiveSelf());
    a.SetActive(true);
    // Reactivating an ancestor does not switch on a node whose own flag is off; c needs its own
    // call.
    c.SetActive(true);
    EXPECT_TRUE(c.ActiveInHierarchy());
    EXPECT_EQ(scene.NodeCount(), 3u);
    // Destroying a node takes its subtree along, so c goes too and only a is left. The references
    // b and c must not be used from here on.
    b.Destroy();
    EXPECT_EQ(scene.NodeCount(), 1u);
    EXPECT_EQ(scene.Find("c"), nullptr);
    EXPECT_EQ(a.ChildCount(), 0u);
}

TEST(Scene3dNode, ChangesCarryOnlyWhatChangedAndDestroyedIds) {
    Scene scene;
    int signals = 0;
    scene.ChangesPending().Subscribe([&] { ++signals; });
    Node& a = scene.CreateNode("a");
    Material& m = scene.CreateMaterial("m");
    a.AddMeshRenderer(Mesh::Box(), &m);
    Scene::Changes ch;
    scene.TakeChanges(ch);
    // Creating the node, the material and the renderer raises one signal in all. The next one
    // comes only after TakeChanges has emptied the list and something changes again.
    EXPECT_EQ(signals, 1);
    ASSERT_EQ(ch.Nodes.size(), 1u);
    EXPECT_TRUE(ch.Nodes[0].Mask & DIRTY_CREATED);
    EXPECT_EQ(ch.Materials.size(), 1u);
    EXPECT_FALSE(scene.HasChanges());

    // Setting the same values changes nothing; that is what keeps an idle view from redrawing.
    a.SetLocalPosition({0, 0, 0});
    a.SetActive(true);
    m.SetBaseColor(m.BaseColor());
    EXPECT_FALSE(scene.HasChanges());

    a.SetLocalPosition({1, 0, 0});
    a.SetLocalScale({2, 1, 1});
    m.SetFloat("_Smoothness", 0.5f);
    m.SetFloat("_Smoothness", 0.25f);
    scene.TakeChanges(ch);
    EXPECT_EQ(signals, 2);
    ASSERT_EQ(ch.Nodes.size(), 1u);
    // Position and scale share one transform bit, and equality shows that the created bit was
    // cleared by the earlier TakeChanges.
    EXPECT_EQ(ch.Nodes[0].Mask, DIRTY_TRANSFORM);
    ASSERT_EQ(ch.Materials.size(), 1u);
    EXPECT_FLOAT_EQ(m.GetFloat("_Smoothness"), 0.25f);

    Node& b = a.CreateChild("b");
    // The ids are copied first because the nodes cannot be asked for them after Destroy.
    const uint64_t aId = a.Id(), bId = b.Id();
    a.Destroy();
    scene.TakeChanges(ch);
    EXPECT_TRUE(ch.Nodes.empty()) << "a destroyed node is never handed out";
    // Children come before their parent. The id of b is listed although b was created and
    // destroyed between two calls, so a receiver has to accept ids it was never given.
    EXPECT_EQ(ch.Destroyed, (std::vector<uint64_t>{bId, aId}));
}

TEST(Scene3dNode, MaterialCopyIsIndependent) {
    Scene scene;
    Material& shared = scene.CreateMaterial("see-through", Color(0.2f, 0.3f, 0.4f, 1));
    shared.SetFloat("_Smoothness", 0.5f);
    Material& copy = scene.CopyMaterial(shared);
    copy.SetAlpha(0.0f);
    copy.SetFloat("_Smoothness", 0.0f);
    EXPECT_FLOAT_EQ(shared.Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(shared.GetFloat("_Smoothness"), 0.5f);
    // SetAlpha leaves the colour channels alone, so the copied green is still there.
    EXPECT_FLOAT_EQ(copy.BaseColor().g, 0.3f);
    // Reading a property that was never set gives 0 and not an error.
    EXPECT_FLOAT_EQ(copy.GetFloat("unknown"), 0.0f);
}

TEST(Scene3dBounds, RendererBoundsFollowTransform) {
    Scene scene;
    Node& n = scene.CreateNode("n");
    Material& m = scene.CreateMaterial("m");
    auto& r = n.AddMeshRenderer(Mesh::Box({2, 1, 4}), &m);
    n.SetLocalPosition({1, 2, 3});
    n.SetLocalEulerAngles({0, 90, 0});
    Bounds b = r.WorldBounds();
    ExpectNear(b.Center, {1, 2, 3});
    // Extents are half sizes: the box has (1, 0.5, 2), and yaw 90 swaps x and z.
    ExpectNear(b.Extents, {2, 0.5f, 1});

    auto cyl = Mesh::Cylinder(0.5f, 2.0f, 16);
    ExpectNear(cyl->LocalBounds().Extents, {0.5f, 1, 0.5f}, 1e-3f);

    Node& s = scene.CreateNode("s");
    auto& sp = s.AddSpriteRenderer();
    sp.SetDrawMode(SpriteDrawMode::Sliced);
    sp.SetSize({0.4f, 0.1f});
    s.SetLocalEulerAngles({90, 0, 0});  // lying flat
    // Pitch 90 lays the sprite's height along z: half of 0.4 stays on x, half of 0.1 moves to z,
    // and y is 0 because a sprite has no thickness.
    ExpectNear(sp.WorldBounds().Extents, {0.2f, 0, 0.05f});
    sp.SetDrawMode(SpriteDrawMode::Simple);
    sp.SetSprite({"arrow.png", 200, 50, 0, 0, 0, 0, 100});
    // In Simple mode the size comes from the image and not from SetSize: 200 x 50 px at 100 px per
    // unit is 2 x 0.5.
    EXPECT_EQ(sp.Size(), (Vec2{2.0f, 0.5f}));
    // The indices point past the vertices given, and the constructor rejects such a mesh.
    EXPECT_THROW(Mesh("bad", {{}}, {0, 1, 2}), std::invalid_argument);
}

TEST(Scene3dRaycast, NearestHitOnTheMaskedLayersOfActiveColliders) {
    Scene scene;
    // Asking for a layer by name returns the same number each time. It must not be 0, the default
    // layer, or the mask case below could not tell the two boxes apart.
    const int fields = scene.NameToLayer("Dimensions");
    EXPECT_EQ(scene.NameToLayer("Dimensions"), fields);
    EXPECT_NE(fields, 0);

    Node& near = scene.CreateNode("near");
    near.AddBoxCollider({1, 1, 1});
    near.SetLocalPosition({0, 0, -5});
    Node& far = scene.CreateNode("far");
    far.AddBoxCollider({1, 1, 1});
    far.SetLocalPosition({0, 0, -10});
    far.SetLayer(fields);
    Node& ball = scene.CreateNode("ball");
    ball.AddSphereCollider(0.5f);
    ball.SetLocalPosition({3, 0, -5});
    ball.SetLocalScale({2, 2, 2});
    // Rotated and stretched: a long thin bar turned by 90 degrees lies across x.
    Node& bar = scene.CreateNode("bar");
    bar.AddBoxCollider({0.1f, 0.1f, 1});
    bar.SetLocalScale({1, 1, 10});
    bar.SetLocalEulerAngles({0, 90, 0});
    bar.SetLocalPosition({0, 2, -20});

    // Expected distances run to the surface, not the centre: the near box is centred 5 away with
    // half depth 0.5, giving 4.5. The ball's radius doubles to 1, giving 4.
    const Ray forward{{0, 0, 0}, {0, 0, -1}};
    struct Case {
        const char* what;
        Ray ray;
        float max;
        uint32_t mask;
        const char* expect;  // null: no hit
        float distance;
    } cases[] = {
        {"nearest first", forward, 50, ALL_LAYERS, "near", 4.5f},
        {"mask skips default layer", forward, 50, 1u << fields, "far", 9.5f},
        {"too short", forward, 4.0f, ALL_LAYERS, nullptr, 0},
        {"scaled sphere", {{3, 0, 0}, {0, 0, -1}}, 50, ALL_LAYERS, "ball", 4.0f},
        {"rotated stretched box, off centre", {{4, 2, 0}, {0, 0, -1}}, 50, ALL_LAYERS, "bar", 19.95f},
        {"beside the rotated box", {{6, 2, 0}, {0, 0, -1}}, 50, ALL_LAYERS, nullptr, 0},
    };
    for (const auto& c : cases) {
        auto hit = scene.Raycast(c.ray, c.max, c.mask);
        if (!c.expect) {
            EXPECT_FALSE(hit.has_value()) << c.what;
            continue;
        }
        // ASSERT leaves the whole test here, so the lines below never dereference an empty result.
        ASSERT_TRUE(hit.has_value()) << c.what;
        EXPECT_EQ(hit->HitNode->Name(), c.expect) << c.what;
        EXPECT_NEAR(hit->Distance, c.distance, 1e-3f) << c.what;
    }

    near.SetActive(false);
    // With no mask given, the ray also meets colliders outside the default layer, such as the far
    // box.
    EXPECT_EQ(scene.Raycast(forward, 50)->HitNode, &far);
    // Switching off the collider is enough; the node itself stays active.
    far.GetCollider()->SetEnabled(false);
    EXPECT_FALSE(scene.Raycast(forward, 50).has_value());
    // This diagonal passes the ball's centre at 2 / sqrt(2), about 1.41, which is more than its
    // radius of 1, and runs below the bar at height 2.
    EXPECT_EQ(scene.RaycastAll({{0, 0, 0}, {1, 0, -1}}, 50).size(), 0u);
}

TEST(Scene3dRaycast, ScreenPointsThroughTheMainCameraMeetWhatTheyShow) {
    Scene scene;
    scene.SetViewportSize({800, 400});
    Node& camNode = scene.CreateNode("camera");
    Camera& cam = camNode.AddCamera();
    cam.SetLens({60, 0.1f, 100});
    camNode.SetLocalPosition({0, 1, 5});
    camNode.SetLocalEulerAngles({-10, 20, 0});
    EXPECT_FALSE(scene.RaycastFromScreen({400, 200}, 50).has_value()) << "no main camera yet";
    scene.SetMainCamera(&cam);

    Node& box = scene.CreateNode("box");
    box.AddBoxCollider({0.2f, 0.2f, 0.2f});
    box.SetLocalPosition({-1, 0.3f, -2});
    const Vec3 screen = cam.WorldToScreenPoint(box.WorldPosition(), scene.ViewportSize());
    // A positive z means the point lies in front of the camera; behind it, the screen position
    // would be no use for casting a ray.
    EXPECT_GT(screen.z, 0);
    auto hit = scene.RaycastFromScreen({screen.x, screen.y}, 50);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->HitNode, &box);
    // At about 7 units away the box covers roughly 10 px, so 60 px to the side is well clear of
    // it.
    EXPECT_FALSE(scene.RaycastFromScreen({screen.x + 60, screen.y}, 50).has_value());
    // The centre of the screen looks along the camera's forward axis.
    const Ray centre = *scene.ScreenPointToRay({400, 200});
    ExpectNear(centre.Direction, camNode.Forward());
    // The top edge is half the vertical field of view above it.
    const Ray top = *scene.ScreenPointToRay({400, 0});
    // Screen y counts down from the top, so 0 is the upper edge: half of the 60 degree field of
    // view is 30. The acos holds only while both directions have unit length.
    EXPECT_NEAR(std::acos(Vec3::Dot(top.Direction, centre.Direction)) * RAD2DEG, 30.0f, 0.01f);
}
