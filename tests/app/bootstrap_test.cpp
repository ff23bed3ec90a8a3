/*
 * Takes Bootstrap through scene loading, the first frame, a reload and shut-down, with recording
 * doubles in place of the app's models, controllers, state machine and services. The doubles
 * append to one shared list of steps, so a test checks order by comparing that list with the one
 * it expects. The services are static and must be filled in before a scene is loaded. Frames come
 * from the fake clock, which lets a test look at the state between two waits. A second fixture
 * adds a real command loop for shut-down, and the last tests make saving fail and count the
 * notices under the UI root.
 */
#include <gtest/gtest.h>

#include "core/l10n/i18n.h"
#include "core/storage/scoped_data_folder.h"
#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/model_component.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "app/bootstrap.h"
#include "ui/kit/modal_confirm.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

using platform::scene::ModelComponent;
using platform::scene::Scene;
using platform::scene::SceneManager;

namespace {

// Points at the running fixture's list from SetUp to TearDown; while it is null, Step records
// nothing.
std::vector<std::string>* g_steps = nullptr;
void Step(const std::string& s) {
    if (g_steps) g_steps->push_back(s);
}

class RecordingModel : public Libraries::ReactiveModelBehaviour {
public:
    explicit RecordingModel(std::string name) : _name(std::move(name)) {}
    void Initialize() override {
        ++Initialized;
        // A model initialised too early records a longer text, so the comparison with the plain
        // "model settings" fails and the message names the cause.
        Step("model " + _name + (Internationalization::I18n::IsInitialized() ? "" : " before localisation"));
    }
    int Initialized = 0;

private:
    std::string _name;
};

// A model that is a second instance of a singleton: it destroys itself when initialised.
class SecondInstanceModel : public Libraries::ReactiveModelBehaviour {
public:
    void Initialize() override {
        Step("model second");
        Destroy();
    }
};

class RecordingController : public UIController {
public:
    explicit RecordingController(std::string name) : _name(std::move(name)) {}
    void Initialize() override { Step("controller " + _name); }

private:
    std::string _name;
};

// A model that is a scene component itself.
class ComponentModel : public platform::scene::Component, public Libraries::ReactiveModelBehaviour {
public:
    void Initialize() override { Step("model component"); }
};

// Initialises nothing, as some controllers do.
class EmptyController : public UIController {
public:
    void Initialize() override {}
};

class RecordingStateMachine : public IAlignmentStateMachine {
public:
    void EnterInitialState() override { Step("enter initial state"); }
};

// Finishes in its first run without waiting, so any delay a test sees before the quit comes from
// outside the command. The counter belongs to the fixture because each call of the factory makes a
// new command.
class CountingTurnOff : public DeviceLink::IExecutableCommand {
public:
    explicit CountingTurnOff(int& runs) : _runs(runs) {}
    platform::Task<void> Execute() override {
        ++_runs;
        Step("turn off");
        co_return;
    }

private:
    int& _runs;
};

struct BootstrapFixture : ::testing::Test {
    std::vector<std::string> steps;
    Libraries::ScopedDataFolder data;
    platform::FakeClock clock;
    SceneManager scenes;
    RecordingStateMachine stateMachine;
    platform::Event<> quitRequested;
    int quits = 0;
    int turnOffs = 0;

    void SetUp() override {
        g_steps = &steps;
        // Fixed answers: the first function gives "English" whatever the machine uses, and the
        // second finds nothing for any argument.
        Internationalization::I18n::Install({[] { return std::string("English"); },
                                             [](const std::string&) { return std::optional<std::string>(); }, {}});
        auto& s = Bootstrap::AppServices();
        // The services are static, so whatever an earlier user of them left behind is cleared
        // before this test's own are set.
        s = {};
        s.KeepScreenAwake = [] { Step("screen awake"); };
        s.InitializeUserManual = [] {
            Step(Internationalization::I18n::IsInitialized() ? "user manual" : "user manual before localisation");
        };
        s.SetConnectionModalRoot = [this](platform::ui::Element* root) {
            // The root is compared with that of the document in the scene, so being handed another
            // element, or being called when the scene has no document, shows up as "wrong root".
            auto* doc = scenes.FindObjectOfType<platform::ui::UIDocument>();
            Step(doc && root == doc->RootVisualElement() ? "connection modal root" : "wrong root");
        };
        s.SetTargetFrameRate = [](int fps) { Step("frame rate " + std::to_string(fps)); };
        s.SetVSyncCount = [](int n) { Step("vsync " + std::to_string(n)); };
        s.WarmupMeasurementUi = [] {
            Step("warm-up");
            return platform::Task<void>();
        };
        s.QuitRequested = &quitRequested;
        s.Quit = [this] {
            ++quits;
            Step("quit");
        };
        s.MakeTurnOffCommand = [this] { return std::make_shared<CountingTurnOff>(turnOffs); };

        // The order of creation matters, as the expected steps follow it within each kind.
        // Bootstrap is created before the models and controllers it has to find, and two models
        // come after the controllers although all models must be initialised first.
        scenes.Register("Alignment", [this](Scene& scene) {
            auto& ui = scene.CreateObject("UIDocument");
            auto& doc = ui.AddComponent<platform::ui::UIDocument>();
            scene.CreateObject("Bootstrap").AddComponent<Bootstrap>(&stateMachine, &doc);
            scene.CreateObject("Settings").AddComponent<ModelComponent>(std::make_unique<RecordingModel>("settings"));
            auto& controllers = scene.CreateObject("Controllers");
            controllers.AddComponent<RecordingController>("side bar");
            controllers.AddComponent<EmptyController>();
            controllers.AddComponent<RecordingController>("steps");
            scene.CreateObject("Setup").AddComponent<ModelComponent>(std::make_unique<RecordingModel>("setup"));
            // This model is a component itself, with no ModelComponent around it; Bootstrap has to
            // find both forms.
            scene.CreateObject("Results").AddComponent<ComponentModel>();
            // Neither the model nor the controller on an inactive object may be initialised or
            // listed; a step named "inactive" would break the comparison.
            auto& off = scene.CreateObject("Inactive", false);
            off.AddComponent<ModelComponent>(std::make_unique<RecordingModel>("inactive"));
            off.AddComponent<RecordingController>("inactive");
        });
    }
    void TearDown() override {
        Bootstrap::AppServices() = {};
        g_steps = nullptr;
    }
};

TEST_F(BootstrapFixture, StartsUpInOrderInOneGoAndPacesBeforeTheFirstFrame) {
    // No clock tick comes between the load and the check, so the whole start-up has to happen
    // inside the load.
    scenes.LoadSceneNow("Alignment");
    EXPECT_EQ(steps, (std::vector<std::string>{"screen awake", "user manual", "model settings", "model setup",
                                                "model component", "controller side bar", "controller steps",
                                                "connection modal root", "enter initial state"}));
    ASSERT_NE(Bootstrap::Instance(), nullptr);
    EXPECT_EQ(Bootstrap::Instance()->Models().size(), 3u);
    // Three controllers but only two controller steps: EmptyController is listed and records
    // nothing, while the one on the inactive object is left out.
    EXPECT_EQ(Bootstrap::Instance()->UiControllers().size(), 3u);
    // Cleared so that the next comparison holds just what the first frame adds.
    steps.clear();
    clock.Tick();
    EXPECT_EQ(steps, (std::vector<std::string>{"frame rate 60", "vsync 0", "warm-up"}));
}

TEST_F(BootstrapFixture, ModelThatDestroysItselfLeavesTheModelsList) {
    scenes.Register("Reload", [this](Scene& scene) {
        auto& doc = scene.CreateObject("UI").AddComponent<platform::ui::UIDocument>();
        scene.CreateObject("Bootstrap").AddComponent<Bootstrap>(&stateMachine, &doc);
        // The model that goes away is created ahead of the one that stays, so the list has to lose
        // its first entry and keep the second.
        scene.CreateObject("Units").AddComponent<ModelComponent>(std::make_unique<SecondInstanceModel>());
        scene.CreateObject("Settings").AddComponent<ModelComponent>(std::make_unique<RecordingModel>("settings"));
    });
    scenes.LoadSceneNow("Reload");
    auto models = Bootstrap::Instance()->Models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_NE(dynamic_cast<RecordingModel*>(models[0]), nullptr);
    // The scene object that held the model goes with it, not just the entry in the list.
    EXPECT_EQ(scenes.ActiveScene()->Find("Units"), nullptr);
}

TEST_F(BootstrapFixture, ReloadMakesANewBootstrapThatMayShutDownAgain) {
    scenes.LoadSceneNow("Alignment");
    // Without this, the "enter initial state" of the first load would satisfy the search below.
    steps.clear();
    scenes.ReloadActiveScene();
    clock.Tick();
    ASSERT_NE(Bootstrap::Instance(), nullptr);
    // The new bootstrap started up again; its address may be the freed one of the first.
    EXPECT_NE(std::find(steps.begin(), steps.end(), "enter initial state"), steps.end());
    EXPECT_FALSE(Bootstrap::Instance()->IsShuttingDown());
}

// Runs the shut-down against a real command loop. The loop is installed and started before the
// scene is loaded, and it is ended before the previous instance is put back and the base fixture
// clears the services.
struct ShutDownFixture : BootstrapFixture {
    DeviceLink::CommandsExecutionLoop commands;
    DeviceLink::CommandsExecutionLoop* previous = nullptr;
    platform::Task<void> running;
    void SetUp() override {
        BootstrapFixture::SetUp();
        previous = DeviceLink::CommandsExecutionLoop::SetInstance(&commands);
        // The recording state machine starts no loop, so the fixture does; the task is kept for
        // TearDown to wait on.
        running = commands.Execute();
        scenes.LoadSceneNow("Alignment");
        // Lets the first frame's pacing and warm-up steps pass before the list is cleared, so that
        // a shut-down test finds "turn off" at the front.
        clock.Tick();
        steps.clear();
    }
    void TearDown() override {
        auto stop = commands.Stop();
        // Stopping takes frames, so the clock has to run until both the stop and the loop itself
        // are done; the loop object is destroyed soon after.
        clock.RunUntil(stop, 2000);
        clock.RunUntil(running, 2000);
        DeviceLink::CommandsExecutionLoop::SetInstance(previous);
        BootstrapFixture::TearDown();
    }
};

TEST_F(ShutDownFixture, HomeButtonAndQuitNotificationTogetherTurnOffOnceAndQuitOnce) {
    auto fromHome = Bootstrap::Instance()->ShutDownApplication();
    EXPECT_TRUE(Bootstrap::Instance()->IsShuttingDown());
    quitRequested.Invoke();  // the host's quit notification while the first is waiting
    auto again = Bootstrap::Instance()->ShutDownApplication();
    // A repeated call gives up at once with a completed task, while the first is still waiting for
    // the loop.
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_FALSE(fromHome.IsCompleted());
    ASSERT_TRUE(clock.RunUntil(fromHome, 5000));
    EXPECT_FALSE(fromHome.IsFaulted());
    EXPECT_EQ(turnOffs, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(steps.front(), "turn off");
    // Two more seconds of frames would bring out a late second quit from the notification or the
    // repeated call.
    clock.Advance(2000);
    EXPECT_EQ(quits, 1);
}

TEST_F(ShutDownFixture, QuitsOnlyAfterTheCommandLoopHandsTheTurnOffBack) {
    auto task = Bootstrap::Instance()->ShutDownApplication();
    // The two holds add up to 300 ms, so at 280 ms the command has not been handed back and a quit
    // would be too early.
    clock.Advance(280);  // the loop holds a one-time call for 50 ms and then 250 ms
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(clock.RunUntil(task, 5000));
    EXPECT_EQ(steps, (std::vector<std::string>{"turn off", "quit"}));
}

TEST_F(ShutDownFixture, FailureWhileQueuingFaultsTheTaskAndDoesNotQuit) {
    // Replaces the factory after the scene is up, so the failure comes from the shut-down and not
    // from the start.
    Bootstrap::AppServices().MakeTurnOffCommand = []() -> std::shared_ptr<DeviceLink::IExecutableCommand> {
        throw std::runtime_error("no units service");
    };
    auto task = Bootstrap::Instance()->ShutDownApplication();
    clock.RunUntil(task, 2000);
    // The exception ends up in the task; the call that started the shut-down does not throw.
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(quits, 0);
    // After the failure a further call completes at once and does not quit either.
    EXPECT_TRUE(Bootstrap::Instance()->ShutDownApplication().IsCompleted());
    EXPECT_EQ(quits, 0);
}

}  // namespace

namespace {

TEST_F(BootstrapFixture, AnUnusableDataFolderIsToldOnceAndTheAppStartsAnyway) {
    // A file where the data folder should be.
    std::filesystem::create_directories(data.Root());
    // The path names a regular file, so no folder can be made there and nothing can be saved
    // beneath it.
    Libraries::SaveSystem::SetDataFolder(data.Root() / "taken");
    std::ofstream(data.Root() / "taken") << "x";

    ASSERT_NO_THROW(scenes.LoadSceneNow("Alignment"));
    EXPECT_EQ(steps.back(), "enter initial state");
    // The notice is looked for after some frames, not straight after the load.
    clock.Advance(500);
    auto* root = Bootstrap::Instance()->UiRoot();
    ASSERT_NE(root, nullptr);
    auto notices = root->QueryAll<ModalConfirm>();
    ASSERT_EQ(notices.size(), 1u);
    // One button: the notice only needs to be read.
    auto rows = notices[0]->QueryAll<platform::ui::Element>({}, ModalConfirm::StyleButtonContainer);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->HierarchyChildren().size(), 1u);
}

TEST_F(BootstrapFixture, SavesThatFailLaterAreToldOnceInTheSession) {
    scenes.LoadSceneNow("Alignment");
    clock.Advance(500);
    // No notice before the fault, so the one counted below comes from the failed saves.
    ASSERT_TRUE(Bootstrap::Instance()->UiRoot()->QueryAll<ModalConfirm>().empty());
    {
        // The disk fills up while the app runs.
        Libraries::ScopedWriteFault full(ENOSPC);
        Libraries::SaveSystem::TrySave(std::string("a"), "settings");
        // Two saves under different names fail before a frame passes, and together they give one
        // notice.
        Libraries::SaveSystem::TrySave(std::string("b"), "results");
        clock.Advance(500);
        ASSERT_EQ(Bootstrap::Instance()->UiRoot()->QueryAll<ModalConfirm>().size(), 1u);
        // A failure after the notice is up must not add a second one.
        Libraries::SaveSystem::TrySave(std::string("c"), "settings");
        clock.Advance(500);
        EXPECT_EQ(Bootstrap::Instance()->UiRoot()->QueryAll<ModalConfirm>().size(), 1u);

        // Nor again after a reload of the scene.
        scenes.LoadSceneNow("Alignment");
        // The write fault still holds here, so this save fails too. The new scene has its own UI
        // root without the earlier notice, and it has to stay empty.
        Libraries::SaveSystem::TrySave(std::string("d"), "tolerance");
        clock.Advance(500);
        EXPECT_TRUE(Bootstrap::Instance()->UiRoot()->QueryAll<ModalConfirm>().empty());
    }
}

TEST_F(BootstrapFixture, AUsableDataFolderShowsNoNotice) {
    scenes.LoadSceneNow("Alignment");
    // Waits as long as the failing cases do, so that a notice shown by mistake would have had time
    // to appear.
    clock.Advance(500);
    EXPECT_TRUE(Bootstrap::Instance()->UiRoot()->QueryAll<ModalConfirm>().empty());
}

}  // namespace
