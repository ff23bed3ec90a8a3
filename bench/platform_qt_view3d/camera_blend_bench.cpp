// Our CPU work per frame while the camera blends over a stand-sized scene (about 50 objects,
// labels facing the camera, a material fading): the rig, the tweens and the mirror's pushes into
// Qt Quick 3D objects. The renderer's own work is not in it (the objects live in an engine with
// no window), so the numbers are what a frame costs before Qt draws.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuick3DObject>
#include <cstdlib>
#include <memory>

#include "platform/core/fake_clock.h"
#include "platform/qt/view3d/scene_mirror.h"
#include "platform/qt/view3d/tween3d.h"
#include "platform/scene3d/camera_rig.h"

using namespace platform;
using namespace platform::scene3d;

namespace {

struct Stand {
    FakeClock clock;
    Scene scene;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QObject> camera;
    std::unique_ptr<view3d::SceneMirror> mirror;
    std::unique_ptr<CameraRig> rig;
    VirtualCamera* a = nullptr;
    VirtualCamera* b = nullptr;
    Material* motor = nullptr;
    Scene::Changes changes;

    Stand() {
        QQmlComponent node(&engine);
        node.setData("import QtQuick3D\nNode {}\n", QUrl());
        root.reset(node.create());
        QQmlComponent cam(&engine);
        cam.setData("import QtQuick3D\nPerspectiveCamera {}\n", QUrl());
        camera.reset(cam.create());

        Node& mainCam = scene.CreateNode("Main Camera");
        scene.SetMainCamera(&mainCam.AddCamera());
        Material& steel = scene.CreateMaterial("steel", Color(0.6f, 0.62f, 0.65f));
        motor = &scene.CopyMaterial(steel, "motor");
        auto box = Mesh::Box({0.2f, 0.1f, 0.3f});
        auto cyl = Mesh::Cylinder(0.02f, 0.3f, 24);
        Node& train = scene.CreateNode("train");
        for (int i = 0; i < 36; ++i) {
            Node& n = train.CreateChild("part " + std::to_string(i));
            n.SetLocalPosition({0.05f * static_cast<float>(i % 6), 0.0f, 0.05f * static_cast<float>(i / 6)});
            n.AddMeshRenderer(i % 2 ? box : cyl, i == 0 ? motor : &steel);
            if (i % 4 == 0) n.AddBoxCollider({0.2f, 0.1f, 0.3f});
        }
        for (int i = 0; i < 8; ++i) {
            Node& f = train.CreateChild("field " + std::to_string(i));
            f.SetLocalPosition({0.1f * static_cast<float>(i), 0.2f, 0});
            auto& t = f.AddTextLabel();
            t.SetText("120.5");
            t.SetSize(0.03f);
            auto& s = f.CreateChild("plate").AddSpriteRenderer();
            s.SetDrawMode(SpriteDrawMode::Sliced);
            s.SetSize({0.1f, 0.03f});
        }
        a = &scene.CreateNode("cam a").AddVirtualCamera(1);
        a->GetNode().SetLocalPosition({0, 0.5f, 1.0f});
        b = &scene.CreateNode("cam b").AddVirtualCamera(0);
        b->GetNode().SetLocalPosition({1.0f, 0.8f, 0.2f});
        b->GetNode().SetLocalEulerAngles({-30, 60, 0});

        mirror = std::make_unique<view3d::SceneMirror>(engine, scene, qobject_cast<QQuick3DObject*>(root.get()), camera.get());
        rig = std::make_unique<CameraRig>(scene);
        rig->SetDefaultBlend(CameraBlend::Of(BlendStyle::EaseInOut, 2.0f));
        rig->AttachToFrameLoop();
        scene.TakeChanges(changes);
        mirror->Build();
        clock.Tick();
        Flush();
    }
    void Flush() {
        scene.TakeChanges(changes);
        mirror->Apply(changes);
    }
};

void BM_CameraBlendFrame(benchmark::State& state) {
    Stand s;
    bool toB = true;
    auto start = [&] {
        s.a->SetPriority(toB ? 0 : 1);
        s.b->SetPriority(toB ? 1 : 0);
        toB = !toB;
        view3d::tween3d::Alpha(*s.motor, toB ? 1.0f : 0.2f, 1200);
    };
    start();
    for (auto _ : state) {
        s.clock.Tick();  // rig and tweens
        s.Flush();       // what changed, into the Qt objects
        if (!s.rig->IsBlending()) start();
    }
    state.counters["objects"] = static_cast<double>(s.scene.NodeCount());
}
BENCHMARK(BM_CameraBlendFrame)->Unit(benchmark::kMicrosecond);

// A frame with nothing changing: what an idle view costs us.
void BM_IdleFrame(benchmark::State& state) {
    Stand s;
    s.clock.Advance(3000);
    s.Flush();
    for (auto _ : state) {
        s.clock.Tick();
        if (s.scene.HasChanges()) s.Flush();
    }
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
