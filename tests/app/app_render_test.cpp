// The app on a real X server: it starts on the home screen, the demo job leads to the 3D stand
// drawn under the UI panels, and it quits cleanly when the window is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "app/alignment_scene.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/qt/app_host.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/user_agreement.h"
#include "screens/setup/screen_manager.h"
#include "ui/kit/bootstrap.h"

namespace {

TEST(AppOnScreen, StartsOnTheHomeScreenAndTheDemoJobShowsTheStandUnderTheSideBar) {
    Libraries::ScopedDataFolder data;
    platform::AppHost host;
    InstallAppServices(&host, host.Scenes());
    RegisterAlignmentScene(host.Scenes());
    host.Scenes().LoadSceneNow(ALIGNMENT_SCENE);
    host.Window().resize(1280, 800);

    QImage home, screen;
    QString homeMessage;
    int framesRendered = 0;
    bool canRender = false;
    bool homeCurrent = false, setupCurrent = false, acceptEnabledUnread = true;
    auto manager = [] { return BasicAlignment::ScreenManager::Instance(); };
    auto homeScreen = [&] { return host.Scenes().FindObjectOfType<HomeScreen>(); };
    auto click = [](QWidget* w) {
        if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    };
    // Real time: the host's own frame timer drives the app while Qt draws; the presses go to the
    // app's own widgets as a user's would.
    QTimer::singleShot(2500, [&] {
        homeCurrent = manager() && manager()->CurrentState() == manager()->InitialState();
        if (auto* h = homeScreen(); h && h->Panel()) homeMessage = h->Panel()->ShownMessageText();
        // No radio under the X server: the agreement first, then the demo job.
        if (auto* h = homeScreen(); h && h->Agreement()) {
            acceptEnabledUnread = h->Agreement()->AcceptButton()->EnabledSelf();
            auto* bar = h->Agreement()->ScrollText()->Area()->verticalScrollBar();
            bar->setValue(bar->maximum());
            click(h->Agreement()->AcceptButton());
        }
    });
    QTimer::singleShot(3500, [&] {
        home = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (auto* h = homeScreen(); h && h->Panel()) click(h->Panel()->DemoButton());
    });
    QTimer::singleShot(4500, [&] {
        if (auto* h = homeScreen(); h && h->Panel()) click(h->Panel()->SettingsContinueButton());
    });
    // After the intro clip and its fade.
    QTimer::singleShot(16000, [&] {
        if (auto* view = platform::view3d::SceneView::Current()) {
            canRender = view->CanRender();
            framesRendered = view->FramesRendered();
        }
        setupCurrent = manager() && manager()->CurrentState() == manager()->SetupScreen();
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        host.Window().close();
    });
    bool forced = false;
    QTimer::singleShot(40000, [&] {
        forced = true;
        host.Quit();
    });
    EXPECT_EQ(host.Run(), 0);
    EXPECT_FALSE(forced) << "closing the window turned the units off and quit";
    EXPECT_TRUE(Bootstrap::Instance() && Bootstrap::Instance()->IsShuttingDown());
    EXPECT_TRUE(homeCurrent);
    EXPECT_EQ(homeMessage, "No Bluetooth adapter found");
    EXPECT_FALSE(acceptEnabledUnread) << "the agreement's text was not read to its end";
    EXPECT_TRUE(setupCurrent) << "the demo job went to the setup slot";
    ASSERT_TRUE(canRender) << "needs an X server with OpenGL";
    EXPECT_GT(framesRendered, 0);
    ASSERT_FALSE(screen.isNull());
    if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
        QDir().mkpath(dir);
        home.save(QString(dir) + "/app-home-screen.png");
        screen.save(QString(dir) + "/app-demo-setup-slot.png");
    }
    const QPoint origin = host.Window().mapToGlobal(QPoint(0, 0));
    // The home screen covers the window with its own background.
    const QColor homeBackground = home.pixelColor(origin + QPoint(200, 600));
    EXPECT_NEAR(homeBackground.red(), 0x12, 4);
    // The side bar is drawn over the 3D view in the setup slot.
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
