#pragma once
// The built stand in a scene of its own, with the unit models, the rotation validator, the heads
// view and the stand view as components, on the fake clock. No renderer: the rig copies the live
// pose into the main camera, and taps are ray casts through it.
#include <gtest/gtest.h>

#include <memory>

#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/scene.h"
#include "platform/scene3d/camera_rig.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_world.h"

namespace stand_test {

using platform::scene3d::Color;
using platform::scene3d::Node;
using platform::scene3d::Vec3;

inline void ExpectColor(Color actual, Color expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// The roll (z Euler angle) of a node's local rotation, in [0, 360).
inline float Roll(const Node* node) {
    float z = node->LocalEulerAngles().z;
    return z < 0 ? z + 360.0f : z;
}

struct StandFixture : ::testing::Test {
    platform::FakeClock clock;
    platform::scene3d::Scene scene;
    std::unique_ptr<platform::scene3d::CameraRig> rig;
    Devices devices;
    DevicesRotationValidator validator;
    platform::scene::SceneManager scenes;
    Stand::Content* content = nullptr;
    HeadsView* heads = nullptr;
    MeasuringStandView* view = nullptr;
    Stand::PointerInput pointer;

    void SetUp() override {
        devices.Initialize();
        validator.Initialize();
        Node& main = scene.CreateNode("Main Camera");
        scene.SetMainCamera(&main.AddCamera());
        rig = std::make_unique<platform::scene3d::CameraRig>(scene);
        rig->AttachToFrameLoop();
        scenes.Register("stand", [this](platform::scene::Scene& s) {
            auto built = Stand::Build(scene);
            content = built.get();
            const HeadsView::Parts parts = Stand::HeadsPartsOf(*content);
            heads = &s.CreateObject("Heads").AddComponent<HeadsView>(
                parts, [this](const std::string& name, Node& parent, bool stays) {
                    return Stand::MakeProHead(scene, name, parent, stays);
                });
            view = &s.CreateObject("Stand").AddComponent<MeasuringStandView>(scene, *rig, std::move(built));
            view->SetInput([this] { return pointer; });
            AddToScene(s);
        });
        scenes.LoadSceneNow("stand");
        clock.Tick();
    }
    void TearDown() override { scenes.LoadSceneNow("stand"); }
    // More objects of the scene, after the stand view.
    virtual void AddToScene(platform::scene::Scene&) {}

    // Where a node appears in the view through the main camera (pixels from the top-left).
    platform::scene3d::Vec2 ScreenOf(Vec3 world) {
        rig->Update();
        auto p = scene.MainCamera()->WorldToScreenPoint(world, scene.ViewportSize());
        return {p.x, p.y};
    }
    // The pointer of the next frame: pressed down in it, held, let go, or idle.
    void Press(platform::scene3d::Vec2 at) { pointer = {true, false, true, false, false, false, at, 0}; }
    void Hold(platform::scene3d::Vec2 at, float mouseX = 0) { pointer = {false, false, true, false, false, false, at, mouseX}; }
    void Release() { pointer = {false, true, false, false, false, false, pointer.Position, 0}; }
    void Idle() { pointer = {}; }
};

}  // namespace stand_test
