#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <fstream>
#include <string>

#include "alignment/models/agreement_model.h"
#include "alignment/models/settings.h"
#include "app/alignment_scene.h"
#include "screens/setup/setup_screen.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_world.h"
#include "core/l10n/i18n.h"
#include "core/storage/scoped_data_folder.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/devices.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/app_host.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/qt/model_component.h"
#include "platform/qt/scene.h"
#include "ui/kit/action_button.h"
#include "app/bootstrap.h"

namespace {

// Whether a library whose file name contains name is mapped into this process.
bool LibraryMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

struct AppFixture : ::testing::Test {
    Libraries::ScopedDataFolder data;
    platform::FakeClock clock;
    DeviceLink::CommandsExecutionLoop commands;
    DeviceLink::CommandsExecutionLoop* previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(&commands);
    platform::scene::SceneManager scenes;
    platform::Event<> quitRequested;
    int quits = 0;

    void SetUp() override {
        InstallAppServices(nullptr, scenes);
        auto& services = Bootstrap::AppServices();
        services.Quit = [this] { ++quits; };
        services.QuitRequested = &quitRequested;
        RegisterAlignmentScene(scenes);
        scenes.LoadSceneNow(ALIGNMENT_SCENE);
        // The first screen is entered and then the command loop runs, a few frames on.
        ASSERT_TRUE(clock.RunUntilTrue([this] { return commands.IsRunning(); }, 500));
    }
    void TearDown() override {
        auto stop = commands.Stop();
        clock.RunUntil(stop, 2000);
        Bootstrap::AppServices() = {};
        DeviceLink::CommandsExecutionLoop::SetInstance(previousLoop);
    }
    HomeScreen* Screen() { return scenes.FindObjectOfType<HomeScreen>(); }
    BasicAlignment::ScreenManager* Manager() { return BasicAlignment::ScreenManager::Instance(); }
};

TEST_F(AppFixture, AlignmentSceneStartsUpIntoTheHomeScreen) {
    ASSERT_NE(Bootstrap::Instance(), nullptr);
    EXPECT_EQ(Bootstrap::Instance()->Models().size(), 9u);
    EXPECT_NE(Models::Settings::Instance(), nullptr);
    EXPECT_NE(DeviceUnits::Devices::Instance(), nullptr);
    EXPECT_TRUE(Internationalization::I18n::IsInitialized());
    ASSERT_NE(Screen(), nullptr);
    ASSERT_TRUE(clock.RunUntilTrue([this] { return Screen()->IsEntryDone(); }, 1000));
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(IScreenFlow::Instance(), Manager());
    EXPECT_EQ(Manager()->CurrentState(), Screen());
    EXPECT_NE(Manager()->SetupScreen(), nullptr);
    EXPECT_NE(dynamic_cast<BasicAlignment::SetupScreen*>(Manager()->SetupScreen()), nullptr);
    // The panel and the agreement sit in the UI root, the agreement above the panel.
    auto* root = Bootstrap::Instance()->UiRoot();
    auto* panel = Screen()->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), root);
    ASSERT_NE(Screen()->Agreement(), nullptr);
    EXPECT_GT(root->IndexOf(Screen()->Agreement()), root->IndexOf(panel));
    // The packaged agreement texts are found through the installed lookup.
    ASSERT_NE(AgreementModel::Instance(), nullptr);
    EXPECT_EQ(AgreementModel::Instance()->LoadUserAgreementLastUpdated(), "V1 27.12.2026");
    EXPECT_NE(AgreementModel::Instance()->LoadUserAgreement().find("Safety"), std::string::npos);
    // No radio here (as on a machine without an adapter): the panel says so and offers the demo.
    EXPECT_EQ(panel->CurrentStatus(), HomeUI::Status::ERROR);
    EXPECT_EQ(panel->ShownMessageText(), "No Bluetooth adapter found");
    EXPECT_TRUE(panel->DemoButton()->EnabledSelf());
    EXPECT_FALSE(panel->NewButton()->EnabledSelf());
    EXPECT_TRUE(commands.IsRunning());
    // The home screen installs no repeated unit commands.
    EXPECT_TRUE(commands.MainCommands().empty());
    // The 3D stand is in the scene (without a window it is not drawn), switched off behind the
    // home screen, and the simulated units of demo mode are turned through its heads.
    auto* world = scenes.FindObjectOfType<Stand::StandWorld>();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->View(), nullptr);
    EXPECT_EQ(MeasuringStandView::FindInstance(), world->Stand());
    EXPECT_FALSE(world->Stand()->Object().ActiveSelf());
    EXPECT_EQ(HeadsView::Instance(), world->Heads());
    EXPECT_EQ(DeviceUnits::Devices::Instance()->MockDevices(), &world->Mock());
    EXPECT_EQ(panel->ShutDownButton()->Text(), "Turn off units");
}

// The web engine is loaded with the first report or manual page, not by the app's start: loading
// it (and the OpenGL context it shares) would come before the first picture.
TEST_F(AppFixture, TheStartDoesNotLoadTheWebEngine) {
    ASSERT_TRUE(LibraryMapped("libQt6Widgets")) << "the process's libraries are listed";
    ASSERT_TRUE(clock.RunUntilTrue([this] { return Screen() && Screen()->IsEntryDone(); }, 1000));
    EXPECT_FALSE(LibraryMapped("libQt6WebEngineCore"));
}

TEST_F(AppFixture, TurnOffButtonAndWindowCloseShutDownOnce) {
    ASSERT_TRUE(clock.RunUntilTrue([this] { return Screen()->IsEntryDone(); }, 1000));
    // The panel ignores the button for its first half second.
    clock.Advance(600);
    auto* button = Screen()->Panel()->ShutDownButton();
    auto* panel = Bootstrap::Instance()->UiRoot();
    static_cast<platform::ui::Panel*>(panel)->LayoutNow();
    QTest::mouseClick(button->InnerButton(), Qt::LeftButton, {}, QPoint(10, 10));
    quitRequested.Invoke();
    QTest::mouseClick(button->InnerButton(), Qt::LeftButton, {}, QPoint(10, 10));
    clock.Advance(3000);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(Bootstrap::Instance()->IsShuttingDown());
}

TEST_F(AppFixture, ReloadKeepsTheOneUnitModel) {
    auto* devices = DeviceUnits::Devices::Instance();
    scenes.ReloadActiveScene();
    clock.Advance(100);
    EXPECT_EQ(DeviceUnits::Devices::Instance(), devices);
    EXPECT_EQ(scenes.FindObjectsOfType<platform::scene::ModelComponent>().size(), 9u);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_TRUE(clock.RunUntilTrue([this] { return Screen()->IsEntryDone(); }, 1000));
    ASSERT_NE(Screen()->Panel(), nullptr);
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(Manager()->CurrentState(), Screen());
    EXPECT_EQ(scenes.FindObjectsOfType<BasicAlignment::ScreenManager>().size(), 1u);
    ASSERT_EQ(scenes.FindObjectsOfType<Stand::StandWorld>().size(), 1u);
    auto* world = scenes.FindObjectOfType<Stand::StandWorld>();
    EXPECT_EQ(MeasuringStandView::FindInstance(), world->Stand());
    EXPECT_EQ(DeviceUnits::Devices::Instance()->MockDevices(), &world->Mock()) << "the new scene's simulated units";
    EXPECT_TRUE(clock.RunUntilTrue([this] { return commands.IsRunning(); }, 500));
    EXPECT_FALSE(Bootstrap::Instance()->IsShuttingDown());
}

TEST(AppWithWindow, TheScreensRunOverThe3dViewWhateverItCanDraw) {
    Libraries::ScopedDataFolder data;
    DeviceLink::CommandsExecutionLoop commands;
    auto* previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(&commands);
    {
        platform::AppHost host;
        InstallAppServices(&host, host.Scenes());
        RegisterAlignmentScene(host.Scenes());
        int64_t now = 0;
        auto runFrames = [&](int n) {
            for (int i = 0; i < n; ++i) host.Loop().Tick(now += 16);
        };
        auto viewHosts = [&] {
            int n = 0;
            for (auto* child : host.Window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                n += child->objectName() == "view3d-host";
            }
            return n;
        };
        for (int load = 0; load < 2; ++load) {
            host.Scenes().LoadSceneNow(ALIGNMENT_SCENE);
            runFrames(20);
            EXPECT_TRUE(commands.IsRunning()) << load;
            auto* manager = BasicAlignment::ScreenManager::Instance();
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(manager->CurrentState(), manager->InitialState());
            // One 3D view, under the window's panels; a reload replaces it.
            ASSERT_NE(platform::view3d::SceneView::Current(), nullptr);
            EXPECT_EQ(viewHosts(), 1) << load;
            EXPECT_EQ(host.Window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).front()->objectName(),
                      "view3d-host");
        }
        auto stop = commands.Stop();
        runFrames(10);
        host.Scenes().LoadSceneNow(ALIGNMENT_SCENE);
        auto stopAgain = commands.Stop();
        runFrames(10);
        Bootstrap::AppServices() = {};
    }
    DeviceLink::CommandsExecutionLoop::SetInstance(previousLoop);
}

TEST(AppHost, CloseAsksTheAppFirstAndASecondCloseQuits) {
    platform::AppHost host;
    int requests = 0;
    host.QuitRequested().Subscribe([&] { ++requests; });
    host.Window().show();
    host.Window().close();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(host.Window().isVisible());  // the app decides when to quit
    host.Window().close();
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(host.Window().isVisible());
    EXPECT_FALSE(host.DataFolder().empty());
    EXPECT_EQ(host.TargetFrameRate(), 60);
    EXPECT_EQ(platform::FrameLoop::TryCurrent(), &host.Loop());
}

// The app quitting itself (at its first frame, say, with the intro clip still loading) must end
// the event loop: the close that the quit sends to the window is not turned into another request
// to the app, which would cancel the quit with the frames already stopped.
TEST(AppHost, AQuitFromTheAppEndsTheEventLoopAndDoesNotAskTheAppAgain) {
    platform::AppHost host;
    int requests = 0;
    host.QuitRequested().Subscribe([&] { ++requests; });
    QTimer quit;
    quit.setSingleShot(true);
    QObject::connect(&quit, &QTimer::timeout, [&] { host.Quit(); });
    quit.start(0);
    // A cancelled quit would leave the loop running: the bound ends it with another code.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    bound.start(5000);
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(host.Window().isVisible());
}

}  // namespace
