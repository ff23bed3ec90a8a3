// The app on a real X server: it starts on the home screen, the demo job leads to the 3D stand
// drawn under the UI panels, and it quits cleanly when the window is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>

#include "app/alignment_scene.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/qt/app_host.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/user_agreement.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/measuring_stand_view.h"
#include "app/bootstrap.h"
#include "ui/kit/side_bar.h"

namespace {

TEST(AppOnScreen, StartsOnTheHomeScreenAndTheDemoJobShowsTheStandUnderTheSideBar) {
    Libraries::ScopedDataFolder data;
    platform::AppHost host;
    InstallAppServices(&host, host.Scenes());
    RegisterAlignmentScene(host.Scenes());
    // As the app starts: the scene comes after the window's first picture.
    LoadAlignmentSceneAfterFirstPicture(host);
    host.Window().resize(1280, 800);

    QImage home, screen;
    QString homeMessage;
    QColor agreementBar;
    int framesRendered = 0;
    bool canRender = false;
    bool homeCurrent = false, setupCurrent = false, acceptEnabledUnread = true;
    auto manager = [] { return BasicAlignment::ScreenManager::Instance(); };
    auto homeScreen = [&] { return host.Scenes().FindObjectOfType<HomeScreen>(); };
    auto click = [](QWidget* w) {
        if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    };
    // Real time: the host's own frame timer drives the app while Qt draws; the presses go to the
    // app's own widgets as a user's would. Each step waits for the state it needs (polled), so a
    // slow machine only takes longer; the last timer bounds the whole run.
    // The first picture comes before the scene: nothing of it is built yet, nor started.
    bool sceneAtFirstPicture = true;
    host.FirstFrameShown().Subscribe([&] { sceneAtFirstPicture = homeScreen() != nullptr || Bootstrap::Instance() != nullptr; });
    enum class Step { Agreement, Demo, Continue, Setup, Done } step = Step::Agreement;
    int64_t stepSince = 0;
    QElapsedTimer clock;
    clock.start();
    auto next = [&](Step s) {
        step = s;
        stepSince = clock.elapsed();
    };
    auto sideBarInPlace = [] {
        auto* bar = SideBar::Instance();
        if (!bar || !bar->isVisible()) return false;
        const auto translate = bar->Style().GetTranslate();
        return (!translate || translate->X.Value == 0) && !bar->Style().Has(platform::ui::StyleProp::TransitionProperty);
    };
    // The screen as the window shows it now: the window's pending paints are made and put on the
    // screen first (where the machine is busy they lag behind the app's state).
    auto grabScreen = [&] {
        host.Window().repaint();
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    };
    int lastFrames = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* h = homeScreen();
        switch (step) {
            case Step::Agreement:
                if (!h || !h->Panel() || !manager() || manager()->IsTransition() || clock.elapsed() < 1000) return;
                homeCurrent = manager()->CurrentState() == manager()->InitialState();
                homeMessage = h->Panel()->ShownMessageText();
                // The search starts after the first picture: its answer may take a while.
                if (homeMessage != "No Bluetooth adapter found" && clock.elapsed() < 20000) return;
                // No radio under the X server: the agreement first, then the demo job.
                if (h->Agreement()) {
                    acceptEnabledUnread = h->Agreement()->AcceptButton()->EnabledSelf();
                    auto* bar = h->Agreement()->ScrollText()->Area()->verticalScrollBar();
                    // Built under the shown window, the scroller is as dark as the window.
                    agreementBar = bar->grab().toImage().pixelColor(bar->width() / 2, bar->height() * 3 / 4);
                    bar->setValue(bar->maximum());
                    click(h->Agreement()->AcceptButton());
                }
                next(Step::Demo);
                return;
            case Step::Demo:
                if (h && h->Agreement() && h->Agreement()->isVisible()) return;
                if (clock.elapsed() - stepSince < 600) return;  // the agreement's fade
                home = grabScreen();
                if (h && h->Panel()) click(h->Panel()->DemoButton());
                next(Step::Continue);
                return;
            case Step::Continue:
                if (!h || !h->Panel() || !h->Panel()->SettingsContinueButton() || !h->Panel()->SettingsContinueButton()->isVisible()) return;
                if (clock.elapsed() - stepSince < 600) return;  // the settings' slide
                click(h->Panel()->SettingsContinueButton());
                next(Step::Setup);
                return;
            case Step::Setup: {
                // After the intro clip and its fade the side bar is back and the stand is drawn.
                auto* view = platform::view3d::SceneView::Current();
                setupCurrent = manager() && !manager()->IsTransition() && manager()->CurrentState() == manager()->SetupScreen();
                if (!setupCurrent || !sideBarInPlace() || !view || (view->CanRender() && view->FramesRendered() == 0)) return;
                if (clock.elapsed() - stepSince < 1500) return;  // the camera's blend to the stand
                // The camera at rest and its last pose drawn: the view rendered nothing since the
                // previous look.
                auto* stand = MeasuringStandView::FindInstance();
                auto* rig = stand ? stand->CameraControl().Rig() : nullptr;
                const int frames = view->FramesRendered();
                const bool still = frames == lastFrames && !(rig && rig->IsBlending());
                lastFrames = frames;
                if (!still) return;
                canRender = view->CanRender();
                framesRendered = view->FramesRendered();
                screen = grabScreen();
                next(Step::Done);
                host.Window().close();
                return;
            }
            case Step::Done: return;
        }
    });
    poll.start(100);
    bool forced = false;
    QTimer::singleShot(90000, [&] {
        forced = true;
        host.Quit();
    });
    EXPECT_EQ(host.Run(), 0);
    EXPECT_FALSE(forced) << "closing the window turned the units off and quit; the run stopped at step "
                         << static_cast<int>(step);
    EXPECT_TRUE(Bootstrap::Instance() && Bootstrap::Instance()->IsShuttingDown());
    EXPECT_FALSE(sceneAtFirstPicture);
    EXPECT_TRUE(homeCurrent);
    EXPECT_EQ(homeMessage, "No Bluetooth adapter found");
    EXPECT_FALSE(acceptEnabledUnread) << "the agreement's text was not read to its end";
    ASSERT_TRUE(agreementBar.isValid()) << "no agreement on a first start";
    EXPECT_LT(agreementBar.lightness(), 96) << "the agreement's scroller is " << agreementBar.name().toStdString();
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
