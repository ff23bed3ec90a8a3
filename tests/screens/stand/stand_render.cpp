// The stand on a real X server: pictures of the ten preset cameras show the machine train in the
// app's colours, and a click on a dimension field in the rendered view selects that field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QQuickWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "tests/platform/qt/run_qt.h"
#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_displacement.h"
#include "screens/stand/stand_feet.h"
#include "screens/stand/stand_setup.h"
#include "screens/stand/stand_world.h"
#include "screens/stand/turn_around_button.h"
#include "tests/screens/plain_screen.h"

using platform::scene3d::Vec3;
using Type = MeasuringStandView::Cameras::Type;

namespace {

using ui_test::ProcessUntil;
using ui_test::RunQt;

using screens_test::PlainScreen;

struct StandRender : ::testing::Test {
    platform::FakeClock clock;
    Devices devices;
    DevicesRotationValidator validator;
    QWidget window;
    platform::scene::SceneManager scenes;
    Stand::StandWorld* world = nullptr;
    BasicAlignment::ScreenManager* manager = nullptr;
    PlainScreen* setup = nullptr;
    PlainScreen* dims = nullptr;
    std::vector<DimensionsFields> selected;

    void SetUp() override {
        devices.Initialize();
        validator.Initialize();
        window.resize(1280, 800);
        window.setStyleSheet("background: transparent;");
        scenes.Register("stand", [this](platform::scene::Scene& s) {
            world = &Stand::StandWorld::AddTo(s, &window);
            manager = &s.CreateObject("Screens").AddComponent<BasicAlignment::ScreenManager>();
            setup = &s.CreateObject("Setup").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            dims = &s.CreateObject("Dimensions").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            manager->SetInitialState(setup);
        });
        scenes.LoadSceneNow("stand");
        window.show();
        ASSERT_NE(world->View(), nullptr);
        ASSERT_TRUE(world->View()->CanRender()) << "needs an X server with OpenGL";
        world->Heads()->EnableProHeads();
        world->Stand()->SetTapRoutes({[](const BasicAlignment::Screen*) { return true; },
                                      [this](DimensionsFields f) { selected.push_back(f); }, dims, nullptr, nullptr});
        manager->EnterInitialState();
        ASSERT_TRUE(ProcessUntil([&] { return world->View()->FramesRendered() > 0; })) << "no frame rendered";
        Settle(3000);
    }
    void TearDown() override { scenes.LoadSceneNow("stand"); }
    // Moves the frame clock on while Qt draws what changed. Qt takes up the frames' pushes every
    // few frames: each take-up renders a real frame of the whole view, and one per frame made a
    // long settle cost seconds of rendering; the pictures read the state the settle ends in.
    void Settle(int ms) {
        int frame = 0;
        for (int t = 0; t < ms; t += 16) {
            clock.Tick();
            if (++frame % 4 == 0) RunQt(2);
        }
        RunQt(60);
    }
    void Save(const QImage& image, const std::string& name) {
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            image.save(QString(dir) + "/" + QString::fromStdString(name) + ".png");
        }
    }
};

bool IsMagenta(QColor c) { return c.red() > 150 && c.blue() > 150 && c.green() < c.red() - 60; }
bool IsCyan(QColor c) { return c.blue() > 150 && c.green() > 120 && c.red() < c.green() - 50; }

TEST_F(StandRender, PicturesOfTheTenPresetCameras) {
    auto& cameras = world->Stand()->CameraControl();
    const QColor clear(18, 18, 18);
    for (int i = 0; i < 10; ++i) {
        const auto type = static_cast<Type>(i);
        // Cut to the camera and take the view's own frame.
        cameras.SetActiveCamera(type, true);
        Settle(200);
        QImage image = world->View()->QuickWidget()->grabFramebuffer();
        ASSERT_FALSE(image.isNull()) << i;
        Save(image, "stand-" + std::to_string(i) + "-" + Stand::CAMERA_NAMES[i]);
        int drawn = 0, magenta = 0, cyan = 0;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - clear.red()) + std::abs(c.green() - clear.green()) + std::abs(c.blue() - clear.blue()) > 24) ++drawn;
                magenta += IsMagenta(c);
                cyan += IsCyan(c);
            }
        }
        const int total = (image.width() / 4) * (image.height() / 4);
        EXPECT_GT(drawn, total / 8) << Stand::CAMERA_NAMES[i] << ": the stand fills the picture";
        if (type == Type::Setup || type == Type::Measurement || type == Type::ExpressSetup || type == Type::Coupling) {
            EXPECT_GT(magenta, 10) << Stand::CAMERA_NAMES[i] << ": the stationary unit's head";
            EXPECT_GT(cyan, 10) << Stand::CAMERA_NAMES[i] << ": the movable unit's head";
        }
    }
}

TEST_F(StandRender, TheSeeThroughMotorShowsWhatIsBehindIt) {
    auto& scene = world->Scene3d();
    auto* motor = world->Stand()->Content().Motor;
    // A point on the motor's body above the shaft, away from the fins' edges.
    const Vec3 p = scene.MainCamera()->WorldToScreenPoint(motor->WorldPosition() + Vec3{0, 0.08f, 0.05f}, scene.ViewportSize());
    const QPoint at(static_cast<int>(p.x), static_cast<int>(p.y));
    auto pixel = [&] { return world->View()->QuickWidget()->grabFramebuffer().pixelColor(at); };
    const QColor opaque = pixel();
    world->Stand()->SetTransparentMotor(true);
    Settle(1600);
    const QColor seeThrough = pixel();
    Save(world->View()->QuickWidget()->grabFramebuffer(), "stand-transparent-motor");
    const int change = std::abs(opaque.red() - seeThrough.red()) + std::abs(opaque.green() - seeThrough.green()) +
                       std::abs(opaque.blue() - seeThrough.blue());
    EXPECT_GT(change, 30) << "opaque " << opaque.name().toStdString() << ", see-through " << seeThrough.name().toStdString();
    world->Stand()->SetTransparentMotor(false);
    Settle(1400);
    const QColor back = pixel();
    EXPECT_LE(std::abs(back.red() - opaque.red()) + std::abs(back.green() - opaque.green()) + std::abs(back.blue() - opaque.blue()), 6);
}

TEST_F(StandRender, AStillStandIsNotRedrawn) {
    // The setup screen current, the heads bound, the orbit and the tap test running every frame:
    // with nothing moving nothing reaches the renderer.
    world->Heads()->BindRotationHeadsToDevices();
    Settle(2000);
    const int before = world->View()->FramesRendered();
    Settle(1000);
    EXPECT_EQ(world->View()->FramesRendered(), before);
    // A unit that turns is drawn.
    devices.AOM().SetAngle(45);
    Settle(600);
    EXPECT_GT(world->View()->FramesRendered(), before);
}

TEST_F(StandRender, AClickOnADimensionFieldSelectsThatField) {
    auto* stand = world->Stand();
    auto& scene = world->Scene3d();
    auto* widget = world->View()->QuickWidget();
    ASSERT_NE(widget, nullptr);
    for (auto name : {DimensionsFields::BetweenFeetM, DimensionsFields::BetweenUnits}) {
        Modules::DimensionField* field = nullptr;
        for (auto& f : stand->Content().Fields) {
            if (f->FieldName() == name) field = f.get();
        }
        ASSERT_NE(field, nullptr);
        const Vec3 p = scene.MainCamera()->WorldToScreenPoint(field->Root()->WorldPosition(), scene.ViewportSize());
        const QPoint at(static_cast<int>(p.x), static_cast<int>(p.y));
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        Settle(50);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
        Settle(50);
        ASSERT_FALSE(selected.empty());
        EXPECT_EQ(selected.back(), name);
        EXPECT_EQ(manager->CurrentState(), dims);
        // Back to the setup screen for the next click, once the lock is over.
        Settle(1300);
        platform::Forget(manager->SwitchState(setup), "switch");
        Settle(1300);
    }
}

TEST_F(StandRender, PicturesOfTheStandControls) {
    auto* stand = world->Stand();
    auto shot = [&](const std::string& name) {
        QImage image = world->View()->QuickWidget()->grabFramebuffer();
        ASSERT_FALSE(image.isNull());
        Save(image, name);
    };
    stand->SetupControl().ChangeCouplingType(Models::CouplingType::SpacerShaft);
    stand->CameraControl().SetActiveCamera(Type::Coupling, true);
    Settle(300);
    shot("stand-spacer-shaft");
    stand->FeetsControl().ShowInstallingPlates({1.234f, std::nullopt, -0.5f, 0.0f}, 0, false);
    stand->CameraControl().SetActiveCamera(Type::SoftFoot, true);
    Settle(6500);
    shot("stand-shim-plates");
    stand->FeetsControl().HideInstallingPlates();
    Settle(1600);
    // As the soft-foot screen shows them: without the value boxes.
    stand->FeetsControl().ShowInstallingPlates({1.234f, std::nullopt, -0.5f, 0.0f}, 0, true);
    Settle(6500);
    shot("stand-shim-plates-without-values");
    stand->FeetsControl().HideInstallingPlates();
    MeasurementResult m;
    m.VerticalOffset = 1;
    m.VerticalFissure = 1;
    platform::Forget(stand->DisplacementControl().ShowDisplacement(EvaluationValueResultMeasurement::Acceptable, {m, {}}, 0,
                                                                   MeasuringStandView::Displacement::Position::Vertical,
                                                                   false, true, false));
    stand->CameraControl().SetActiveCamera(Type::LiveVertical, true);
    Settle(2600);
    shot("stand-displaced-vertical");
    // The axis lines carry the evaluation colour.
    auto* line = stand->Content().MLine;
    EXPECT_TRUE(line->ActiveSelf());
    EXPECT_NEAR(line->GetSpriteRenderer()->GetColor().g, stand->ViewConfig.acceptableColor.g, 1e-3);
}

// Where the pixels of a kind lie across the picture, 0 at the left edge and 1 at the right; -1
// when there are none.
template <class Pred>
double Across(const QImage& image, Pred kind) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (kind(image.pixelColor(x, y))) {
                sum += x;
                ++n;
            }
        }
    }
    return n ? sum / n / image.width() : -1;
}

TEST_F(StandRender, TheTurnedSceneShowsTheTrainFromTheOtherSide) {
    auto* stand = world->Stand();
    auto grab = [&] { return world->View()->QuickWidget()->grabFramebuffer(); };
    // Texts that read differently mirrored.
    stand->SetupControl().SetRpmText("1480");
    stand->SetupControl().SetCouplingText("125");
    stand->CameraControl().SetActiveCamera(Type::Setup, true);
    Settle(300);
    const QImage normal = grab();
    Save(normal, "stand-normal-setup");
    ASSERT_NE(world->TurnAround(), nullptr);
    ActionButton* button = world->TurnAround()->Button();
    button->Clicked().Invoke();
    Settle(1600);
    EXPECT_TRUE(button->Enabled());
    const QImage turned = grab();
    Save(turned, "stand-turned-setup");
    // The stationary unit's head (magenta) was left of the movable one's (cyan) and is now right.
    EXPECT_LT(Across(normal, IsMagenta), Across(normal, IsCyan));
    EXPECT_GT(Across(turned, IsMagenta), Across(turned, IsCyan));
    for (auto type : {Type::RPM, Type::Measurement, Type::LiveVertical, Type::LiveHorizontal}) {
        stand->CameraControl().SetActiveCamera(type, true);
        Settle(300);
        Save(grab(), "stand-turned-" + std::string(Stand::CAMERA_NAMES[static_cast<int>(type)]));
    }
    button->Clicked().Invoke();
    stand->CameraControl().SetActiveCamera(Type::Setup, true);
    Settle(1600);
    const QImage back = grab();
    Save(back, "stand-turned-back-setup");
    EXPECT_LT(Across(back, IsMagenta), Across(back, IsCyan));
}

}  // namespace

int main(int argc, char** argv) {
    // Rendering needs the X server; without one (listing the tests) the offscreen platform does.
    setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
