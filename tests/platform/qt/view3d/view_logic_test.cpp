// The 3D view's logic without rendering (offscreen platform): sprite geometry, tweens of scene
// values on the fake clock, the plain-background fallback, and the merged image strip.
#include <gtest/gtest.h>

#include <QImage>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuaternion>
#include <QQuick3DObject>
#include <QVector3D>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <future>

#include "platform/core/fake_clock.h"
#include "platform/core/log.h"
#include "platform/qt/panel.h"
#include "platform/qt/text_element.h"
#include "platform/qt/view3d/images.h"
#include "platform/qt/view3d/mesh_geometry.h"
#include "platform/qt/view3d/scene_mirror.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/qt/view3d/tween3d.h"

using namespace platform;
using namespace platform::scene3d;
using platform::view3d::MeshGeometry;

// Corners keep their size of border pixels divided by pixels per unit, here 10 / 100 = 0.1 units,
// whatever size the sprite is drawn at. The same idx vector goes into the three calls in turn.
TEST(View3dSprites, NineSliceKeepsBordersAndTilingRepeats) {
    // 100x40 px image with 10 px borders, 100 px per unit; drawn 3 x 1 units.
    Sprite s{"x.png", 100, 40, 10, 10, 10, 10, 100};
    std::vector<uint32_t> idx;
    auto v = MeshGeometry::SpriteVertices(s, SpriteDrawMode::Sliced, {3, 1}, idx);
    // Three columns by three rows make nine quads, with 4 vertices and two triangles (6 indices)
    // for a quad: 9 x 4 = 36 and 9 x 6 = 54. ASSERT stops the test here, because the lines below
    // index into v.
    ASSERT_EQ(v.size(), 36u);
    ASSERT_EQ(idx.size(), 54u);
    // The lower-left corner quad: 0.1 x 0.1 units, uv up to the border.
    EXPECT_FLOAT_EQ(v[0].Position.x, -1.5f);
    // Vertex 1 lies to the right of vertex 0 and vertex 2 above it. The mesh is centred on the
    // origin, so 3 x 1 units start at (-1.5, -0.5); adding the 0.1 border gives x = -1.4 and y =
    // -0.4.
    EXPECT_FLOAT_EQ(v[1].Position.x, -1.4f);
    EXPECT_FLOAT_EQ(v[2].Position.y, -0.4f);
    // Uv is a share of the image, not of the drawn size: 10 of 100 px across is 0.1, and 10 of 40
    // px up is 0.25.
    EXPECT_FLOAT_EQ(v[1].Uv.x, 0.1f);
    EXPECT_FLOAT_EQ(v[2].Uv.y, 0.25f);
    // Smaller than both borders: they shrink evenly and the middle column vanishes.
    v = MeshGeometry::SpriteVertices(s, SpriteDrawMode::Sliced, {0.1f, 1}, idx);
    // Both start outside the expected range of -0.05 to 0.05, so they are sure to be replaced by
    // real vertex positions.
    float minX = 1, maxX = -1;
    for (auto& p : v) {
        minX = std::min(minX, p.Position.x);
        maxX = std::max(maxX, p.Position.x);
    }
    // The two borders want 0.1 + 0.1 = 0.2 units but the sprite is 0.1 wide, so both are halved to
    // 0.05 and meet at x = 0. Unshrunk they would overlap or stick out of the requested size.
    EXPECT_FLOAT_EQ(minX, -0.05f);
    EXPECT_FLOAT_EQ(maxX, 0.05f);
    // Two columns remain, while a height of 1 still holds three rows: 2 x 3 quads x 4 vertices =
    // 24.
    EXPECT_EQ(v.size(), 24u);
    // Tiled: one tile is 1 x 0.4 units, so 2.5 x 2 repeats over 2.5 x 0.8.
    v = MeshGeometry::SpriteVertices(s, SpriteDrawMode::Tiled, {2.5f, 0.8f}, idx);
    // Tiling adds no geometry. One quad carries uv beyond 1 and the texture repeats over it: 2.5 /
    // 1 = 2.5 across and 0.8 / 0.4 = 2 up, both read at the upper right vertex.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[2].Uv.x, 2.5f);
    EXPECT_FLOAT_EQ(v[2].Uv.y, 2.0f);
}

// Two tweens run on the material and two on the node, with different lengths and one delay, so a
// single 500 ms step finds some of them halfway and others finished.
TEST(View3dTweens, SceneValuesTweenOnTheFrameClockAndStopWithTheirTarget) {
    FakeClock clock;
    Scene scene;
    Node& n = scene.CreateNode("motor");
    Material& m = scene.CreateMaterial("see-through", Color(1, 1, 1, 1));
    m.SetFloat("_Smoothness", 0.5f);
    auto a = view3d::tween3d::Alpha(m, 0.0f, 1000).SetEase(QEasingCurve::Linear);
    auto f = view3d::tween3d::Float(m, "_Smoothness", 0.0f, 1000).SetDelay(200).SetEase(QEasingCurve::Linear);
    auto p = view3d::tween3d::LocalPosition(n, {2, 0, 0}, 500).SetEase(QEasingCurve::Linear);
    auto r = view3d::tween3d::LocalEulerAngles(n, {0, 0, 90}, 500).SetEase(QEasingCurve::Linear);
    clock.Tick(0);
    clock.Advance(500);
    // Linear from 1 to 0 over 1000 ms, so 500 ms leave 0.5. The tolerance of 0.02 equals 20 ms of
    // such a tween, which leaves room for the frame a tween starts on.
    EXPECT_NEAR(m.Alpha(), 0.5f, 0.02f);
    // Three tenths of the way from 0.5 to 0 is 0.5 x 0.7 = 0.35. If the delay were ignored, the
    // value would be 0.25.
    EXPECT_NEAR(m.GetFloat("_Smoothness"), 0.35f, 0.02f) << "0.3 s into its 1 s after the 0.2 s delay";
    // The node's tweens last exactly the 500 ms that have passed, so they must stand on their end
    // values.
    EXPECT_NEAR(n.LocalPosition().x, 2.0f, 1e-4f);
    EXPECT_NEAR(n.LocalEulerAngles().z, 90.0f, 0.05f);
    // Tweens are found by the address of their target. The alpha and the smoothness tween share
    // the material, hence 2; the node's tweens don't count.
    EXPECT_EQ(tween::KillTweensOf(&m), 2);
    const float stopped = m.Alpha();
    // These 500 ms would have taken the alpha down to 0 if its tween were still alive, so an
    // unchanged value shows that it really stopped.
    clock.Advance(500);
    EXPECT_FLOAT_EQ(m.Alpha(), stopped);
}

TEST(View3dFallback, WithoutRenderingTheViewIsAPlainBackgroundAndPicksStillWork) {
    FakeClock clock;
    Scene scene;
    scene.SetClearColor(Color::FromRgba8(18, 18, 18));
    Node& camNode = scene.CreateNode("Main Camera");
    // The camera is not turned and the box at the origin is what the centre pick hits below, so it
    // looks along negative z from 5 units away.
    camNode.SetLocalPosition({0, 0, 5});
    scene.SetMainCamera(&camNode.AddCamera());
    Node& box = scene.CreateNode("box");
    // A collider without any renderer: picking works from the scene's colliders and needs nothing
    // drawn.
    box.AddBoxCollider({1, 1, 1});

    QWidget window;
    window.resize(400, 300);
    // The capture must exist before the views are created, or a warning logged during their
    // creation would be missed.
    Log::ScopedCapture log;
    auto* view = view3d::SceneView::CreateUnder(window, scene, {false});
    auto* second = view3d::SceneView::CreateUnder(window, scene, {false});
    // The second option asks for a start in steps. With rendering off there is nothing to spread
    // over frames, so this view must end up as the same plain background, also after a tick.
    auto* stepped = view3d::SceneView::CreateUnder(window, scene, {false, true});
    EXPECT_FALSE(view->CanRender());
    EXPECT_FALSE(stepped->CanRender()) << "no steps to wait for";
    clock.Tick();
    EXPECT_EQ(stepped->QuickWidget(), nullptr);
    ASSERT_NE(view->Widget(), nullptr);
    EXPECT_EQ(view->Widget()->parentWidget(), &window);
    EXPECT_EQ(view->Widget()->geometry(), window.rect());
    int warnings = 0;
    for (auto& l : log.Lines()) warnings += l.Text.find("cannot render") != std::string::npos;
    // Zero is accepted too: another test in the same process may already have used up the one
    // warning. Three views here must not bring more than one.
    EXPECT_LE(warnings, 1) << "logged once per run";
    // Qt holds back resize events of a hidden window until it is shown. Showing it first makes the
    // resize reach the view at once.
    window.show();
    window.resize(800, 600);
    EXPECT_EQ(view->Widget()->size(), QSize(800, 600));
    EXPECT_EQ(scene.ViewportSize(), (Vec2{800, 600}));
    // (400, 300) is the centre of the resized 800 x 600 view, so the ray runs down the camera's
    // axis into the box. A view still using the old 400 x 300 size would take this point for its
    // lower right corner and miss.
    auto hit = view->Pick(QPointF(400, 300), 50);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->HitNode, &box);
    EXPECT_FALSE(view->Pick(QPointF(5, 5), 50).has_value());
    // Without a renderer the caller gets a null image, so code that uses Render has to check for
    // it.
    EXPECT_TRUE(view->Render({}, QSize(10, 10)).isNull());
    // Deleting its widget is how a view is taken down while window and scene live on. The window
    // must then have no child widgets left, which would also reveal a helper widget left behind.
    delete stepped->Widget();
    delete second->Widget();
    delete view->Widget();
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

// The start-up's warm-up of the shader compiler runs on a worker thread: its program must
// compile there, or the GUI thread's first material pays for the compiler's tables again.
TEST(View3dShaderCompiler, TheWarmUpProgramCompilesOnAWorkerThread) {
    // The launch policy is given explicitly because the default one may run the function on the
    // calling thread inside get(), and then no worker thread would be tested. get() waits for the
    // result.
    EXPECT_TRUE(std::async(std::launch::async, &view3d::SceneView::WarmUpShaderCompiler).get());
    EXPECT_TRUE(view3d::SceneView::WarmUpShaderCompiler()) << "and again, once the tables exist";
}

TEST(View3dImages, MergeLinesSpritesUpOnTheBottomEdgeOverWhite) {
    QTemporaryDir dir;
    const QString atlas = dir.filePath("atlas.png");
    QImage img(40, 20, QImage::Format_RGBA8888);
    // The atlas holds two sprites side by side: red in columns 0 to 19 and blue in columns 20 to
    // 39.
    img.fill(Qt::red);
    for (int y = 0; y < 20; ++y) {
        for (int x = 20; x < 40; ++x) img.setPixelColor(x, y, Qt::blue);
    }
    ASSERT_TRUE(img.save(atlas));
    // Red half at full size, blue half at half height, both scaled by 2.
    std::vector<Sprite> sprites{{atlas.toStdString(), 20, 20, 0, 0, 0, 0, 100, 0, 0},
                                {atlas.toStdString(), 20, 10, 0, 0, 0, 0, 100, 20, 5}};
    const std::string out = dir.filePath("strip.jpg").toStdString();
    // The last two sprite fields are the region's offset in the atlas, so the second sprite is the
    // 20 x 10 px cut at (20, 5), which is entirely blue.
    view3d::Images::MergeAndSave(sprites, out, 2.0f);
    QImage strip(QString::fromStdString(out));
    // Widths add up and the tallest sprite sets the height: (20 + 20) x 2 = 80 by 20 x 2 = 40.
    ASSERT_EQ(strip.size(), QSize(80, 40));
    // JPEG is lossy, so colours are compared within 40 per channel. The sampled columns 20 and 60
    // are the middles of the two sprites, away from the seam where colours bleed into one another.
    auto near = [](QColor c, QColor e) {
        return std::abs(c.red() - e.red()) < 40 && std::abs(c.green() - e.green()) < 40 && std::abs(c.blue() - e.blue()) < 40;
    };
    EXPECT_TRUE(near(strip.pixelColor(20, 20), Qt::red));
    // The blue sprite is 10 x 2 = 20 px high and stands on the bottom edge, so it covers rows 20
    // to 39. Row 35 is inside it and row 5 is background.
    EXPECT_TRUE(near(strip.pixelColor(60, 35), Qt::blue)) << "lower edge";
    EXPECT_TRUE(near(strip.pixelColor(60, 5), Qt::white)) << "above the shorter sprite";

    Log::ScopedCapture log;
    // An empty list is logged and leaves no file behind, whereas a path that can't be written
    // throws. Callers have to handle the two cases differently.
    view3d::Images::MergeAndSave({}, dir.filePath("none.jpg").toStdString(), 1);
    EXPECT_TRUE(log.Contains("No sprites to merge!"));
    EXPECT_FALSE(QFile::exists(dir.filePath("none.jpg")));
    EXPECT_THROW(view3d::Images::MergeAndSave(sprites, "/nonexistent-dir/x.jpg", 1), std::runtime_error);
}

// A 400x300 window with the 3D view (not rendering) filling it.
class View3dPointer : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        view = view3d::SceneView::CreateUnder(window, scene, {false});
    }
    // A panel over the whole view, as the screens' panels lie over it.
    ui::Panel* AddPanel() {
        // The window owns the panel through the Qt parent, so tests don't delete it.
        auto* panel = new ui::Panel();
        panel->setParent(&window);
        panel->setGeometry(window.rect());
        return panel;
    }

    // Members are destroyed in reverse order: the window with the view's widget and the panels
    // goes first, then the scene, then the clock. Keep the scene above the window, since the view
    // is built on it.
    FakeClock clock;
    Scene scene;
    QWidget window;
    view3d::SceneView* view = nullptr;
};

TEST_F(View3dPointer, PressesAreSeenForOneFrameAndKnowWhetherTheyHitTheUi) {
    auto* panel = AddPanel();
    auto* button = new QWidget(panel);
    button->setGeometry(10, 10, 50, 50);
    window.show();
    panel->show();
    // The panel has to lie above the view's widget, as presses go to the panel and the view must
    // still learn of them.
    panel->raise();
    clock.Tick();

    // The press arrives between two frames. PressedThisFrame is set by the next tick and cleared
    // by the one after it, so code that runs once a frame sees a press exactly once.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(view->Pointer().PressedThisFrame) << "seen from the next frame";
    clock.Tick();
    auto p = view->Pointer();
    EXPECT_TRUE(p.PressedThisFrame);
    EXPECT_TRUE(p.Pressed);
    EXPECT_FALSE(p.OverUi) << "a panel's bare background is not UI";
    // The panel covers the window from its origin, so the panel's coordinates are the view's too.
    EXPECT_EQ(p.Position, (Vec2{200, 150}));
    clock.Tick();
    EXPECT_FALSE(view->Pointer().PressedThisFrame);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(200, 150));
    // No tick in between: Pressed follows the release at once, unlike PressedThisFrame.
    EXPECT_FALSE(view->Pointer().Pressed);

    // A child widget of the panel does count as UI, though the panel's own background does not.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
    clock.Tick();
    EXPECT_TRUE(view->Pointer().PressedThisFrame);
    EXPECT_TRUE(view->Pointer().OverUi);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));

    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(100, 100));
    // Like Pressed, the right button's state is current without a tick.
    EXPECT_TRUE(view->Pointer().RightButton);
    QTest::mouseMove(panel, QPoint(130, 100));
    clock.Tick();
    // The axis gives a tenth of the pixels moved since the last frame: (130 - 100) x 0.1 = 3. A
    // frame without movement brings it back to 0 even while the button is still down.
    EXPECT_FLOAT_EQ(view->Axis("Mouse X"), 3.0f) << "30 px of movement in this frame";
    clock.Tick();
    EXPECT_FLOAT_EQ(view->Axis("Mouse X"), 0.0f);
    QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(130, 100));
    EXPECT_FALSE(view->Pointer().RightButton);
}

TEST_F(View3dPointer, AnElementThatDrawsNothingIsNotUiButOneWithABackgroundOrTextIs) {
    auto* panel = AddPanel();
    // A full-window holder of the screens' panels, as the app has, with a panel of its own.
    auto* holder = new ui::Element();
    // Growing makes the holder fill the panel, so it lies under the pointer nearly everywhere. If
    // it counted as UI, presses meant for the scene would be blocked.
    holder->Style().SetFlexGrow(1);
    panel->Add(holder);
    auto* card = new ui::Element();
    card->Style().SetWidth(ui::Length::Px(100));
    card->Style().SetHeight(ui::Length::Px(60));
    card->Style().SetBackgroundColor(QColor(30, 30, 30));
    holder->Add(card);
    auto* label = new ui::Label("3");
    holder->Add(label);
    window.show();
    panel->show();
    panel->raise();
    // The rows below take the centre of the widgets' rectangles, which have their real sizes only
    // after the layout has run.
    panel->LayoutNow();
    clock.Tick();

    struct Row {
        QWidget* at;
        bool overUi;
    };
    const Row rows[] = {{holder, false}, {card, true}, {label, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at->metaObject()->className());
        // The middle of the holder's lower part: neither the card nor the label is there.
        const QPoint local = row.at == holder ? QPoint(200, 250) : row.at->rect().center();
        QTest::mousePress(row.at, Qt::LeftButton, {}, local);
        clock.Tick();
        EXPECT_TRUE(view->Pointer().PressedThisFrame);
        EXPECT_EQ(view->Pointer().OverUi, row.overUi);
        QTest::mouseRelease(row.at, Qt::LeftButton, {}, local);
        // This extra frame ends the press, so the next row's PressedThisFrame can't be left over
        // from this one.
        clock.Tick();
    }
}

namespace {
// The mirror over a Qt Quick 3D tree in an engine without a window: what it pushes can be read
// back from the Qt objects without rendering.
struct MirrorFixture : ::testing::Test {
    Scene scene;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QObject> camera;
    // Stands in for the object that holds the default lights' switch. A plain QObject is enough,
    // because the mirror's writes can be read back as a dynamic property.
    QObject frame;
    std::unique_ptr<view3d::SceneMirror> mirror;
    Scene::Changes changes;

    // Call it after filling the scene: the build takes in what is there by then, and later changes
    // need Push. With held set, the drawables stay out of the picture until Release.
    void Make(bool held = false) {
        frame.setProperty("defaultLights", true);
        QQmlComponent node(&engine);
        node.setData("import QtQuick3D\nNode {}\n", QUrl());
        // create() hands the new object to its caller, so the fixture keeps it in a unique_ptr.
        root.reset(node.create());
        QQmlComponent cam(&engine);
        cam.setData("import QtQuick3D\nPerspectiveCamera {}\n", QUrl());
        camera.reset(cam.create());
        mirror = std::make_unique<view3d::SceneMirror>(engine, scene, qobject_cast<QQuick3DObject*>(root.get()), camera.get(),
                                                       nullptr, &frame);
        // Drops the changes recorded while the scene was being filled. The build covers them, and
        // the first Push then carries just what the test changed afterwards.
        scene.TakeChanges(changes);
        if (held) {
            mirror->BuildHeld();
        } else {
            mirror->Build();
        }
    }
    // Scene changes are collected and reach the Qt objects when applied here, so a test has to
    // push before it reads a Qt property.
    void Push() {
        scene.TakeChanges(changes);
        mirror->Apply(changes);
    }
    void TearDown() override {
        // The mirror was given the root, the camera and the engine, so it goes first. The Qt
        // objects follow while the engine, a member, still exists.
        mirror.reset();
        camera.reset();
        root.reset();
    }
};
}  // namespace

TEST_F(MirrorFixture, PushesTransformsVisibilityMaterialsAndRemovals) {
    Node& parent = scene.CreateNode("parent");
    Node& child = parent.CreateChild("child");
    Material& m = scene.CreateMaterial("motor", Color(0.5f, 0.5f, 0.5f));
    child.AddMeshRenderer(Mesh::Box(), &m);
    Make();
    QObject* qChild = mirror->QtNode(child.Id());
    ASSERT_NE(qChild, nullptr);
    // The Qt nodes are nested like the scene's, so a parent's transform and visibility carry over
    // to its children without being pushed for them.
    EXPECT_EQ(qobject_cast<QQuick3DObject*>(qChild)->parentItem(), mirror->QtNode(parent.Id()));

    child.SetLocalPosition({1, 2, 3});
    child.SetLocalEulerAngles({0, 90, 0});
    parent.SetActive(false);
    m.SetAlpha(0.25f);
    m.SetFloat("_Smoothness", 0.2f);
    Push();
    // Positions pass over unchanged, with no swapped axis or change of unit.
    EXPECT_EQ(qChild->property("position").value<QVector3D>(), QVector3D(1, 2, 3));
    const QQuaternion r = qChild->property("rotation").value<QQuaternion>();
    EXPECT_NEAR(r.toEulerAngles().y(), 90.0f, 0.01f);
    EXPECT_FALSE(mirror->QtNode(parent.Id())->property("visible").toBool());
    QQmlListReference mats(mirror->QtModel(child.Id()), "materials");
    ASSERT_EQ(mats.count(), 1);
    EXPECT_FLOAT_EQ(mats.at(0)->property("opacity").toFloat(), 0.25f);
    // Qt's material has roughness where the scene has smoothness, so the value is turned round: 1
    // - 0.2 = 0.8.
    EXPECT_NEAR(mats.at(0)->property("roughness").toFloat(), 0.8f, 1e-6f);
    const QMetaProperty alphaMode = mats.at(0)->metaObject()->property(mats.at(0)->metaObject()->indexOfProperty("alphaMode"));
    // The mode is compared by its key name, read through the meta-object, so the test doesn't
    // depend on the enum's numbers. The material was opaque when built; an alpha of 0.25 must
    // switch it to blending.
    EXPECT_STREQ(alphaMode.enumerator().valueToKey(mats.at(0)->property("alphaMode").toInt()), "Blend");

    // Reparenting and removal reach the Qt tree.
    Node& other = scene.CreateNode("other");
    child.SetParent(&other);
    Push();
    EXPECT_EQ(qobject_cast<QQuick3DObject*>(qChild)->parentItem(), mirror->QtNode(other.Id()));
    const size_t before = mirror->ObjectCount();
    // The id is copied before Destroy, so the lookup afterwards needs no access to the removed
    // node.
    const uint64_t id = child.Id();
    child.Destroy();
    Push();
    EXPECT_EQ(mirror->QtNode(id), nullptr);
    // The child takes its model along, yet the count falls by one.
    EXPECT_EQ(mirror->ObjectCount(), before - 1);
}

// Qt Quick 3D draws alpha-tested surfaces with the opaque ones, before blended ones. A blended
// plate would be sorted against its text by distance, and lying so close together either could end
// up on top.
TEST_F(MirrorFixture, ALabelsOpaquePlateIsAlphaTestedSoItsTextLiesOverIt) {
    Node& label = scene.CreateNode("label");
    Node& plate = label.CreateChild("Background");
    plate.AddSpriteRenderer();
    Node& faded = label.CreateChild("Faded");
    faded.AddSpriteRenderer().SetColor(Color(1, 1, 1, 0.5f));
    label.CreateChild("Text").AddTextLabel().SetText("1500");
    Node& field = scene.CreateNode("field");
    field.AddTextLabel().SetText("0.12");
    Node& icon = field.CreateChild("Icon");
    icon.AddSpriteRenderer();
    Node& line = scene.CreateNode("line");
    line.AddSpriteRenderer();
    Make();
    // Anything but exactly one material gives "none", so a missing model shows up as a readable
    // mismatch, not as a crash.
    auto mode = [&](const Node& n) {
        QQmlListReference mats(mirror->QtModel(n.Id()), "materials");
        QObject* m = mats.count() == 1 ? mats.at(0) : nullptr;
        if (!m) return std::string("none");
        const QMetaProperty p = m->metaObject()->property(m->metaObject()->indexOfProperty("alphaMode"));
        return std::string(p.enumerator().valueToKey(m->property("alphaMode").toInt()));
    };
    EXPECT_EQ(mode(plate), "Mask") << "beside its text";
    EXPECT_EQ(mode(icon), "Mask") << "under a label's node";
    EXPECT_EQ(mode(faded), "Blend") << "see-through";
    EXPECT_EQ(mode(line), "Blend") << "no text near";
    // Fading the plate out blends it again.
    plate.GetSpriteRenderer()->SetColor(Color(1, 1, 1, 0.2f));
    // The mode is decided again when a colour change is pushed, not just at the build.
    Push();
    EXPECT_EQ(mode(plate), "Blend");
}

TEST_F(MirrorFixture, CameraLabelsAndSpriteOrder) {
    Node& camNode = scene.CreateNode("Main Camera");
    Camera& cam = camNode.AddCamera();
    cam.SetLens({35, 0.05f, 50});
    scene.SetMainCamera(&cam);
    Node& holder = scene.CreateNode("holder");
    // The turned parent makes the label's check meaningful: its own rotation has to cancel these
    // 40 degrees before it can match the camera.
    holder.SetLocalEulerAngles({0, 40, 0});
    Node& labelNode = holder.CreateChild("label");
    auto& label = labelNode.AddTextLabel();
    label.SetText("Rpm");
    label.SetSize(0.064f);
    // Layers are listed from back to front; the sprites below refer to them by name.
    scene.SetSortingLayers({"Back", "Front"});
    Node& back = scene.CreateNode("back");
    back.AddSpriteRenderer().SetSortingLayerName("Back");
    Node& front = scene.CreateNode("front");
    front.AddSpriteRenderer().SetSortingLayerName("Front");
    Make();

    camNode.SetLocalPosition({0, 1, 4});
    camNode.SetLocalEulerAngles({-10, 20, 0});
    Push();
    EXPECT_EQ(camera->property("position").value<QVector3D>(), QVector3D(0, 1, 4));
    EXPECT_FLOAT_EQ(camera->property("fieldOfView").toFloat(), 35.0f);
    // The label faces the camera: its world rotation is the camera's.
    QObject* q = mirror->QtLabel(labelNode.Id());
    ASSERT_NE(q, nullptr);
    const QQuaternion local = q->property("rotation").value<QQuaternion>();
    // The Qt label hangs under its node, so its world rotation is the node's times its own. Quat
    // takes the scalar part first.
    const Quat world = labelNode.WorldRotation() * Quat{local.scalar(), local.x(), local.y(), local.z()};
    EXPECT_LT(Quat::Angle(world, camNode.WorldRotation()), 0.05f);
    EXPECT_EQ(q->property("text").toString(), "Rpm");
    // A text size of 0.064 becomes a scale of 0.001, which is 0.064 / 64.
    EXPECT_NEAR(q->property("scale").value<QVector3D>().x(), 0.001f, 1e-7f);
    // The later draw-order group sits a hair in front.
    const float zBack = mirror->QtModel(back.Id())->property("z").toFloat();
    const float zFront = mirror->QtModel(front.Id())->property("z").toFloat();
    // Both nodes stand at the same place, so the difference comes from the layers alone. The test
    // fixes the order and leaves the size of the gap open.
    EXPECT_GT(zFront, zBack);

    // The scene's own light replaces the default ones, and they come back when it goes.
    EXPECT_TRUE(frame.property("defaultLights").toBool());
    Node& sun = scene.CreateNode("sun");
    sun.AddLight().SetBrightness(0.7f);
    Push();
    // The switch sits on the frame object and turns when the light's arrival or removal is pushed.
    EXPECT_FALSE(frame.property("defaultLights").toBool());
    ASSERT_NE(mirror->QtLight(sun.Id()), nullptr);
    EXPECT_FLOAT_EQ(mirror->QtLight(sun.Id())->property("brightness").toFloat(), 0.7f);
    sun.Destroy();
    Push();
    EXPECT_TRUE(frame.property("defaultLights").toBool());
}

TEST_F(View3dPointer, TouchesReachOrbitCamerasPhaseByPhase) {
    window.show();
    QPointingDevice* device = QTest::createTouchDevice();
    clock.Tick();
    // The touch sequence is sent when this temporary object is destroyed at the end of the
    // statement, so points chained in one statement arrive as one event.
    QTest::touchEvent(&window, device).press(0, QPoint(100, 100));
    clock.Tick();
    const TouchInput& first = view->Touches();
    EXPECT_TRUE(first.TouchScreenPresent);
    ASSERT_EQ(first.Touches.size(), 1u);
    EXPECT_EQ(first.Touches[0].Phase, TouchPhase::Began);
    // A first finger also acts as the pointer, so code that knows only presses works with touch.
    EXPECT_TRUE(view->Pointer().PressedThisFrame);

    QTest::touchEvent(&window, device).move(0, QPoint(130, 90)).press(1, QPoint(200, 100));
    clock.Tick();
    const TouchInput& second = view->Touches();
    ASSERT_EQ(second.Touches.size(), 2u);
    EXPECT_EQ(second.Touches[0].Phase, TouchPhase::Moved);
    // The delta is counted from the last frame's position, with y growing downwards: (130 - 100,
    // 90 - 100) = (30, -10).
    EXPECT_EQ(second.Touches[0].DeltaPosition, (Vec2{30, -10}));
    EXPECT_EQ(second.Touches[1].Phase, TouchPhase::Began);

    clock.Tick();
    // A finger that is down but sent nothing since the last frame stays in the list as Stationary.
    EXPECT_EQ(view->Touches().Touches[0].Phase, TouchPhase::Stationary);
    QTest::touchEvent(&window, device).release(0, QPoint(130, 90)).release(1, QPoint(200, 100));
    clock.Tick();
    // Lifted fingers remain for one more frame as Ended, so a camera can finish its gesture. The
    // frame after that drops them.
    ASSERT_EQ(view->Touches().Touches.size(), 2u);
    EXPECT_EQ(view->Touches().Touches[0].Phase, TouchPhase::Ended);
    clock.Tick();
    EXPECT_TRUE(view->Touches().Touches.empty());
    EXPECT_FALSE(view->Pointer().Pressed);
}

// Held, the scene is out of the picture; each warm-up step shows one drawable of a kind not drawn
// yet, at zero scale, and the release shows everything as the scene is by then.
TEST_F(MirrorFixture, AHeldSceneDrawsOneDrawableOfEachKindUnseenThenShowsAll) {
    Material& grey = scene.CreateMaterial("grey", Color(0.5f, 0.5f, 0.5f));
    Material& steel = scene.CreateMaterial("steel", Color(0.7f, 0.7f, 0.7f));
    // An alpha below 1 needs blending, which makes the cover a different kind from the opaque
    // motor and pump.
    Material& glass = scene.CreateMaterial("glass", Color(1, 1, 1, 0.4f));
    Material& glow = scene.CreateMaterial("glow", Color(1, 1, 1));
    glow.SetColor("_Emission", Color(1, 0, 0));
    Node& motor = scene.CreateNode("motor");
    motor.AddMeshRenderer(Mesh::Box(), &grey);
    Node& pump = scene.CreateNode("pump");  // another opaque plain material: the motor's kind
    pump.AddMeshRenderer(Mesh::Box(), &steel);
    Node& cover = scene.CreateNode("cover");
    cover.AddMeshRenderer(Mesh::Box(), &glass);
    Node& hidden = scene.CreateNode("hidden");  // out of view: no turn
    hidden.AddMeshRenderer(Mesh::Box(), &glow);
    hidden.SetActive(false);
    Node& plate = scene.CreateNode("plate");
    plate.AddSpriteRenderer();
    Node& caption = scene.CreateNode("caption");
    caption.AddTextLabel().SetText("Rpm");
    caption.GetTextLabel()->SetSize(0.064f);
    Make(true);
    // These pointers are fetched once and used to the end, so the test also relies on the mirror
    // keeping its Qt objects through pushes, warm-up and release.
    const std::vector<std::pair<const char*, QObject*>> drawables = {
        {"motor", mirror->QtModel(motor.Id())}, {"pump", mirror->QtModel(pump.Id())},
        {"cover", mirror->QtModel(cover.Id())}, {"hidden", mirror->QtModel(hidden.Id())},
        {"plate", mirror->QtModel(plate.Id())}, {"caption", mirror->QtLabel(caption.Id())}};
    // Reads the drawable's own flag, not whether its parents are visible. That is why "hidden" can
    // appear after the release although its node is off.
    auto shown = [&] {
        std::vector<std::string> names;
        for (const auto& [name, q] : drawables) {
            if (q && q->property("visible").toBool()) names.push_back(name);
        }
        return names;
    };
    auto scale = [&](const char* name) {
        for (const auto& [n, q] : drawables) {
            if (std::string(n) == name) return q->property("scale").value<QVector3D>();
        }
        // An unknown name gives a scale that none of the checks expects, so a typing error fails
        // the test.
        return QVector3D(-1, -1, -1);
    };
    for (const auto& [name, q] : drawables) ASSERT_NE(q, nullptr) << name;
    EXPECT_TRUE(mirror->Held());
    EXPECT_TRUE(shown().empty()) << "nothing of a held scene is in the picture";

    // A change while held is pushed but not shown.
    pump.GetMeshRenderer()->SetEnabled(false);
    // Off and on again leaves the renderer enabled but records a change. Applying it must not make
    // the pump visible while the scene is held.
    pump.GetMeshRenderer()->SetEnabled(true);
    Push();
    EXPECT_TRUE(shown().empty());

    std::vector<std::vector<std::string>> steps;
    // A step puts the previous drawable back before showing the next, and the call returns false
    // once no kind is left.
    while (mirror->WarmUpNext()) {
        steps.push_back(shown());
        ASSERT_EQ(steps.back().size(), 1u) << "one drawable a step";
        EXPECT_EQ(scale(steps.back()[0].c_str()), QVector3D(0, 0, 0)) << steps.back()[0] << " is drawn at zero scale";
        // Bounds the loop: if WarmUpNext kept returning true, the test would fail here and not
        // hang.
        ASSERT_LE(steps.size(), drawables.size()) << "the steps end";
    }
    // Six drawables give four steps: the pump shares the motor's kind, and the hidden node is
    // inactive.
    const std::vector<std::vector<std::string>> expected = {{"motor"}, {"cover"}, {"plate"}, {"caption"}};
    EXPECT_EQ(steps, expected) << "one turn per kind in view, in the scene's order";
    EXPECT_TRUE(shown().empty()) << "the last one is put back";
    EXPECT_FALSE(mirror->WarmUpNext()) << "no turn twice";

    // Shown at the release as the scene is then: the motor switched off meanwhile stays out.
    motor.GetMeshRenderer()->SetEnabled(false);
    Push();
    mirror->Release();
    EXPECT_FALSE(mirror->Held());
    // The inactive node's model is on, under its node that is off.
    EXPECT_EQ(shown(), (std::vector<std::string>{"pump", "cover", "hidden", "plate", "caption"}));
    // The motor is checked too: although it stays invisible, its zero scale must be undone, or it
    // would not appear when switched on later.
    for (const char* name : {"motor", "cover", "plate"}) EXPECT_EQ(scale(name), QVector3D(1, 1, 1)) << name;
    EXPECT_NEAR(scale("caption").x(), 0.001f, 1e-7f) << "the label's own scale is back";
    EXPECT_FALSE(mirror->QtNode(hidden.Id())->property("visible").toBool());
}
