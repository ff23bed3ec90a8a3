// The 3D view on a real X server: panels over it blend with its pixels, a tap hits what is drawn
// there, an idle view draws nothing, and off-screen pictures show the scene.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWidget>

#include <QScreen>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <QVector3D>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/platform/qt/run_qt.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "platform/qt/view3d/images.h"
#include "platform/qt/view3d/scene_mirror.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/qt/view3d/tween3d.h"
#include "platform/scene3d/orbit_body.h"

using namespace platform;
using namespace platform::scene3d;

namespace {

using ui_test::ProcessUntil;
using ui_test::RunQt;

bool Near(QColor c, int r, int g, int b, int tol = 12) {
    return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol && std::abs(c.blue() - b) <= tol;
}

std::string Describe(QColor c) { return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()); }

struct RenderFixture : ::testing::Test {
    FakeClock clock;
    Scene scene;
    QWidget window;
    view3d::SceneView* view = nullptr;
    Node* camNode = nullptr;
    Node* red = nullptr;
    Node* green = nullptr;
    Material* redMat = nullptr;

    void SetUp() override {
        scene.SetClearColor(Color::FromRgba8(18, 18, 18));
        camNode = &scene.CreateNode("Main Camera");
        Camera& cam = camNode->AddCamera();
        cam.SetLens({40, 0.1f, 100});
        camNode->SetLocalPosition({0, 0, 6});
        scene.SetMainCamera(&cam);

        redMat = &scene.CreateMaterial("red", Color(1, 0, 0));
        redMat->SetLit(false);
        Material& greenMat = scene.CreateMaterial("green", Color(0, 1, 0));
        greenMat.SetLit(false);
        red = &scene.CreateNode("red");
        red->AddMeshRenderer(Mesh::Box({2, 2, 2}), redMat);
        red->AddBoxCollider({2, 2, 2});
        red->SetLocalEulerAngles({0, 30, 0});
        green = &scene.CreateNode("green");
        green->AddMeshRenderer(Mesh::Cylinder(0.3f, 0.6f), &greenMat);
        green->AddSphereCollider(0.3f);
        green->SetLocalPosition({2.2f, 1.0f, 0.5f});
        Node& label = scene.CreateNode("label");
        label.SetLocalPosition({-2.0f, 1.4f, 0});
        auto& text = label.AddTextLabel();
        text.SetText("Rpm 1500");
        text.SetSize(0.3f);
        text.SetColor(Color(1, 1, 1));
        Node& plate = scene.CreateNode("plate");
        plate.SetLocalPosition({-2.0f, -1.4f, 0.5f});
        auto& sprite = plate.AddSpriteRenderer();
        sprite.SetDrawMode(SpriteDrawMode::Sliced);
        sprite.SetSize({1.2f, 0.4f});
        sprite.SetColor(Color::FromRgba8(83, 85, 238));

        window.resize(800, 500);
        // Bottom-right of the screen, away from where other tests' windows open on a shared server.
        window.move(1280 - 800, 1024 - 500);
        view = view3d::SceneView::CreateUnder(window, scene);
        window.show();
        ASSERT_TRUE(view->CanRender()) << "needs an X server with OpenGL";
        ASSERT_TRUE(ProcessUntil([&] { return view->FramesRendered() > 0; })) << "no frame rendered";
        Settle();
    }
    // Ticks the frame clock and lets Qt work until the view stops drawing.
    void Settle() {
        int quiet = 0;
        for (int i = 0; i < 200 && quiet < 3; ++i) {
            const int before = view->FramesRendered();
            clock.Tick();
            RunQt(30);
            quiet = view->FramesRendered() == before ? quiet + 1 : 0;
        }
    }
    QImage Screen() {
        QScreen* s = QGuiApplication::primaryScreen();
        return s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QPoint ScreenPointOf(Vec3 world) const {
        const Vec3 p = scene.MainCamera()->WorldToScreenPoint(world, scene.ViewportSize());
        return view->Widget()->mapToGlobal(QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
    }
    void Save(const QImage& img, const char* name) {
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            img.save(QString(dir) + "/" + name);
        }
    }
};

}  // namespace

TEST_F(RenderFixture, RoundedSemiTransparentPanelBlendsWithThe3dPixels) {
    auto* panel = new ui::Panel();
    panel->setParent(&window);
    panel->setGeometry(window.rect());
    auto* card = new QWidget(panel);
    card->setObjectName("card");
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet("#card { background: rgba(0, 0, 255, 128); border-radius: 30px; }");
    const QPoint centre = view->Widget()->mapFromGlobal(ScreenPointOf(red->WorldPosition()));
    card->setGeometry(centre.x() - 100, centre.y() - 60, 200, 120);
    panel->show();
    panel->raise();
    Settle();
    ASSERT_TRUE(ProcessUntil([&] { return !Screen().isNull(); }));
    const QImage shot = Screen();
    Save(shot, "view3d-panel-blend.png");
    const QPoint g = ScreenPointOf(red->WorldPosition());
    // Red beneath, half-transparent blue above: both show.
    const QColor mixed = shot.pixelColor(g);
    EXPECT_TRUE(Near(mixed, 127, 0, 128, 14)) << Describe(mixed);
    // Just outside the card and at its rounded corner the 3D pixels show unchanged.
    const QColor outside = shot.pixelColor(g + QPoint(0, 62 + 6));
    EXPECT_TRUE(Near(outside, 255, 0, 0)) << Describe(outside);
    const QColor corner = shot.pixelColor(g + QPoint(-99, -59));
    EXPECT_TRUE(Near(corner, 255, 0, 0)) << "rounded corner is transparent: " << Describe(corner);
    // The rendered colours are the scene's: the sliced sprite's tint, the clear colour.
    const QColor plate = shot.pixelColor(ScreenPointOf({-2.0f, -1.4f, 0.5f}));
    EXPECT_TRUE(Near(plate, 83, 85, 238, 16)) << Describe(plate);
    const QColor background = shot.pixelColor(view->Widget()->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(Near(background, 18, 18, 18)) << Describe(background);
}

TEST_F(RenderFixture, APickAtADrawnObjectHitsIt) {
    const QImage shot = Screen();
    Save(shot, "view3d-scene.png");
    struct Case {
        Node* node;
        int r, g, b;
    } cases[] = {{red, 255, 0, 0}, {green, 0, 255, 0}};
    for (auto& c : cases) {
        const QPoint global = ScreenPointOf(c.node->WorldPosition());
        const QColor px = shot.pixelColor(global);
        EXPECT_TRUE(Near(px, c.r, c.g, c.b)) << c.node->Name() << " drawn where the camera maths puts it: " << Describe(px);
        auto hit = view->Pick(view->Widget()->mapFromGlobal(global), 50);
        ASSERT_TRUE(hit.has_value()) << c.node->Name();
        EXPECT_EQ(hit->HitNode, c.node);
    }
    EXPECT_FALSE(view->Pick(QPointF(5, 5), 50).has_value());
}

TEST_F(RenderFixture, AnIdleViewDrawsNothingAndAChangeDrawsAgain) {
    // As in the app: an orbit places its camera and the rig copies the live pose every frame.
    VirtualCamera& vcam = scene.CreateNode("setup camera").AddVirtualCamera(1);
    vcam.SetLens({40, 0.1f, 100});
    OrbitBody orbit(vcam, red, {0, 0, 6});
    orbit.MaxSpeed = 100;
    orbit.AttachToFrameLoop([](const std::string&) { return 0.0f; });
    CameraRig rig(scene);
    rig.AttachToFrameLoop();
    Settle();
    const int before = view->FramesRendered();
    for (int i = 0; i < 300; ++i) {  // about five seconds of frames
        clock.Tick();
        if (i % 30 == 0) RunQt(40);
        else QCoreApplication::processEvents();
    }
    EXPECT_EQ(view->FramesRendered(), before);
    redMat->SetBaseColor(Color(0, 0, 1));

    clock.Tick();
    EXPECT_TRUE(ProcessUntil([&] { return view->FramesRendered() > before; }));
    EXPECT_TRUE(ProcessUntil([&] { return Near(Screen().pixelColor(ScreenPointOf(red->WorldPosition())), 0, 0, 255); }))
        << "the new colour is on screen";
    // A tween draws while it runs and stops drawing when it ends.
    view3d::tween3d::LocalPosition(*green, {2.2f, -1.0f, 0.5f}, 300);
    Settle();
    const int after = view->FramesRendered();
    EXPECT_GT(after, before + 3);
    for (int i = 0; i < 120; ++i) {
        clock.Tick();
        if (i % 30 == 0) RunQt(40);
        else QCoreApplication::processEvents();
    }
    EXPECT_EQ(view->FramesRendered(), after);
}

// Asked to, a view starts one step a frame: the widget, its QML frame, its first (empty)
// render, then the scene's objects. Qt's events alone take no step; the scene then shows as it
// is by then.
TEST_F(RenderFixture, AViewThatStartsInStepsTakesOneStepAFrameThenShowsTheScene) {
    QWidget lateWindow;
    lateWindow.resize(400, 300);
    lateWindow.move(0, 0);  // clear of the fixture's window
    view3d::SceneView::Options options;
    options.StartInSteps = true;
    auto* late = view3d::SceneView::CreateUnder(lateWindow, scene, options);
    lateWindow.show();
    ASSERT_TRUE(late->CanRender()) << "a view on its way renders";
    RunQt(50);
    EXPECT_EQ(late->QuickWidget(), nullptr) << "no step without a frame";

    clock.Tick();
    ASSERT_NE(late->QuickWidget(), nullptr) << "first frame: the widget";
    EXPECT_EQ(late->Mirror(), nullptr) << "its QML frame is the next step";
    RunQt(50);
    EXPECT_FALSE(late->QuickWidget()->isVisible()) << "shown by a step of its own";

    clock.Tick();
    ASSERT_NE(late->Mirror(), nullptr) << "second frame: the QML frame";
    EXPECT_FALSE(late->Built());
    RunQt(50);
    EXPECT_EQ(late->FramesRendered(), 0) << "nothing rendered before its step";
    redMat->SetBaseColor(Color(0, 0, 1));  // a change before the build is in the build
    late->Flush();

    // Whether each render had the scene's box in it.
    std::vector<bool> renders;
    QObject::connect(late, &view3d::SceneView::Rendered, late, [&] {
        renders.push_back(late->Mirror()->QtModel(red->Id()) != nullptr);
    }, Qt::DirectConnection);
    clock.Tick();
    EXPECT_TRUE(late->QuickWidget()->isVisible()) << "third frame: shown";
    EXPECT_TRUE(ProcessUntil([&] { return late->FramesRendered() > 0; }));
    for (int i = 0; i < 100 && !late->Built(); ++i) {
        clock.Tick();
        RunQt(20);
    }
    ASSERT_TRUE(late->Built());
    ASSERT_FALSE(renders.empty());
    EXPECT_FALSE(renders[0]) << "the first render is empty";
    const Vec3 p = scene.MainCamera()->WorldToScreenPoint(red->WorldPosition(), scene.ViewportSize());
    const QPoint global = late->Widget()->mapToGlobal(QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
    EXPECT_TRUE(ProcessUntil([&] {
        clock.Tick();
        return Near(Screen().pixelColor(global), 0, 0, 255);
    })) << "the box is drawn in its new colour: " << Describe(Screen().pixelColor(global));
}

// Before the scene shows, each kind of drawable (the boxes, the label, the plate) is drawn once
// in a render of its own at zero scale: nothing of it reaches the screen.
TEST_F(RenderFixture, AViewThatStartsInStepsDrawsEachKindUnseenBeforeTheSceneShows) {
    QWidget lateWindow;
    lateWindow.resize(400, 300);
    lateWindow.move(0, 0);  // clear of the fixture's window
    view3d::SceneView::Options options;
    options.StartInSteps = true;
    auto* late = view3d::SceneView::CreateUnder(lateWindow, scene, options);
    lateWindow.show();
    const auto boxOnScreen = [&] {
        const Vec3 p = scene.MainCamera()->WorldToScreenPoint(red->WorldPosition(), scene.ViewportSize());
        return late->Widget()->mapToGlobal(QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
    };
    // The renders while the scene is held, each with the zero-scale drawables it had.
    std::vector<int> heldRenders;
    QObject::connect(late, &view3d::SceneView::Rendered, late, [&] {
        if (!late->Mirror() || late->Built() || !late->Mirror()->QtModel(red->Id())) return;
        int unseen = 0;
        for (QObject* q : {late->Mirror()->QtModel(red->Id()), late->Mirror()->QtModel(green->Id())}) {
            if (q->property("visible").toBool() && q->property("scale").value<QVector3D>().isNull()) ++unseen;
        }
        heldRenders.push_back(unseen);
    }, Qt::DirectConnection);
    for (int i = 0; i < 100 && !late->Built(); ++i) {
        clock.Tick();
        RunQt(20);
        if (!late->Built() && late->FramesRendered() > 0) {
            ASSERT_FALSE(Near(Screen().pixelColor(boxOnScreen()), 255, 0, 0, 60))
                << "frame " << i << ": the box shows before the scene is built";
        }
    }
    ASSERT_TRUE(late->Built());
    // A step may render more than once; the boxes' turn is the first, with one box of their kind,
    // and it does not come back once the label's and the plate's turns have begun.
    ASSERT_GE(heldRenders.size(), 3u) << "a render for each kind";
    EXPECT_EQ(heldRenders[0], 1);
    EXPECT_EQ(std::count(heldRenders.begin(), heldRenders.end(), 2), 0) << "never both boxes";
    const auto othersBegin = std::find(heldRenders.begin(), heldRenders.end(), 0);
    ASSERT_NE(othersBegin, heldRenders.end()) << "renders for the label and the plate";
    EXPECT_EQ(std::count(othersBegin, heldRenders.end(), 1), 0) << "the boxes' kind has one turn";
    EXPECT_TRUE(ProcessUntil([&] {
        clock.Tick();
        return Near(Screen().pixelColor(boxOnScreen()), 255, 0, 0);
    })) << "then the box shows: " << Describe(Screen().pixelColor(boxOnScreen()));
}

// A view taken down half-way through its start leaves nothing behind on the frame loop.
TEST_F(RenderFixture, AViewTakenDownWhileItStartsInStepsStopsItsSteps) {
    for (int stepsTaken : {0, 1, 2, 3}) {
        QWidget lateWindow;
        lateWindow.resize(400, 300);
        lateWindow.move(0, 0);
        view3d::SceneView::Options options;
        options.StartInSteps = true;
        auto* late = view3d::SceneView::CreateUnder(lateWindow, scene, options);
        lateWindow.show();
        for (int i = 0; i < stepsTaken; ++i) {
            clock.Tick();
            RunQt(20);
        }
        delete late->Widget();
        for (int i = 0; i < 10; ++i) {
            clock.Tick();
            RunQt(10);
        }
        EXPECT_EQ(view3d::SceneView::Current(), nullptr) << "after " << stepsTaken << " steps";
        EXPECT_EQ(clock.Loop().PendingWaits(), 0u) << "after " << stepsTaken << " steps";
    }
}

TEST_F(RenderFixture, OffScreenPicturesShowTheSceneFromTheGivenCamera) {
    CameraPose pose{{0, 0, 6}, Quat::Identity(), {40, 0.1f, 100}};
    QImage img = view->Render(pose, QSize(320, 200));
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.size(), QSize(320, 200));
    Save(img, "view3d-offscreen.png");
    EXPECT_TRUE(Near(img.pixelColor(160, 100), 255, 0, 0)) << Describe(img.pixelColor(160, 100));
    EXPECT_TRUE(Near(img.pixelColor(3, 3), 18, 18, 18)) << Describe(img.pixelColor(3, 3));
    // Looking away from the box: the clear colour in the middle.
    pose.Rotation = Quat::FromEuler(0, 180, 0);
    img = view->Render(pose, QSize(320, 200));
    EXPECT_TRUE(Near(img.pixelColor(160, 100), 18, 18, 18)) << Describe(img.pixelColor(160, 100));

    QTemporaryDir dir;
    const std::string path = dir.filePath("setup.jpg").toStdString();
    pose.Rotation = Quat::Identity();
    auto task = view3d::Images::TakeScreenshotAndSave(pose, path, 320, 200, QRect(0, 0, 160, 200));
    ASSERT_TRUE(ProcessUntil([&] {
        clock.Tick();
        return task.IsCompleted();
    }));
    QImage saved(QString::fromStdString(path));
    ASSERT_EQ(saved.size(), QSize(160, 200));
    // The left half: the box's left edge is near its right border.
    EXPECT_TRUE(Near(saved.pixelColor(155, 100), 255, 0, 0, 30)) << Describe(saved.pixelColor(155, 100));
}

TEST_F(RenderFixture, ImageSpritesShowTheirPictureUprightNineSlicedAndTiled) {
    QTemporaryDir dir;
    // Top half yellow, bottom half cyan, with a 4 px magenta frame for the slicing.
    QImage img(40, 40, QImage::Format_RGBA8888);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool frame = x < 4 || y < 4 || x >= 36 || y >= 36;
            img.setPixelColor(x, y, frame ? QColor(255, 0, 255) : (y < 20 ? QColor(255, 255, 0) : QColor(0, 255, 255)));
        }
    }
    const QString file = dir.filePath("plate.png");
    ASSERT_TRUE(img.save(file));
    red->SetActive(false);
    Node& n = scene.CreateNode("image sprite");
    n.SetLocalPosition({0, 0, 0});
    auto& sprite = n.AddSpriteRenderer();
    sprite.SetSprite({file.toStdString(), 40, 40, 4, 4, 4, 4, 40});
    sprite.SetDrawMode(SpriteDrawMode::Sliced);
    sprite.SetSize({3.0f, 1.5f});
    Settle();
    QImage shot = Screen();
    Save(shot, "view3d-sprites.png");
    const QColor top = shot.pixelColor(ScreenPointOf({0, 0.4f, 0}));
    const QColor bottom = shot.pixelColor(ScreenPointOf({0, -0.4f, 0}));
    EXPECT_TRUE(Near(top, 255, 255, 0, 30)) << "upright: " << Describe(top);
    EXPECT_TRUE(Near(bottom, 0, 255, 255, 30)) << Describe(bottom);
    // The 4 px border keeps 0.1 units however wide the plate: magenta just inside the left edge.
    const QColor border = shot.pixelColor(ScreenPointOf({-1.47f, 0, 0}));
    EXPECT_TRUE(Near(border, 255, 0, 255, 40)) << Describe(border);
    const QColor inside = shot.pixelColor(ScreenPointOf({-1.3f, 0.3f, 0}));
    EXPECT_TRUE(Near(inside, 255, 255, 0, 30)) << Describe(inside);

    // Tiled at 1 x 1 units per tile over 3 x 1.5: the picture repeats, so 1 unit to the right of
    // a yellow point is yellow again.
    sprite.SetDrawMode(SpriteDrawMode::Tiled);
    Settle();
    shot = Screen();
    const QColor a = shot.pixelColor(ScreenPointOf({-1.0f, 0.5f, 0}));
    const QColor b = shot.pixelColor(ScreenPointOf({0.0f, 0.5f, 0}));
    EXPECT_TRUE(Near(a, b.red(), b.green(), b.blue(), 30)) << Describe(a) << " vs " << Describe(b);
}

TEST_F(RenderFixture, LitMeshesAreShadedFaceByFaceAndSeeThroughMaterialsBlend) {
    red->SetActive(false);
    Material& steel = scene.CreateMaterial("steel", Color(0.6f, 0.6f, 0.62f));
    Node& box = scene.CreateNode("lit box");
    box.AddMeshRenderer(Mesh::Box({1.5f, 1.5f, 1.5f}), &steel);
    box.SetLocalEulerAngles({25, 35, 0});
    // A see-through green shell in front of the left part of the box.
    Material& glass = scene.CreateMaterial("glass", Color(0, 1, 0, 0.5f));
    glass.SetLit(false);
    Node& shell = scene.CreateNode("shell");
    shell.AddMeshRenderer(Mesh::Quad({0.6f, 0.6f}), &glass);
    shell.SetLocalPosition({-0.3f, 0, 1.2f});
    Settle();
    const QImage shot = Screen();
    Save(shot, "view3d-lit.png");
    // Sample the three visible faces: top, front-left and front-right of the turned box.
    const QColor top = shot.pixelColor(ScreenPointOf(box.TransformPoint({0, 0.75f, 0.2f})));
    const QColor side = shot.pixelColor(ScreenPointOf(box.TransformPoint({0.75f, -0.2f, 0})));
    const QColor front = shot.pixelColor(ScreenPointOf(box.TransformPoint({0.3f, -0.2f, 0.75f})));
    auto luma = [](QColor c) { return 0.3 * c.red() + 0.59 * c.green() + 0.11 * c.blue(); };
    for (QColor c : {top, side, front}) EXPECT_GT(luma(c), 25) << "lit, not black: " << Describe(c);
    EXPECT_GT(std::max({std::abs(luma(top) - luma(side)), std::abs(luma(top) - luma(front)), std::abs(luma(side) - luma(front))}), 12)
        << "faces shaded differently: " << Describe(top) << " " << Describe(side) << " " << Describe(front);
    // Through the shell the box shows, tinted green: more green than red, but not pure green.
    const QColor through = shot.pixelColor(ScreenPointOf({-0.3f, 0, 1.2f}));
    EXPECT_GT(through.green(), through.red() + 40) << Describe(through);
    EXPECT_GT(through.red(), 20) << "the box beneath shows through: " << Describe(through);
}

int main(int argc, char** argv) {
    // Rendering needs the X server; without one (listing the tests) the offscreen platform does.
    setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
