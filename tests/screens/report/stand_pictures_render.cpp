// The report pictures of a demo job on a real X server: the setup picture rendered from the stand's
// side view, and the two result pictures merged from the stand's machine pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "tests/platform/qt/run_qt.h"
#include "platform/core/awaitables.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/stand/heads_view.h"
#include "tests/screens/report/stand_pictures_fixture.h"
#include "tests/support/qt_main/x_server_main.h"

namespace {

using ui_test::ProcessUntil;
using ui_test::RunQt;

using Report::ReportImages;

// Runs the fixture's world inside a real window. The fake clock still drives the frames, so the
// helpers below have to move both the clock and Qt's event loop.
struct StandPicturesRender : ::testing::Test, stand_pictures_test::StandPicturesWorld {
    QWidget window;

    void SetUp() override {
        // This size sets the expected picture: 1280 x 800 renders as 1000 x 625.
        window.resize(1280, 800);
        window.setStyleSheet("background: transparent;");
        Build(&window);
        window.show();
        ASSERT_NE(world->View(), nullptr);
        ASSERT_TRUE(world->View()->CanRender()) << "needs an X server with OpenGL";
        world->Heads()->EnableProHeads();
        // Waits for a first rendered frame, so that a view that never draws fails here with a
        // clear message and not later as a wrong picture.
        ASSERT_TRUE(ProcessUntil([&] { return world->View()->FramesRendered() > 0; })) << "no frame rendered";
        Settle(3000);
    }
    void TearDown() override { scenes.LoadSceneNow("alignment"); }
    // Moves the frame clock on while Qt draws what changed.
    void Settle(int ms) {
        for (int t = 0; t < ms; t += 16) {
            clock.Tick();
            RunQt(2);
        }
    }
    template <class T>
    bool Run(const platform::Task<T>& task, int maxMs) {
        // Ticks the clock and lets Qt work in turn, since the task needs both to go on. The limit
        // is counted at 16 ms a tick, so 4000 allows 250 ticks; false means that the task was
        // still running then.
        for (int t = 0; t < maxMs && !task.IsCompleted(); t += 16) {
            clock.Tick();
            RunQt(1);
        }
        return task.IsCompleted();
    }
    QImage Read(const char* name) { return QImage(QString::fromStdString(File(name).string())); }
    void Keep(const char* name, const std::string& as) {
        // Does nothing unless the variable names a folder. The JPEG is read back and stored there
        // as a PNG under the given name, for looking at by eye.
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            Read(name).save(QString(dir) + "/" + QString::fromStdString(as) + ".png");
        }
    }
};

// Red and blue must be strong and green clearly below red: (200, 120, 200) passes, while a light
// grey such as (200, 200, 200) does not.
bool IsMagenta(QColor c) { return c.red() > 150 && c.blue() > 150 && c.green() < c.red() - 60; }
// Here red has to stay more than 50 below green, which again keeps greys out: (100, 180, 200)
// passes.
bool IsCyan(QColor c) { return c.blue() > 150 && c.green() > 120 && c.red() < c.green() - 50; }

TEST_F(StandPicturesRender, TheThreePicturesOfADemoJob) {
    auto& cameras = world->Stand()->CameraControl();
    // Starts away from the side view, so a setup picture that shows both heads from the side
    // proves that the camera was turned for it.
    cameras.RotateToPresentationView(true);
    Settle(200);
    FillDimensions();

    auto setupTask = images.CreateSetupImage();
    ASSERT_TRUE(Run(setupTask, 4000));
    if (setupTask.IsFaulted()) std::rethrow_exception(setupTask.Exception());
    const QImage setupPicture = Read(ReportImages::SETUP_IMAGE);
    ASSERT_FALSE(setupPicture.isNull());
    EXPECT_EQ(setupPicture.size(), QSize(800, 562)) << "1000 x 625 for a 1280 x 800 window, cropped";
    Keep(ReportImages::SETUP_IMAGE, "report-setup");
    // The machine train fills the picture; both heads show from the side.
    const QColor clear(18, 18, 18);
    // Looking at one pixel in four each way gives 200 x 141 = 28200 samples, so the train has to
    // cover more than 3525 of them.
    int drawn = 0, magenta = 0, cyan = 0, total = 0;
    for (int y = 0; y < setupPicture.height(); y += 4) {
        for (int x = 0; x < setupPicture.width(); x += 4) {
            const QColor c = setupPicture.pixelColor(x, y);
            // A sample counts as drawn when its three channel differences from the clear colour
            // add up to more than 30: (30, 30, 30) gives 36 and counts, (25, 25, 25) gives 21 and
            // does not.
            drawn += std::abs(c.red() - clear.red()) + std::abs(c.green() - clear.green()) + std::abs(c.blue() - clear.blue()) > 30;
            magenta += IsMagenta(c);
            cyan += IsCyan(c);
            ++total;
        }
    }
    EXPECT_GT(drawn, total / 8);
    EXPECT_GT(magenta, 5) << "the stationary unit's head";
    EXPECT_GT(cyan, 5) << "the movable unit's head";
    // The camera turns back to the presentation view afterwards.
    EXPECT_EQ(cameras.SetupOrbit().Value(), MeasuringStandView::Cameras::ORBIT_MIN_YAW);

    SetCoupling(Models::CouplingType::SpacerShaft);
    auto resultTask = images.CreateResultImage();
    ASSERT_TRUE(Run(resultTask, 1000));
    if (resultTask.IsFaulted()) std::rethrow_exception(resultTask.Exception());
    for (const char* name : {ReportImages::HORIZONTAL_IMAGE, ReportImages::VERTICAL_IMAGE}) {
        // A fifth of the stand's pictures: 800 x 400 machines become 160 x 80 and the 256 wide
        // spacer shaft 51.
        EXPECT_EQ(Read(name).size(), QSize(160 + 51 + 160, 80)) << name;
    }
    Keep(ReportImages::HORIZONTAL_IMAGE, "report-horizontal-spacer-shaft");
    Keep(ReportImages::VERTICAL_IMAGE, "report-vertical-spacer-shaft");
    SetCoupling(Models::CouplingType::Standard);
    resultTask = images.CreateResultImage();
    ASSERT_TRUE(Run(resultTask, 1000));
    // Without the spacer shaft the two machines meet directly: 160 + 160.
    EXPECT_EQ(Read(ReportImages::VERTICAL_IMAGE).size(), QSize(320, 80));
    Keep(ReportImages::HORIZONTAL_IMAGE, "report-horizontal-standard");
    Keep(ReportImages::VERTICAL_IMAGE, "report-vertical-standard");
}

}  // namespace

// The test has its own entry point, because the pictures need an X server with OpenGL to be
// rendered.
int main(int argc, char** argv) { return ui_test::RunOnXServer(argc, argv); }
