// The app on a real X server: it starts into its first screen with the 3D stand drawn under the
// UI panels, and quits cleanly when the window is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "app/alignment_scene.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/qt/app_host.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/setup/screen_manager.h"
#include "ui/kit/bootstrap.h"

namespace {

TEST(AppOnScreen, StartsWithTheStandUnderTheFirstScreenAndQuitsWhenClosed) {
    Libraries::ScopedDataFolder data;
    platform::AppHost host;
    InstallAppServices(&host, host.Scenes());
    RegisterAlignmentScene(host.Scenes());
    host.Scenes().LoadSceneNow(ALIGNMENT_SCENE);
    host.Window().resize(1280, 800);

    QImage screen;
    int framesRendered = 0;
    bool canRender = false;
    bool firstScreenCurrent = false;
    // Real time: the host's own frame timer drives the app while Qt draws.
    QTimer::singleShot(3000, [&] {
        if (auto* view = platform::view3d::SceneView::Current()) {
            canRender = view->CanRender();
            framesRendered = view->FramesRendered();
        }
        auto* manager = BasicAlignment::ScreenManager::Instance();
        firstScreenCurrent = manager && manager->CurrentState() == manager->InitialState();
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        host.Window().close();
    });
    bool forced = false;
    QTimer::singleShot(20000, [&] {
        forced = true;
        host.Quit();
    });
    EXPECT_EQ(host.Run(), 0);
    EXPECT_FALSE(forced) << "closing the window turned the units off and quit";
    EXPECT_TRUE(Bootstrap::Instance() && Bootstrap::Instance()->IsShuttingDown());
    EXPECT_TRUE(firstScreenCurrent);
    ASSERT_TRUE(canRender) << "needs an X server with OpenGL";
    EXPECT_GT(framesRendered, 0);
    ASSERT_FALSE(screen.isNull());
    if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
        QDir().mkpath(dir);
        screen.save(QString(dir) + "/app-first-screen.png");
    }
    // The side bar of the first screen is drawn over the 3D view.
    const QPoint origin = host.Window().mapToGlobal(QPoint(0, 0));
    const QColor sideBar = screen.pixelColor(origin + QPoint(20, 700));
    EXPECT_NEAR(sideBar.red(), 0x1E, 3);
    EXPECT_NEAR(sideBar.green(), 0x1E, 3);
    // And the stand shows through the screen's content: the two heads in their unit colours.
    int magenta = 0, cyan = 0;
    for (int y = 150; y < 650; y += 2) {
        for (int x = 150; x < 1280; x += 2) {
            const QColor c = screen.pixelColor(origin + QPoint(x, y));
            magenta += c.red() > 150 && c.blue() > 150 && c.green() < c.red() - 60;
            cyan += c.blue() > 150 && c.green() > 120 && c.red() < c.green() - 50;
        }
    }
    EXPECT_GT(magenta, 20);
    EXPECT_GT(cyan, 20);
    host.Scenes().LoadSceneNow(ALIGNMENT_SCENE);
}

}  // namespace

int main(int argc, char** argv) {
    // Rendering needs the X server; without one (listing the tests) the offscreen platform does.
    setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
