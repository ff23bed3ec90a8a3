// The live alignment screen over the rendered 3D stand on a real X server, two emulated units
// feeding it: a picture of the movable machine displaced by a live reading, with the values of
// the plane over it. Written to $AO_GALLERY_DIR when it is set; the grade colours are checked by
// pixel.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

#include "alignment/models/results_measurement.h"
#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/results/live_screen.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_world.h"
#include "tests/platform/qt/run_qt.h"
#include "live_fixture.h"
#include "tests/screens/plain_screen.h"
#include "tests/support/qt_main/x_server_main.h"

namespace {

using BasicAlignment::Screen;
using BasicAlignment::ScreenManager;
using screens_test::PlainScreen;
using ui_test::ProcessUntil;
using ui_test::RunQt;

class LivePictures : public live_test::LiveUnitsFixture {
public:
    void SetUp() override {
        SetUpUnits();

        window.resize(1280, 800);
        window.setStyleSheet("background: transparent;");
        panel = new platform::ui::Panel();
        panel->setParent(&window);
        panel->setGeometry(0, 0, 1280, 800);
        content = new platform::ui::Element();
        content->Style().SetFlexGrow(1);
        panel->Add(content);
        scenes.Register("live", [this](platform::scene::Scene& scene) {
            world = &Stand::StandWorld::AddTo(scene, &window);
            manager = &scene.CreateObject("ScreenManager").AddComponent<ScreenManager>();
            resultScreen = &scene.CreateObject("Results").AddComponent<PlainScreen>(manager, AlignmentSteps::RESULTS);
            measureScreen = &scene.CreateObject("Measure").AddComponent<PlainScreen>(manager, AlignmentSteps::MEASURE);
            LiveScreen::References refs;
            refs.ScreenContent = content;
            refs.ResultScreen = resultScreen;
            refs.MeasurementScreen = measureScreen;
            refs.Guard = &guard;
            screen = &scene.CreateObject("Live").AddComponent<LiveScreen>(manager, refs);
            manager->SetInitialState(resultScreen);
        });
        scenes.LoadSceneNow("live");
        movableRest = world->Stand()->Content().MPart->LocalPosition();
        window.show();
        panel->raise();
        ASSERT_NE(world->View(), nullptr);
        ASSERT_TRUE(world->View()->CanRender()) << "needs an X server with OpenGL";
        world->Heads()->EnableProHeads();
        manager->EnterInitialState();
        ASSERT_TRUE(ProcessUntil([&] { return world->View()->FramesRendered() > 0; })) << "no frame rendered";
        Settle(500);

        results.AddResult(StoredResult());
    }
    void TearDown() override { scenes.LoadSceneNow("live"); }

    // Moves the frame clock on while Qt draws what changed.
    void Settle(int ms) {
        for (int t = 0; t < ms; t += 16) {
            clock.Tick();
            RunQt(1);
        }
        RunQt(60);
    }
    bool SettleUntil(const std::function<bool()>& done, int maxMs) {
        for (int t = 0; t < maxMs && !done(); t += 16) {
            clock.Tick();
            RunQt(1);
        }
        return done();
    }
    // The 3D frame with the UI panel drawn over it, as the window shows them.
    QImage Shoot(const char* name) {
        QImage image = world->View()->QuickWidget()->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
        panel->LayoutNow();
        const QImage overlay = panel->grab().toImage();
        QPainter painter(&image);
        painter.drawImage(QRect(QPoint(0, 0), image.size()), overlay);
        painter.end();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            image.save(QString("%1/%2.png").arg(dir, name));
        }
        return image;
    }

    QWidget window;
    platform::ui::Panel* panel = nullptr;
    platform::ui::Element* content = nullptr;
    platform::scene::SceneManager scenes;
    Stand::StandWorld* world = nullptr;
    ScreenManager* manager = nullptr;
    PlainScreen* resultScreen = nullptr;
    PlainScreen* measureScreen = nullptr;
    LiveScreen* screen = nullptr;
    platform::scene3d::Vec3 movableRest;
};

bool IsBad(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }

TEST_F(LivePictures, TheMovableMachineStandsWhereTheLiveReadingPutsIt) {
    auto entry = manager->SwitchState(screen);
    ASSERT_TRUE(SettleUntil([&] { return screen->Session().Passes() >= 1; }, 20000));
    aomUnit.State.LaserMm = 2.6;  // well out of tolerance in the horizontal plane
    const int passes = screen->Session().Passes();
    ASSERT_TRUE(SettleUntil([&] { return screen->Session().Passes() >= passes + 3; }, 20000));
    Settle(1500);  // the camera blend and the last displacement
    EXPECT_EQ(world->Stand()->CameraControl().ActiveCameraType(), MeasuringStandView::Cameras::Type::LiveHorizontal);
    const QImage image = Shoot("live-screen-3d");
    ASSERT_FALSE(image.isNull());

    const auto grades = ResultsMeasurement::EvaluateResult(
        ResultMeasurement::FromMeasurementResult(*screen->Session().LastLiveResult(), false, {}, false),
        *tolerances.SelectedTolerance());
    ASSERT_EQ(grades.Horizontal, EvaluationValueResultMeasurement::Bad);
    // The axis lines in the bad grade's red across the 3D machines, left of the values.
    int red = 0;
    const int right = screen->Widget()->Values()->mapTo(&window, QPoint(0, 0)).x() - 20;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < right; x += 2) red += IsBad(image.pixelColor(x, y));
    EXPECT_GT(red, 100);
    EXPECT_TRUE(IsBad(image.pixelColor(screen->Widget()->Values()->FieldTop()->mapTo(&window, QPoint(20, 20)))))
        << "the offset field in the bad grade";
    // The movable machine is no longer where it rests.
    auto* stand = world->Stand();
    EXPECT_TRUE(stand->Content().MLine->ActiveSelf());
    EXPECT_GT((stand->Content().MPart->LocalPosition() - movableRest).SquaredLength(), 1e-5f);
}

}  // namespace

int main(int argc, char** argv) { return ui_test::RunOnXServer(argc, argv); }
