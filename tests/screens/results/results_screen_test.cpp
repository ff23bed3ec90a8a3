/*
 * Drives the results screen through a screen manager and a running command loop, with plain
 * screens standing in for measurement and live view. SetUp builds these objects in a scene
 * callback, then enters the measurement screen as the starting state. A test adds a result,
 * switches screens and reads three outcomes: the display records the results screen has queued,
 * the side bar last announced by the manager, and the children of the shared content element. Time
 * moves only when a test runs the clock, so a wait belongs after each switch.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "device/link/transport/commands_execution_loop.h"
#include "platform/core/awaitables.h"
#include "platform/qt/scene.h"
#include "results_fixture.h"
#include "results_scene.h"
#include "screens/results/results_screen.h"
#include "screens/results/virtual_alignment.h"
#include "screens/flow/screen_manager.h"
#include "ui/kit/action_button.h"
#include "tests/screens/plain_screen.h"

namespace {

using BasicAlignment::Screen;
using BasicAlignment::ScreenManager;

using screens_test::PlainScreen;

struct ResultsScreenTest : results_test::ModelsFixture {
    void SetUp() override {
        ModelsFixture::SetUp();
        content = new platform::ui::Element();
        content->SetName("screen-content");
        content->Style().SetFlexGrow(1);
        panel.Add(content);
        // Loading the scene runs this callback, which fills the raw pointers below. The screen is
        // given the measurement and live screens in its references, so both have to exist before
        // it.
        scenes.Register("results", [this](platform::scene::Scene& scene) {
            manager = &scene.CreateObject("ScreenManager").AddComponent<ScreenManager>();
            measurement = &scene.CreateObject("Measure").AddComponent<PlainScreen>(manager, AlignmentSteps::MEASURE);
            live = &scene.CreateObject("Live").AddComponent<PlainScreen>(manager, AlignmentSteps::LIVE);
            ResultsScreen::References refs;
            refs.ScreenContent = content;
            refs.MeasurementScreen = measurement;
            refs.LiveScreen = live;
            refs.ReportButton = [this] { return &report; };
            screen = &scene.CreateObject("Results").AddComponent<ResultsScreen>(manager, refs);
            manager->SetInitialState(measurement);
        });
        scenes.LoadSceneNow("results");
        // Subscribed before the initial state is entered, so that no later side bar change is
        // missed. Only the latest list is kept.
        manager->SideBarChanged().Subscribe([this](const std::vector<ActionButton*>& b) { sideBar = b; });
        manager->EnterInitialState();
        ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 2000));
    }
    void TearDown() override {
        // The scene is loaded again first, while the loop is still the current instance. The loop
        // is then stopped, and only after that does the earlier instance come back.
        scenes.LoadSceneNow("results");
        auto stop = loop.Stop();
        clock.RunUntil(stop, 2000);
        DeviceLink::CommandsExecutionLoop::SetInstance(previousLoop);
    }

    // Adding a result is enough to select it. A fatal assertion in a helper ends only the helper,
    // so the test would carry on after a failure here.
    void SelectResult() {
        results.AddResult(results_test::ResultInBothPlanes("r1"));
        ASSERT_TRUE(results.SelectedResult().has_value());
    }

    // Switches and lets the switch lock of the manager pass.
    void SwitchTo(Screen* s) {
        auto task = manager->SwitchState(s);
        ASSERT_TRUE(clock.RunUntil(task, 5000));
        Run(1300);
    }

    DeviceLink::CommandsExecutionLoop loop;
    // Declared after the loop so that the loop is constructed before it is installed. The instance
    // it replaces is kept for TearDown.
    DeviceLink::CommandsExecutionLoop* previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(&loop);
    platform::scene::SceneManager scenes;
    platform::ui::Element* content = nullptr;
    ScreenManager* manager = nullptr;
    PlainScreen* measurement = nullptr;
    PlainScreen* live = nullptr;
    ResultsScreen* screen = nullptr;
    ActionButton report{[] {}, "report"};
    std::vector<ActionButton*> sideBar;
};

TEST_F(ResultsScreenTest, EntrySendsTheResultToTheDisplaysAndExitClearsThem) {
    SelectResult();
    SwitchTo(screen);
    ASSERT_EQ(screen->QueuedDisplayRecords().size(), 1u);
    // Read only before the next switch, which queues a second record.
    const auto& entry = screen->QueuedDisplayRecords()[0];
    EXPECT_EQ(entry.ScreenType, DeviceLink::LCDScreenType::Result);
    EXPECT_FLOAT_EQ(entry.HorizontalOffset, 0.12f);
    EXPECT_FLOAT_EQ(entry.HorizontalAngle, -0.05f);
    EXPECT_FLOAT_EQ(entry.VerticalOffset, -0.30f);
    EXPECT_FLOAT_EQ(entry.VerticalAngle, 0.08f);
    EXPECT_EQ(entry.HorizontalOffsetTolerance, DeviceLink::LCDTolerance::Good);
    EXPECT_EQ(entry.VerticalAngleTolerance, DeviceLink::LCDTolerance::Good);
    const std::vector<uint8_t> bytes = entry.AsBytes();
    EXPECT_EQ(bytes[0], 1);

    // Slot 0 is not compared here; the last test clicks it to reach the measurement screen.
    ASSERT_EQ(sideBar.size(), 4u);
    EXPECT_EQ(sideBar[1], screen->LiveButton());
    EXPECT_EQ(sideBar[2], screen->VirtualAlignmentButton());
    EXPECT_EQ(sideBar[3], &report);

    ResultsUI* ui = screen->Content();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Parent(), content);
    EXPECT_EQ(ui->ValuesHorizontal()->FieldTop()->Text(), "0.12");
    EXPECT_EQ(ui->RowVertical()->Style().GetTranslate()->Y.Value, 0) << "slid in";

    SwitchTo(measurement);
    ASSERT_EQ(screen->QueuedDisplayRecords().size(), 2u);
    // Clearing is a record of its own: leaving appends a default configuration, so the count goes
    // from 1 to 2 and the entry record stays in front.
    EXPECT_EQ(screen->QueuedDisplayRecords()[1], DeviceLink::LCDConfig{});
    EXPECT_EQ(screen->Content(), nullptr);
    EXPECT_EQ(content->ChildCount(), 0) << "removed after its hide";
}

TEST_F(ResultsScreenTest, WithoutASelectedResultNothingIsShownAndLeavingIsSafe) {
    // Entry without a result still succeeds and announces the four side bar buttons, but queues no
    // record and builds no content.
    SwitchTo(screen);
    EXPECT_TRUE(screen->QueuedDisplayRecords().empty());
    EXPECT_EQ(screen->Content(), nullptr);
    EXPECT_EQ(sideBar.size(), 4u);
    QTest::mouseClick(screen->VirtualAlignmentButton(), Qt::LeftButton);  // no content: nothing happens
    SwitchTo(measurement);
    EXPECT_EQ(content->ChildCount(), 0);
    EXPECT_EQ(manager->CurrentState(), measurement);
}

TEST_F(ResultsScreenTest, TheSideBarTogglesVirtualAlignmentAndLeadsToTheLiveAndMeasurementScreens) {
    SelectResult();
    SwitchTo(screen);
    ResultsUI* ui = screen->Content();
    ASSERT_NE(ui, nullptr);
    screen->VirtualAlignmentButton()->Clicked().Invoke();
    EXPECT_TRUE(ui->IsVirtualAlignmentActive());
    screen->VirtualAlignmentButton()->Clicked().Invoke();
    EXPECT_FALSE(ui->IsVirtualAlignmentActive());

    // The button starts the switch without handing back a task to wait for, so the clock is run
    // for a fixed time before the state is read.
    screen->LiveButton()->Clicked().Invoke();
    Run(1300);
    EXPECT_EQ(manager->CurrentState(), live);
    SwitchTo(screen);
    sideBar[0]->Clicked().Invoke();
    Run(1300);
    EXPECT_EQ(manager->CurrentState(), measurement);
}

}  // namespace
