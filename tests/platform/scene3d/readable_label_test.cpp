// Labels kept readable from the camera: one drawn too small grows to the least size and no more,
// one drawn large enough keeps its own size, and one grown earlier shrinks back as the camera
// comes near. The drawn height is measured by projecting the label's upright, as a viewer sees it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene3d/readable_label.h"
#include "platform/scene3d/scene.h"

using namespace platform::scene3d;

namespace {

// The screen length of the label's line height, upright to the camera, at the label.
float MeasuredPx(const TextLabel& label, const Camera& camera, Vec2 viewport) {
    const Node& node = label.GetNode();
    const Vec3 up = camera.GetNode().WorldRotation() * Vec3::Up() * (label.Size() * node.LossyScale().y);
    const Vec3 a = camera.WorldToScreenPoint(node.WorldPosition(), viewport);
    const Vec3 b = camera.WorldToScreenPoint(node.WorldPosition() + up, viewport);
    return std::hypot(b.x - a.x, b.y - a.y);
}

struct Rig {
    Scene scene;
    Node& eye = scene.CreateNode("eye");
    Camera& camera = eye.AddCamera();
    Node& holder = scene.CreateNode("holder");
    Node& node = holder.CreateChild("label");
    TextLabel& label = node.AddTextLabel();

    Rig(float fov, float size, float holderScale) {
        camera.SetLens({fov, 0.01f, 100.0f});
        // Looking down at a slant, the label off the line of sight.
        eye.SetWorldRotation(Quat::FromEuler(-40, 170, 0));
        holder.SetLocalScale({holderScale, holderScale, holderScale});
        holder.SetLocalEulerAngles({90, 0, 0});
        label.SetSize(size);
    }
    void PlaceEye(float distance) {
        eye.SetWorldPosition(node.WorldPosition() - eye.WorldRotation() * Vec3::Forward() * distance +
                             eye.WorldRotation() * Vec3{0.1f, -0.05f, 0} * distance);
    }
};

}  // namespace

TEST(ReadableLabel, GrowsToTheLeastSizeOnlyWhereItIsDrawnSmaller) {
    struct Case {
        const char* Name;
        float Fov, Size, HolderScale, Distance;
        Vec2 Viewport;
        bool Grows;
    };
    const Case cases[] = {
        {"near: drawn large enough", 40, 0.036f, 1, 1.0f, {1280, 800}, false},
        {"far: grows", 40, 0.036f, 1, 4.0f, {1280, 800}, true},
        {"a short view draws it smaller", 40, 0.036f, 1, 2.0f, {1024, 300}, true},
        {"a wide lens draws it smaller", 90, 0.036f, 1, 2.0f, {1280, 800}, true},
        {"a scaled-down parent draws it smaller", 40, 0.036f, 0.25f, 1.0f, {1280, 800}, true},
        {"a large label far away", 40, 0.2f, 1, 6.0f, {1280, 800}, false},
    };
    constexpr float MIN_PX = 12.0f;
    for (const Case& c : cases) {
        Rig rig(c.Fov, c.Size, c.HolderScale);
        rig.PlaceEye(c.Distance);
        const float before = MeasuredPx(rig.label, rig.camera, c.Viewport);
        ASSERT_EQ(before < MIN_PX, c.Grows) << c.Name << ": " << before << " px before";
        KeepReadable(rig.label, rig.camera, c.Viewport, MIN_PX);
        const float after = MeasuredPx(rig.label, rig.camera, c.Viewport);
        EXPECT_NEAR(DrawnHeightPx(rig.label, rig.camera, c.Viewport), after, after * 1e-4f) << c.Name;
        if (c.Grows) {
            EXPECT_NEAR(after, MIN_PX, 0.005f) << c.Name;
        } else {
            EXPECT_EQ(rig.node.LocalScale(), (Vec3{1, 1, 1})) << c.Name;
        }
        // Uniform: the text keeps its proportions.
        const Vec3 s = rig.node.LocalScale();
        EXPECT_FLOAT_EQ(s.x, s.y) << c.Name;
        EXPECT_FLOAT_EQ(s.z, s.y) << c.Name;
        // Sizing again from the same camera changes nothing.
        KeepReadable(rig.label, rig.camera, c.Viewport, MIN_PX);
        EXPECT_EQ(rig.node.LocalScale(), s) << c.Name;
    }
}

TEST(ReadableLabel, ShrinksBackAsTheCameraComesNearAndLeavesALabelBehindItAlone) {
    constexpr Vec2 VIEW{1024, 768};
    Rig rig(40, 0.036f, 1);
    rig.PlaceEye(5);
    KeepReadable(rig.label, rig.camera, VIEW, 12);
    ASSERT_GT(rig.node.LocalScale().y, 1.5f);
    rig.PlaceEye(3.5f);
    KeepReadable(rig.label, rig.camera, VIEW, 12);
    EXPECT_NEAR(MeasuredPx(rig.label, rig.camera, VIEW), 12, 0.005f);
    rig.PlaceEye(0.5f);
    KeepReadable(rig.label, rig.camera, VIEW, 12);
    EXPECT_EQ(rig.node.LocalScale(), (Vec3{1, 1, 1}));

    // Behind the camera no scale makes it seen: it keeps what it had.
    rig.PlaceEye(5);
    KeepReadable(rig.label, rig.camera, VIEW, 12);
    const Vec3 grown = rig.node.LocalScale();
    rig.eye.SetWorldRotation(rig.eye.WorldRotation() * Quat::FromEuler(0, 180, 0));
    EXPECT_EQ(PixelsPerUnit(rig.camera, rig.node.WorldPosition(), VIEW), 0.0f);
    KeepReadable(rig.label, rig.camera, VIEW, 12);
    EXPECT_EQ(rig.node.LocalScale(), grown);
}
