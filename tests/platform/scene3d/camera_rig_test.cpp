#include <gtest/gtest.h>

#include "platform/core/fake_clock.h"
#include "platform/scene3d/camera_brain_events.h"
#include "platform/scene3d/camera_rig.h"

using namespace platform::scene3d;
using platform::FakeClock;

namespace {

struct RigFixture : ::testing::Test {
    FakeClock clock;
    Scene scene;
    Camera* main = nullptr;
    VirtualCamera* a = nullptr;
    VirtualCamera* b = nullptr;
    VirtualCamera* c = nullptr;
    std::unique_ptr<CameraRig> rig;
    std::vector<std::pair<std::string, std::string>> activations;  // (incoming, outgoing)

    void SetUp() override {
        Node& m = scene.CreateNode("Main Camera");
        main = &m.AddCamera();
        scene.SetMainCamera(main);
        a = &MakeCam("A", {0, 0, 0}, 0);
        b = &MakeCam("B", {10, 0, 0}, 0);
        c = &MakeCam("C", {0, 10, 0}, 0);
        rig = std::make_unique<CameraRig>(scene);
        rig->SetDefaultBlend(CameraBlend::Of(BlendStyle::Linear, 1.0f));
        rig->CameraActivated().Subscribe([this](VirtualCamera* in, VirtualCamera* out) {
            activations.emplace_back(in ? in->Name() : "-", out ? out->Name() : "-");
        });
        rig->AttachToFrameLoop();
    }
    VirtualCamera& MakeCam(const std::string& name, Vec3 pos, int priority) {
        Node& n = scene.CreateNode(name);
        n.SetLocalPosition(pos);
        auto& vc = n.AddVirtualCamera(priority);
        vc.SetLens({40, 0.01f, 100});
        return vc;
    }
    Vec3 MainPos() const { return main->GetNode().WorldPosition(); }
};

}  // namespace

TEST_F(RigFixture, HighestPriorityIsLiveTiesGoToTheLastRaised) {
    clock.Tick();
    // All at 0: the last made (C) wins the tie.
    EXPECT_EQ(rig->LiveCamera(), c);
    EXPECT_EQ(MainPos(), (Vec3{0, 10, 0})) << "the first camera is cut to";
    a->SetPriority(1);
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), a);
    // Priority 0 and back to 1 in one step keeps the camera live without a new activation.
    const size_t before = activations.size();
    a->SetPriority(0);
    a->SetPriority(1);
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), a);
    EXPECT_EQ(activations.size(), before);
    // Raised by someone else to 5, it stays live over a later priority-1 camera.
    a->SetPriority(5);
    b->SetPriority(1);
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), a);
    // An inactive camera is never live.
    a->GetNode().SetActive(false);
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), b);
    // A destroyed live camera gives way without leaving a dangling pointer.
    b->GetNode().Destroy();
    clock.Tick();
    EXPECT_EQ(rig->LiveCamera(), c);
    EXPECT_EQ(activations.front(), (std::pair<std::string, std::string>{"C", "-"}));
}

TEST_F(RigFixture, BlendMovesTheMainCameraAlongTheCurveAndReportsProgress) {
    a->SetPriority(1);
    clock.Tick();
    ASSERT_EQ(rig->LiveCamera(), a);
    EXPECT_FALSE(rig->IsBlending());
    b->SetPriority(2);
    clock.Tick(0);  // the change is seen in this frame, at blend time 0
    EXPECT_TRUE(rig->IsBlending());
    EXPECT_EQ(MainPos(), (Vec3{0, 0, 0}));
    clock.Advance(500);
    EXPECT_NEAR(MainPos().x, 5.0f, 1e-3f) << "linear: halfway at half time";
    EXPECT_NEAR(rig->BlendProgress(), 0.5f, 1e-3f);
    clock.Advance(500);
    EXPECT_FALSE(rig->IsBlending());
    EXPECT_EQ(MainPos(), (Vec3{10, 0, 0}));
    // After the blend the main camera follows the live camera as it moves.
    b->GetNode().SetLocalPosition({11, 0, 0});
    clock.Tick();
    EXPECT_EQ(MainPos(), (Vec3{11, 0, 0}));
}

TEST_F(RigFixture, CurvesCustomBlendsAndInterruptedBlends) {
    struct Case {
        BlendStyle style;
        float atQuarter;
    } cases[] = {{BlendStyle::Linear, 0.25f}, {BlendStyle::EaseInOut, 0.15625f}, {BlendStyle::EaseIn, 0.0625f},
                 {BlendStyle::EaseOut, 0.4375f}, {BlendStyle::Cut, 1.0f}};
    for (auto& k : cases) EXPECT_NEAR(CameraBlend::Of(k.style, 1).Evaluate(0.25f), k.atQuarter, 1e-5f);
    EXPECT_NEAR(CameraBlend::Curve([](float t) { return t * t * t; }, 1).Evaluate(0.5f), 0.125f, 1e-6f);

    auto custom = std::make_shared<CustomBlends>();
    custom->Blends.push_back({"A", "B", CameraBlend::Of(BlendStyle::Linear, 2.0f)});
    custom->Blends.push_back({CustomBlends::ANY_CAMERA, "C", CameraBlend::Cut()});
    custom->Blends.push_back({"B", CustomBlends::ANY_CAMERA, CameraBlend::Of(BlendStyle::Linear, 4.0f)});
    rig->SetCustomBlends(custom);
    EXPECT_EQ(rig->BlendBetween(a, b).Time, 2.0f);
    EXPECT_TRUE(rig->BlendBetween(b, c).IsCut()) << "(any, to) wins over (from, any)";
    EXPECT_EQ(rig->BlendBetween(b, a).Time, 4.0f);
    EXPECT_EQ(rig->BlendBetween(c, a).Time, 1.0f) << "no entry: the default";

    a->SetPriority(1);
    clock.Tick();
    b->SetPriority(2);
    clock.Tick(0);
    clock.Advance(1000);  // halfway through A->B's 2 s blend: x = 5
    EXPECT_NEAR(MainPos().x, 5.0f, 1e-3f);
    // Interrupted by C (a cut by the custom table): jumps to C at once.
    c->SetPriority(3);
    clock.Tick(0);
    EXPECT_EQ(MainPos(), (Vec3{0, 10, 0}));
    EXPECT_FALSE(rig->IsBlending());
    // Interrupted blends start from what is on screen.
    rig->SetCustomBlends(nullptr);
    c->SetPriority(0);  // back to B (priority 2), default 1 s linear, from C's pose
    clock.Tick(0);
    clock.Advance(496);
    clock.Tick(4);
    a->SetPriority(9);  // interrupt at the middle: from (5, 5, 0) to A (0, 0, 0)
    clock.Tick(0);
    EXPECT_NEAR(MainPos().x, 5.0f, 1e-3f);
    EXPECT_NEAR(MainPos().y, 5.0f, 1e-3f);
    clock.Advance(500);
    EXPECT_NEAR(MainPos().x, 2.5f, 1e-3f);
}

TEST_F(RigFixture, CutWindowRestoresTheBlendsFromBeforeTheFirstCut) {
    auto custom = std::make_shared<CustomBlends>();
    custom->Blends.push_back({"A", "B", CameraBlend::Of(BlendStyle::Linear, 2.0f)});
    rig->SetCustomBlends(custom);
    a->SetPriority(1);
    clock.Tick();

    rig->CutFor(100);
    b->SetPriority(2);
    clock.Tick();
    EXPECT_EQ(MainPos(), (Vec3{10, 0, 0})) << "a cut";
    EXPECT_TRUE(rig->DefaultBlend().IsCut());
    EXPECT_EQ(rig->GetCustomBlends(), nullptr);

    // A second cut inside the window must not save the cut as what to restore.
    clock.Advance(50);
    rig->CutFor(100);
    c->SetPriority(3);
    clock.Tick();
    EXPECT_EQ(MainPos(), (Vec3{0, 10, 0}));
    clock.Advance(60);  // past the first window's end, inside the extended one
    EXPECT_TRUE(rig->IsCutWindowOpen());
    clock.Advance(60);
    EXPECT_FALSE(rig->IsCutWindowOpen());
    EXPECT_EQ(rig->DefaultBlend().Style, BlendStyle::Linear);
    EXPECT_EQ(rig->DefaultBlend().Time, 1.0f);
    EXPECT_EQ(rig->GetCustomBlends(), custom);

    // Blends blend again.
    c->SetPriority(0);
    clock.Tick(0);
    EXPECT_TRUE(rig->IsBlending());

    // A blend setting made during a window is the one that comes back.
    rig->CutFor(100);
    rig->SetDefaultBlend(CameraBlend::Of(BlendStyle::EaseIn, 3.0f));
    EXPECT_TRUE(rig->DefaultBlend().IsCut());
    clock.Advance(120);
    EXPECT_EQ(rig->DefaultBlend().Style, BlendStyle::EaseIn);
}

TEST_F(RigFixture, BrainEventsStartAndFinishOnceTheCameraArrives) {
    CameraBrainEvents events(*rig);
    std::vector<std::string> log;
    events.OnCameraStarted().Subscribe([&](VirtualCamera* from, VirtualCamera* to) {
        log.push_back("start " + (from ? from->Name() : std::string("-")) + ">" + to->Name());
    });
    events.OnCameraFinished().Subscribe([&](VirtualCamera* from, VirtualCamera* to) {
        log.push_back("finish " + (from ? from->Name() : std::string("-")) + ">" + to->Name());
    });
    int once = 0;
    events.OnceEventListenerCameraFinished([&](VirtualCamera*, VirtualCamera*) { ++once; });

    clock.Tick();  // first camera (C): a cut, both events at once
    EXPECT_EQ(log, (std::vector<std::string>{"start ->C", "finish ->C"}));
    EXPECT_EQ(once, 1);
    log.clear();

    a->SetPriority(1);
    clock.Tick();
    EXPECT_TRUE(events.IsTransition());
    clock.Advance(300);
    b->SetPriority(2);  // interrupts C>A: that change never finishes
    clock.Tick();
    clock.Advance(2000);
    EXPECT_FALSE(events.IsTransition());
    EXPECT_EQ(log, (std::vector<std::string>{"start C>A", "start A>B", "finish A>B"}));
    EXPECT_EQ(once, 1) << "a once-listener runs once";
}

TEST_F(RigFixture, TheRigKeepsTheFrameLoopAwakeOnlyForABlendOrACameraToTakeOver) {
    using platform::TickDue;
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Now()) << "a first camera to go live";
    clock.Tick();
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Never()) << "settled on C";
    a->SetPriority(1);
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Now()) << "A should take over";
    clock.Tick();
    EXPECT_TRUE(rig->IsBlending());
    clock.Advance(500);
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Now()) << "mid-blend";
    clock.Advance(600);
    EXPECT_FALSE(rig->IsBlending());
    EXPECT_EQ(clock.Loop().NextTick(), TickDue::Never());
}
