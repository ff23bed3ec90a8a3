/*
 * Drives the screen manager with recording screens on a fake clock and checks the order and timing
 * of its screen changes. A switch exits the old screen and makes the target current inside the
 * call; the entry follows on the next frame, and further switches are refused until 1200 ms after
 * that entry began, unless a side bar set is pinned. The screens write to one journal, while the
 * fixture's subscriptions collect published buttons and steps, so a test compares whole sequences.
 * The fixture loads the scene first, which fills the screen pointers; most tests then call StartUp
 * to get past the first entry and start with empty records. Time moves only through the clock, so
 * what a test sees between two clock calls is what the manager did synchronously.
 */
#include "screens/flow/screen_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/repeatable_command.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/core/fake_clock.h"
#include "platform/core/log.h"
#include "platform/qt/scene.h"
#include "ui/kit/action_button.h"

using BasicAlignment::Screen;
using BasicAlignment::ScreenManager;
using DeviceUnits::DevicesService;

namespace {

// Starts from -1, so an option that hands over no value shows up as -1 in a failed comparison.
int Value(Libraries::AOOption<int> option) {
    int value = -1;
    option.TryPick(value);
    return value;
}

// Stands in for a device query: it talks to no unit and just counts its executions, which lets a
// test see that the loop really runs a screen's own command.
class CountingCommand : public DeviceUnits::RepeatableCommand {
public:
    using RepeatableCommand::RepeatableCommand;
    platform::Task<void> Execute() override {
        ++Runs;
        co_return;
    }
    int Runs = 0;
};

// Writes what the manager does to it into a shared journal.
class RecordingScreen : public Screen {
public:
    // The journal is kept by reference, so it must outlive the screen; the fixture's member does,
    // because TearDown unloads the scene first.
    RecordingScreen(ScreenManager* ctx, std::string name, std::vector<std::string>& journal,
                    AlignmentSteps step = AlignmentSteps::SETUP)
        : Screen(ctx, step), Name(std::move(name)), _journal(journal) {}

    // The commands go in before the base entry runs. If SetStateCommands refuses them, the
    // exception leaves through this task: "enter" is in the journal and Entries is counted, but
    // "entered" is never written.
    platform::Task<void> EnterState() override {
        _journal.push_back("enter " + Name);
        ++Entries;
        if (Commands) SetStateCommands(*Commands, AddBasicCommands);
        co_await Screen::EnterState();
        _journal.push_back("entered " + Name);
    }
    // Records what the manager reports at the moment of exit, which shows that the current screen
    // has not yet been replaced while the next one is already known. The journal line is written
    // before the throw, so a failing exit still leaves its trace.
    void ExitState() override {
        auto* next = AlignmentCtx()->NextState();
        auto* current = AlignmentCtx()->CurrentState();
        _journal.push_back("exit " + Name + " current " + Label(current) + " next " + Label(next));
        if (ThrowOnExit) throw std::runtime_error("exit broke");
    }
    void UpdateState() override { ++Updates; }

    // The unchecked cast holds because the scene creates no other kind of screen than
    // RecordingScreen. A null screen reads as "none".
    static std::string Label(Screen* s) { return s ? static_cast<RecordingScreen*>(s)->Name : "none"; }
    std::vector<ActionButton*>& Buttons() { return _sidebarButtons; }
    void SetCommands(std::optional<Commands> commands, bool basic) { SetStateCommands(std::move(commands), basic); }

    std::string Name;
    // Unset means that SetStateCommands is not called at all, which leaves the screen with the
    // default battery query. An empty list is a different case, since it is passed on.
    std::optional<Commands> Commands;
    bool AddBasicCommands = true;
    bool ThrowOnExit = false;
    int Entries = 0;
    int Updates = 0;

private:
    std::vector<std::string>& _journal;
};

// Member order matters: members are destroyed in reverse, so the scenes go before the journal, the
// loop and the clock that their objects use.
struct ScreenManagerTest : ::testing::Test {
    platform::FakeClock clock;
    DeviceLink::CommandsExecutionLoop loop;
    // Installs this fixture's loop as the global instance and keeps the former one for TearDown.
    // It must stay below loop, whose address it takes.
    DeviceLink::CommandsExecutionLoop* previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(&loop);
    std::vector<std::string> journal;
    std::vector<std::vector<ActionButton*>> sideBars;
    std::vector<AlignmentSteps> steps;
    platform::scene::SceneManager scenes;
    ScreenManager* manager = nullptr;
    RecordingScreen* home = nullptr;
    RecordingScreen* setup = nullptr;
    RecordingScreen* dims = nullptr;
    RecordingScreen* rpm = nullptr;
    ActionButton* setupButton = nullptr;
    ActionButton* dimsButton = nullptr;
    ActionButton* pinnedButton = nullptr;

    void SetUp() override {
        setupButton = new ActionButton([] {}, "setup");
        dimsButton = new ActionButton([] {}, "dims");
        pinnedButton = new ActionButton([] {}, "pinned");
        // The manager is created first because each screen's constructor takes its pointer. The
        // builder only runs when the scene is loaded, so the pointers are null until then.
        scenes.Register("test", [this](platform::scene::Scene& scene) {
            manager = &scene.CreateObject("ScreenManager").AddComponent<ScreenManager>();
            home = &scene.CreateObject("Home").AddComponent<RecordingScreen>(manager, "home", journal);
            setup = &scene.CreateObject("Setup").AddComponent<RecordingScreen>(manager, "setup", journal);
            dims = &scene.CreateObject("Dims").AddComponent<RecordingScreen>(manager, "dims", journal,
                                                                            AlignmentSteps::SOFTFOOT);
            rpm = &scene.CreateObject("Rpm").AddComponent<RecordingScreen>(manager, "rpm", journal,
                                                                          AlignmentSteps::MEASURE);
            manager->SetInitialState(home);
            manager->SetSetupScreen(setup);
        });
        scenes.LoadSceneNow("test");
        // Home asks for an empty list without the battery query, so a test can tell its command
        // list from that of the other screens, which keep the basic commands.
        home->AddBasicCommands = false;
        home->Commands = Screen::Commands{};
        setup->Buttons() = {setupButton};
        dims->Buttons() = {dimsButton};
        // Subscribed after the load, so nothing published while the scene was built gets into the
        // records.
        manager->SideBarChanged().Subscribe([this](const std::vector<ActionButton*>& b) { sideBars.push_back(b); });
        manager->CurrentStepNotifier().Subscribe([this](AlignmentSteps s) { steps.push_back(s); });
    }
    // The loop is stopped while it is still the installed instance, with up to 2000 ms of fake
    // time to finish, and only then is the former one put back. The buttons go last because the
    // screens hold them as raw pointers.
    void TearDown() override {
        scenes.LoadSceneNow("test");  // destroys the screens and the manager
        auto stop = loop.Stop();
        clock.RunUntil(stop, 2000);
        DeviceLink::CommandsExecutionLoop::SetInstance(previousLoop);
        delete setupButton;
        delete dimsButton;
        delete pinnedButton;
    }

    // The first screen entered and the command loop running, the journal cleared.
    void StartUp() {
        // The loop starts after the first entry has finished, so a running loop also means that
        // home is fully entered. Clearing afterwards leaves a test with only its own events.
        manager->EnterInitialState();
        ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 500));
        journal.clear();
        sideBars.clear();
        steps.clear();
    }
    // The task is not awaited: the exit and the change of current screen have happened on return,
    // while the entry and the end of the lock need the clock to move.
    void Switch(Screen* s) { platform::Forget(manager->SwitchState(s), "switch"); }
};

TEST_F(ScreenManagerTest, StartUpEntersTheFirstScreenThenRunsTheCommandLoop) {
    manager->EnterInitialState();
    EXPECT_EQ(manager->CurrentState(), home);
    // The first entry is not a switch, so no next screen is set; a refused or empty switch can be
    // recognised later by this still being null.
    EXPECT_EQ(manager->NextState(), nullptr);
    EXPECT_FALSE(loop.IsRunning());  // only once the entry has finished
    int raised = 0;
    manager->OnSwitchToInitialScreen.Subscribe([&] { ++raised; });
    ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 500));
    EXPECT_EQ(journal, (std::vector<std::string>{"enter home", "entered home"}));
    EXPECT_FALSE(manager->IsTransition());
    EXPECT_EQ(raised, 0);
    // The home screen installs no repeated commands at all.
    EXPECT_TRUE(loop.MainCommands().empty());
    EXPECT_EQ(steps, std::vector<AlignmentSteps>{AlignmentSteps::SETUP});
    EXPECT_EQ(IScreenFlow::Instance(), manager);
    EXPECT_EQ(ScreenManager::Instance(), manager);
}

TEST_F(ScreenManagerTest, AFailedFirstEntryIsLoggedAndTheCommandLoopStillRuns) {
    platform::Log::ScopedCapture log;
    // The basic commands have to be on for this failure, because the check for angle and measure
    // queries together is skipped without them.
    home->AddBasicCommands = true;
    home->Commands = Screen::Commands{std::make_shared<DevicesService::GetAngleCommand>(100),
                                      std::make_shared<DevicesService::MeasureCommand>(100, false)};
    manager->EnterInitialState();
    EXPECT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 500));
    EXPECT_TRUE(log.Contains(Screen::BOTH_QUERIES_ERROR));
    EXPECT_EQ(manager->CurrentState(), home);
}

TEST_F(ScreenManagerTest, SwitchExitsAtOnceEntersOneFrameLaterAndLocksFor1200ms) {
    StartUp();
    int updatesOfHome = home->Updates;
    Switch(setup);
    // Inside the call: the old screen exits knowing its target, and the target becomes current.
    EXPECT_EQ(journal, (std::vector<std::string>{"exit home current home next setup"}));
    EXPECT_EQ(manager->CurrentState(), setup);
    EXPECT_EQ(manager->NextState(), setup);
    EXPECT_TRUE(manager->IsTransition());
    EXPECT_TRUE(manager->IsSetupScreenCurrent());
    // Buttons are published by the entry, not by the exit, so the side bar has not changed yet.
    EXPECT_TRUE(sideBars.empty());

    clock.Tick();
    // The lock is counted from this frame, not from the call to Switch one frame earlier.
    const int64_t entryStarted = clock.NowMs();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1], "enter setup");
    EXPECT_EQ(sideBars, std::vector<std::vector<ActionButton*>>{{setupButton}});
    EXPECT_EQ(steps, std::vector<AlignmentSteps>{AlignmentSteps::SETUP});
    // Only the current screen is updated each frame.
    int updatesOfSetup = setup->Updates;
    updatesOfHome = home->Updates;
    clock.Tick();
    EXPECT_EQ(setup->Updates, updatesOfSetup + 1);
    EXPECT_EQ(home->Updates, updatesOfHome);

    // The battery query is the screen's only repeated command, installed a frame after entry.
    clock.RunFrames(2);
    ASSERT_EQ(loop.MainCommands().size(), 1u);
    EXPECT_NE(dynamic_cast<DevicesService::GetBatteryChargeCommand*>(loop.MainCommands()[0].get()), nullptr);

    // Stops one frame short of the end. With 16 ms frames, 48 ms have passed since the entry
    // began, so this advances 1200 - 16 - 48 = 1136 ms to the 1184 ms mark; the next tick reaches
    // 1200.
    clock.Advance(entryStarted + ScreenManager::TRANSITION_LOCK_MS - 16 - clock.NowMs());
    EXPECT_TRUE(manager->IsTransition());
    clock.Tick();
    EXPECT_FALSE(manager->IsTransition());
    EXPECT_EQ(manager->NextState(), setup);  // stays set after the switch
}

TEST_F(ScreenManagerTest, SwitchToTheCurrentScreenDoesNothing) {
    StartUp();
    Switch(home);
    clock.RunFrames(3);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(manager->IsTransition());
    EXPECT_EQ(manager->NextState(), nullptr);
}

// The times are measured from the start of the entry, so the loop advances by the difference each
// time: 100 ms, then 1050, then 50. The two refused attempts do not extend the lock, or the one at
// 1200 ms would fail.
TEST_F(ScreenManagerTest, SwitchesDuringTheLockAreRefusedUntil1200msAfterTheEntryStarted) {
    StartUp();
    Switch(setup);
    Switch(dims);  // same frame: refused
    EXPECT_EQ(manager->CurrentState(), setup);
    clock.Tick();
    const int64_t entryStarted = clock.NowMs();
    struct Case {
        int64_t atMs;
        bool accepted;
    };
    for (Case c : {Case{100, false}, Case{1150, false}, Case{1200, true}}) {
        clock.Advance(entryStarted + c.atMs - clock.NowMs());
        Switch(dims);
        EXPECT_EQ(manager->CurrentState() == dims, c.accepted) << "at " << c.atMs << " ms";
    }
    EXPECT_EQ(setup->Entries, 1);
    clock.Tick();
    EXPECT_EQ(dims->Entries, 1);
    EXPECT_EQ(steps.back(), AlignmentSteps::SOFTFOOT);
}

TEST_F(ScreenManagerTest, SwitchInitialScreenAnnouncesItselfEvenWhenRefused) {
    StartUp();
    int raised = 0;
    manager->OnSwitchToInitialScreen.Subscribe([&] { ++raised; });
    Switch(setup);
    // Setup's transition has just begun, so this switch is refused, yet the event is still raised:
    // it announces the request, not the change.
    manager->SwitchInitialScreen();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(manager->CurrentState(), setup);
    // Covers the frame before the entry plus the 1200 ms lock, 1216 ms with 16 ms frames, so the
    // next switch is accepted.
    clock.Advance(1300);
    manager->SwitchInitialScreen();
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(manager->CurrentState(), home);
    // The side bar's Home button goes to the setup slot from anywhere else.
    clock.Advance(1300);
    manager->SwitchSetupScreen();
    EXPECT_EQ(manager->CurrentState(), setup);
}

TEST_F(ScreenManagerTest, PinnedSetAcceptsOverlappingSwitchesAndEntersTheLastTargetOnce) {
    StartUp();
    manager->PinSidebar(std::vector<ActionButton*>{pinnedButton});
    EXPECT_TRUE(manager->IsSidebarPinned());
    EXPECT_EQ(sideBars.back(), std::vector<ActionButton*>{pinnedButton});
    sideBars.clear();

    // Two switches in one frame: the screen the first made current exits at once.
    Switch(setup);
    // Accepted in spite of the running transition because a set is pinned. Setup is current by now
    // and so gets an exit although it was never entered; when the frame comes, only dims, the last
    // target, is entered.
    Switch(dims);
    EXPECT_EQ(manager->CurrentState(), dims);
    clock.Tick();
    const int64_t firstEntry = clock.NowMs();
    clock.RunFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"exit home current home next setup",
                                                 "exit setup current setup next dims", "enter dims",
                                                 "entered dims"}));
    EXPECT_EQ(setup->Entries, 0);
    EXPECT_EQ(dims->Entries, 1);
    // Entries publish no buttons while a set is pinned; the step still goes out.
    EXPECT_TRUE(sideBars.empty());
    EXPECT_EQ(steps, std::vector<AlignmentSteps>{AlignmentSteps::SOFTFOOT});

    // A switch in a later frame of the running transition is accepted too and enters its target.
    Switch(rpm);
    clock.Tick();
    EXPECT_EQ(rpm->Entries, 1);
    // The first transition to end clears the flag.
    clock.Advance(firstEntry + ScreenManager::TRANSITION_LOCK_MS - clock.NowMs());
    // The rpm entry began three frames after the first one, so its own 1200 ms are not over yet;
    // the flag is nevertheless down, as it is shared and not counted per transition.
    EXPECT_FALSE(manager->IsTransition());
}

TEST_F(ScreenManagerTest, SideBarPinningAndUnpinning) {
    StartUp();
    // Pinning without a set still pins, and publishes an empty list.
    manager->PinSidebar(std::nullopt);
    EXPECT_TRUE(manager->IsSidebarPinned());
    ASSERT_EQ(sideBars.size(), 1u);
    EXPECT_TRUE(sideBars[0].empty());

    // With true, unpinning publishes an empty list of its own, the second one here. With false,
    // further down, it publishes nothing, so the count stays at the three from pin, unpin and pin.
    manager->UnpinSidebar(true);
    EXPECT_FALSE(manager->IsSidebarPinned());
    ASSERT_EQ(sideBars.size(), 2u);
    EXPECT_TRUE(sideBars[1].empty());

    manager->PinSidebar(std::vector<ActionButton*>{pinnedButton});
    manager->UnpinSidebar(false);
    EXPECT_EQ(sideBars.size(), 3u);  // the side bar keeps the formerly pinned buttons
    Switch(dims);
    EXPECT_EQ(sideBars.size(), 3u);  // not at the exit
    clock.Tick();
    EXPECT_EQ(sideBars.back(), std::vector<ActionButton*>{dimsButton});
}

// The exit's exception is logged and goes no further: the target has become current, is entered on
// the next frame, and the lock ends on time, so a later switch works again.
TEST_F(ScreenManagerTest, AThrowingExitStillEntersTheTargetAndEndsTheLock) {
    StartUp();
    platform::Log::ScopedCapture log;
    home->ThrowOnExit = true;
    Switch(setup);
    EXPECT_EQ(manager->CurrentState(), setup);
    EXPECT_TRUE(log.Contains("exit broke"));
    clock.Tick();
    EXPECT_EQ(setup->Entries, 1);
    clock.Advance(ScreenManager::TRANSITION_LOCK_MS);
    EXPECT_FALSE(manager->IsTransition());
    Switch(dims);
    EXPECT_EQ(manager->CurrentState(), dims);
}

TEST_F(ScreenManagerTest, CommandListsOfScreens) {
    StartUp();
    // A screen that never set its commands gets the battery query alone, the same object each time.
    Switch(setup);
    clock.Advance(1300);
    ASSERT_EQ(loop.MainCommands().size(), 1u);
    // Kept to compare identity after going home and back: the query must be the same object, not
    // an equal new one.
    auto battery = loop.MainCommands()[0];
    EXPECT_NE(dynamic_cast<DevicesService::GetBatteryChargeCommand*>(battery.get()), nullptr);
    EXPECT_EQ(Value(battery->ExecutionFrequency()), Screen::BATTERY_QUERY_PERIOD_MS);
    EXPECT_EQ(Value(battery->NextExecutionTime()), Screen::BATTERY_QUERY_PERIOD_MS);
    EXPECT_EQ(loop.LessFrequentCommandTime(), Screen::BATTERY_QUERY_PERIOD_MS);

    // The home screen installs an empty list: no battery query while it is current.
    manager->SwitchInitialScreen();
    clock.Advance(1300);
    EXPECT_TRUE(loop.MainCommands().empty());
    // An empty list resets the value to 0 instead of keeping the battery period of the previous
    // screen.
    EXPECT_EQ(loop.LessFrequentCommandTime(), 0);

    manager->SwitchSetupScreen();
    clock.Advance(1300);
    ASSERT_EQ(loop.MainCommands().size(), 1u);
    EXPECT_EQ(loop.MainCommands()[0], battery);

    // A screen's own command follows the battery query, and the loop runs it on its period.
    auto own = std::make_shared<CountingCommand>(100);
    dims->Commands = Screen::Commands{own};
    Switch(dims);
    clock.Advance(1300);
    ASSERT_EQ(loop.MainCommands().size(), 2u);
    EXPECT_NE(dynamic_cast<DevicesService::GetBatteryChargeCommand*>(loop.MainCommands()[0].get()), nullptr);
    EXPECT_EQ(loop.MainCommands()[1], own);
    // Adding a 100 ms command does not displace the battery query's period here.
    EXPECT_EQ(loop.LessFrequentCommandTime(), Screen::BATTERY_QUERY_PERIOD_MS);
    // 1300 ms hold at most about thirteen periods of 100 ms; asking for eight leaves room for the
    // entry and for rounding to frames.
    EXPECT_GE(own->Runs, 8);
}

TEST_F(ScreenManagerTest, AngleAndMeasureQueriesTogetherAreRefused) {
    StartUp();
    auto angle = std::make_shared<DevicesService::GetAngleCommand>(100);
    auto measure = std::make_shared<DevicesService::MeasureCommand>(100, false);
    dims->SetCommands(Screen::Commands{angle}, true);
    // Held to show that a refused call leaves the earlier list in place: the check comes before
    // anything is replaced.
    auto previous = dims->CurrentStateCommands();
    try {
        dims->SetCommands(Screen::Commands{measure, angle}, true);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Can't execute both MeasureCommands and get angle command!");
    }
    EXPECT_EQ(dims->CurrentStateCommands(), previous);
    // Without the basic commands nothing is checked: the list is empty whatever was given.
    dims->SetCommands(Screen::Commands{measure, angle}, false);
    EXPECT_TRUE(dims->CurrentStateCommands()->empty());

    // An entry that asks for both fails; the screen is still current and the lock still ends.
    platform::Log::ScopedCapture log;
    // The opposite order from the direct call above, so the refusal does not depend on which query
    // comes first.
    dims->Commands = Screen::Commands{angle, measure};
    Switch(dims);
    clock.Tick();
    EXPECT_TRUE(log.Contains("Can't execute both MeasureCommands and get angle command!"));
    EXPECT_EQ(manager->CurrentState(), dims);
    clock.Advance(ScreenManager::TRANSITION_LOCK_MS);
    EXPECT_FALSE(manager->IsTransition());
}

TEST_F(ScreenManagerTest, NoScreenAndDestroyedScreens) {
    StartUp();
    // An empty setup slot leaves the current screen in place.
    manager->SetSetupScreen(nullptr);
    platform::Log::ScopedCapture log;
    manager->SwitchSetupScreen();
    EXPECT_EQ(manager->CurrentState(), home);
    // With no target, no transition begins, so the lock is not taken and the next switch goes
    // through at once.
    EXPECT_FALSE(manager->IsTransition());
    EXPECT_TRUE(journal.empty());

    // A destroyed current screen reads as none: nothing exits, the next screen is entered.
    Switch(setup);
    clock.Advance(1300);
    // Cleared before the destruction, so the final comparison also proves that destroying a
    // current screen writes no exit.
    journal.clear();
    setup->Object().Destroy();
    clock.Tick();
    EXPECT_EQ(manager->CurrentState(), nullptr);
    EXPECT_FALSE(manager->IsSetupScreenCurrent());
    Switch(dims);
    clock.Tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"enter dims"}));
}

TEST_F(ScreenManagerTest, DestroyingTheManagerStopsTheLoopAndExitsTheCurrentScreen) {
    StartUp();
    Switch(setup);
    clock.Advance(1300);
    journal.clear();
    manager->Object().Destroy();
    clock.Tick();
    // Destroying the manager exits the current screen itself. The next screen still reads as setup
    // because it stays set after the last switch.
    EXPECT_EQ(journal, std::vector<std::string>{"exit setup current setup next setup"});
    // Stopping takes time: the loop has to wind down on the clock, so it is waited for rather than
    // checked at once.
    EXPECT_TRUE(clock.RunUntilTrue([this] { return !loop.IsRunning(); }, 1000));
    EXPECT_EQ(ScreenManager::Instance(), nullptr);
    EXPECT_EQ(IScreenFlow::Instance(), nullptr);
    // A screen whose manager is gone switches nowhere.
    dims->SwitchScreen();
    EXPECT_EQ(dims->Entries, 0);
}

// The duplicate is gone within a frame and leaves the first manager installed. The loop still
// running shows that its destruction does not stop the loop, as destroying the real manager does.
TEST_F(ScreenManagerTest, ASecondManagerDestroysItself) {
    StartUp();
    scenes.ActiveScene()->CreateObject("Second").AddComponent<ScreenManager>();
    clock.Tick();
    EXPECT_EQ(ScreenManager::Instance(), manager);
    EXPECT_EQ(scenes.FindObjectsOfType<ScreenManager>().size(), 1u);
    EXPECT_TRUE(loop.IsRunning());
}

}  // namespace
