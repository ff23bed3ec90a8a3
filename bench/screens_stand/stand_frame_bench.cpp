// Our CPU work per frame of the real machine train while a preset camera blends, the motor fades
// and the bound heads follow the units: the stand's own per-frame work (orbit, tap test), the rig,
// the tweens and the mirror's pushes into Qt Quick 3D objects. The renderer's work is not in it.
// And the setup cameras' framing, which searches a camera's place whenever the panels move.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuick3DObject>
#include <cstdlib>
#include <memory>

#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/scene.h"
#include "platform/qt/view3d/scene_mirror.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_world.h"

namespace {

using Type = MeasuringStandView::Cameras::Type;

struct Bench {
    platform::FakeClock clock;
    Devices devices;
    DevicesRotationValidator validator;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QObject> camera;
    platform::scene::SceneManager scenes;
    Stand::StandWorld* world = nullptr;
    std::unique_ptr<platform::view3d::SceneMirror> mirror;
    platform::scene3d::Scene::Changes changes;

    Bench() {
        devices.Initialize();
        validator.Initialize();
        QQmlComponent node(&engine);
        node.setData("import QtQuick3D\nNode {}\n", QUrl());
        root.reset(node.create());
        QQmlComponent cam(&engine);
        cam.setData("import QtQuick3D\nPerspectiveCamera {}\n", QUrl());
        camera.reset(cam.create());
        scenes.Register("stand", [this](platform::scene::Scene& s) { world = &Stand::StandWorld::AddTo(s, nullptr); });
        scenes.LoadSceneNow("stand");
        world->Heads()->EnableProHeads();
        world->Heads()->BindRotationHeadsToDevices();
        auto& scene = world->Scene3d();
        mirror = std::make_unique<platform::view3d::SceneMirror>(engine, scene, qobject_cast<QQuick3DObject*>(root.get()),
                                                                 camera.get());
        scene.TakeChanges(changes);
        mirror->Build();
        clock.Advance(2000);
        Flush();
    }
    void Flush() {
        world->Scene3d().TakeChanges(changes);
        mirror->Apply(changes);
    }
};

void BM_StandFrameWhileBlending(benchmark::State& state) {
    Bench s;
    auto& cameras = s.world->Stand()->CameraControl();
    bool toMeasurement = true;
    float angle = 0;
    auto start = [&] {
        cameras.SetActiveCamera(toMeasurement ? Type::Measurement : Type::Setup, false);
        s.world->Stand()->SetTransparentMotor(toMeasurement);
        toMeasurement = !toMeasurement;
    };
    start();
    for (auto _ : state) {
        // The units turn a little every frame, as the angle queries report them.
        angle += 0.5f;
        s.devices.AOM().SetAngle(angle);
        s.devices.AOS().SetAngle(angle);
        s.clock.Tick();
        s.Flush();
        if (!s.world->Rig().IsBlending()) start();
    }
    state.counters["nodes"] = static_cast<double>(s.world->Scene3d().NodeCount());
}
BENCHMARK(BM_StandFrameWhileBlending)->Unit(benchmark::kMicrosecond);

void BM_StandIdleFrame(benchmark::State& state) {
    Bench s;
    s.clock.Advance(3000);
    s.Flush();
    for (auto _ : state) {
        s.clock.Tick();
        if (s.world->Scene3d().HasChanges()) s.Flush();
    }
}
BENCHMARK(BM_StandIdleFrame)->Unit(benchmark::kMicrosecond);

// A frame of the coupling camera at 1024x768 while its keypad slides in: the panels differ every
// frame, so every frame searches the camera's place anew (the worst a slide costs), beside a frame
// with the panels at rest (the fit kept).
void FramingFrames(benchmark::State& state, bool sliding) {
    Bench s;
    auto& cameras = s.world->Stand()->CameraControl();
    const float w = 1024, h = 768;
    float keypadTop = h - 462;
    int step = 0;
    cameras.SetViewCovers([&] {
        return Stand::ViewCovers{{w, h}, {{0, 0, 120, h}, {255, 0, 695, 64}, {w - 408, keypadTop, w - 24, keypadTop + 438}}};
    });
    s.world->Scene3d().SetViewportSize({w, h});
    cameras.SetActiveCamera(Type::Coupling, true);
    s.clock.Advance(1500);
    s.Flush();
    for (auto _ : state) {
        if (sliding) keypadTop = h - 462 + static_cast<float>(step++ % 30) * 10.0f;
        s.clock.Tick();
        if (s.world->Scene3d().HasChanges()) s.Flush();
    }
}
void BM_CouplingFrameWhileTheKeypadSlides(benchmark::State& state) { FramingFrames(state, true); }
void BM_CouplingFrameAtRest(benchmark::State& state) { FramingFrames(state, false); }
BENCHMARK(BM_CouplingFrameWhileTheKeypadSlides)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CouplingFrameAtRest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
