/*
 * Exercises express mode on a small scene of plain screens, checking what switching it on changes
 * and what leaving it puts back. The fixture wires the screen manager, stand, tab controller and
 * models anew for each test; the tests then enable the service, move between screens or change the
 * results, and step the fixture's clock before looking at the outcome. The service is reached
 * through static calls, so it must be configured before it is enabled, and TearDown switches the
 * mode off and clears the configuration to keep one test from reaching into the next.
 */
#include <QTest>
#include <QPointer>
#include <gtest/gtest.h>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/measurement.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/tolerances.h"
#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "screens/measure/select_methods.h"
#include "screens/setup/dimension_field_tabs_controller.h"
#include "screens/results/express_service.h"
#include "screens/results/express_setup_screen.h"
#include "platform/scene3d/camera_rig.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_setup.h"
#include "tests/device/units/facade/units_fixture.h"
#include "tests/ui/kit/kit_texts.h"
#include "screens/home/home_ui.h"
#include "ui/kit/action_button.h"
#include "ui/kit/flat_button.h"
#include "tests/screens/plain_screen.h"

namespace {

using BasicAlignment::Screen;
using BasicAlignment::ScreenManager;

using screens_test::PlainScreen;

// Models and the world are members, while the screens and other scene components are plain
// pointers filled in by the scene builder. Members are destroyed in reverse order, so the rig goes
// before the world it was built on.
class ExpressTest : public UnitsTest::UnitsFixture {
public:
    // The order follows the dependencies: the builder needs the world and the rig, the tab
    // controller needs the content element the builder makes, and Configure needs the screens.
    // Home is entered last, when the side bar subscription is in place.
    void SetUp() override {
        ui_test::InstallEnglishTexts();
        tolerances.Initialize();
        validator.Initialize();
        results.Initialize();
        measurement.Initialize();
        panel.resize(1280, 800);
        panel.show();
        platform::scene3d::Node& camera = world.CreateNode("Main Camera");
        world.SetMainCamera(&camera.AddCamera());
        rig = std::make_unique<platform::scene3d::CameraRig>(world);
        // Runs within LoadSceneNow, so the pointers below are set by the time that call returns.
        // TearDown loads the scene once more, which makes the builder run again and point them at
        // new objects.
        scenes.Register("express", [this](platform::scene::Scene& scene) {
            stand = &scene.CreateObject("Stand").AddComponent<MeasuringStandView>(world, *rig, Stand::Build(world));
            document = &scene.CreateObject("UI").AddComponent<platform::ui::UIDocument>();
            content = new platform::ui::Element();
            // The manager is given just the document, and this name is how it arrives at the
            // element it reports as ScreenContentUI. The check after loading confirms that it
            // found this one.
            content->SetName(ScreenManager::SCREEN_CONTENT_NAME);
            document->RootVisualElement()->Add(content);
            manager = &scene.CreateObject("ScreenManager").AddComponent<ScreenManager>(document);
            // Home, setupScreen and dims share the SETUP step, so the tests tell screens apart by
            // pointer and not by step.
            home = &scene.CreateObject("Home").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            setupScreen = &scene.CreateObject("Setup").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            dims = &scene.CreateObject("Dims").AddComponent<PlainScreen>(manager, AlignmentSteps::SETUP);
            measure = &scene.CreateObject("Measure").AddComponent<PlainScreen>(manager, AlignmentSteps::MEASURE);
            resultsScreen = &scene.CreateObject("Results").AddComponent<PlainScreen>(manager, AlignmentSteps::RESULTS);
            express = &scene.CreateObject("ExpressSetup")
                           .AddComponent<ExpressSetupScreen>(manager, ExpressSetupScreen::References{content, measure});
            // These two are what the mode has to give back: going home must end on home, with
            // setupScreen in the setup slot again in place of express.
            manager->SetInitialState(home);
            manager->SetSetupScreen(setupScreen);
        });
        scenes.LoadSceneNow("express");
        ASSERT_EQ(manager->ScreenContentUI(), content);
        tabs = std::make_unique<DimensionFieldTabsController>(nullptr, content);
        tabs->Initialize();
        host = new platform::ui::Element();
        panel.Add(host);
        // Besides the screens, the service gets two callbacks: one makes a Report button for a
        // run, the other names the element that the closing panel is put into. The QPointer here
        // does not own the button; it just turns null once the button is destroyed, which lets a
        // test see that it went away.
        ExpressService::Configure(
            {manager, express, measure, resultsScreen, {dims}, [this] {
                 report = new ActionButton([] {}, "report");
                 return report.data();
             },
             [this] { return host; }});
        // Keeps a copy of the list published last, so a test can still count the buttons of a mode
        // that has already ended.
        manager->SideBarChanged().Subscribe([this](const std::vector<ActionButton*>& b) { sideBar = b; });
        manager->EnterInitialState();
        StartLoopIfNeeded();
    }
    // A separate void function because a fatal assertion returns from the function it stands in.
    // It waits up to 2000 ms of clock time for the unit loop to run.
    void StartLoopIfNeeded() { ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 2000)); }
    // Switches a mode left on by the test off first, while the screens and callbacks it works with
    // still exist. The tab controller goes before the scene is loaded again because it was built
    // on that scene's content element. The empty configuration drops callbacks that capture this
    // fixture, and the method returns to Oclock, the one the tests expect after a run.
    void TearDown() override {
        if (ExpressService::IsEnabled()) ExpressService::Instance().Disable(false);
        clock.Advance(100);
        tabs.reset();
        ExpressService::Configure({});
        measurement.SetMethod(MeasurementMethodType::Oclock);
        scenes.LoadSceneNow("express");
    }
    // Waits for the switch and then gives it 1300 ms more for fades and delayed steps. Tests that
    // look at the middle of a change call SwitchState themselves and step the clock in smaller
    // pieces.
    void Switch(Screen* s) {
        Await(manager->SwitchState(s), 10000);
        clock.Advance(1300);
    }
    // The fixed id is the one the tests pass to RemoveResult, so one add and one remove take the
    // list from empty to filled and back.
    void AddResult() {
        ResultMeasurement r;
        r.Id = "x";
        r.Info = MeasurementInfo{};
        results.AddResult(r);
    }

    Models::Tolerances tolerances;
    DevicesRotationValidator validator;
    ResultsMeasurement results;
    Models::Measurement measurement;
    platform::scene3d::Scene world;
    std::unique_ptr<platform::scene3d::CameraRig> rig;
    MeasuringStandView* stand = nullptr;
    platform::ui::Panel panel;
    platform::ui::UIDocument* document = nullptr;
    platform::ui::Element* content = nullptr;
    std::unique_ptr<DimensionFieldTabsController> tabs;
    platform::ui::Element* host = nullptr;
    platform::scene::SceneManager scenes;
    ScreenManager* manager = nullptr;
    PlainScreen* home = nullptr;
    PlainScreen* setupScreen = nullptr;
    PlainScreen* dims = nullptr;
    PlainScreen* measure = nullptr;
    PlainScreen* resultsScreen = nullptr;
    ExpressSetupScreen* express = nullptr;
    // The Report button the service made last.
    QPointer<ActionButton> report;
    std::vector<ActionButton*> sideBar;
};

// Checks the takeover on enabling, then that a second Enable keeps the same buttons, and last that
// moving on to the measurement leaves the method at MirelSpin.
TEST_F(ExpressTest, EnablingTakesTheSetupSlotPinsTheSideBarAndShortensTheJob) {
    auto& service = ExpressService::Instance();
    service.Enable();
    EXPECT_TRUE(ExpressService::IsEnabled());
    EXPECT_EQ(manager->SetupScreen(), express);
    ASSERT_TRUE(manager->IsSidebarPinned());
    ASSERT_EQ(sideBar.size(), 3u);
    EXPECT_EQ(sideBar[0], service.BackButton());
    EXPECT_EQ(sideBar[1], service.ResultsButton());
    EXPECT_EQ(sideBar[2], report.data());
    EXPECT_EQ(setup.Dimensions().GetAvailableFields(),
              (std::vector<DimensionsFields>{DimensionsFields::BetweenUnits, DimensionsFields::CouplingToAOM}));
    EXPECT_EQ(measurement.CurrentMethod(), MeasurementMethodType::MirelSpin);
    ActionButton* back = service.BackButton();
    service.Enable();  // already on: nothing changes
    EXPECT_EQ(service.BackButton(), back);

    manager->SwitchSetupScreen();
    clock.Advance(1300);
    EXPECT_EQ(manager->CurrentState(), express);
    ASSERT_NE(express->Continue(), nullptr);
    EXPECT_TRUE(express->Continue()->IsShown());
    ASSERT_NE(express->DistanceButton(), nullptr);
    // Held by QPointer because the switch to measure destroys the button; a plain pointer would
    // dangle and could not show that.
    QPointer<UpdateMirelDistanceBtn> distance = express->DistanceButton();
    EXPECT_TRUE(distance->ClassListContains(UpdateMirelDistanceBtn::StyleVisible));
    Switch(measure);
    EXPECT_TRUE(distance.isNull()) << "faded out and gone with the screen";
    EXPECT_EQ(measurement.CurrentMethod(), MeasurementMethodType::MirelSpin);
}

TEST_F(ExpressTest, GoingHomeEndsTheModeAndRestoresTheJob) {
    // Taken before Enable narrows the list to two fields, so the later comparison is against the
    // job's own set.
    const auto standardFields = setup.Dimensions().GetAvailableFields();
    ExpressService::Instance().Enable();
    manager->SwitchSetupScreen();
    clock.Advance(1300);
    manager->SwitchInitialScreen();
    clock.Advance(1300);
    EXPECT_FALSE(ExpressService::IsEnabled());
    EXPECT_EQ(manager->CurrentState(), home);
    EXPECT_EQ(manager->SetupScreen(), setupScreen);
    EXPECT_FALSE(manager->IsSidebarPinned());
    EXPECT_EQ(setup.Dimensions().GetAvailableFields(), standardFields);
    EXPECT_EQ(measurement.CurrentMethod(), MeasurementMethodType::Oclock);
    ExpressService::Instance().Disable(false);  // off: nothing happens
    EXPECT_FALSE(ExpressService::IsEnabled());

    // Enabling again after a finished run must build new buttons and publish three of them, not
    // reuse what the first run left.
    ExpressService::Instance().Enable();  // a second run: a fresh service
    EXPECT_TRUE(ExpressService::IsEnabled());
    clock.Advance(20);
    EXPECT_NE(ExpressService::Instance().BackButton(), nullptr);
    EXPECT_EQ(sideBar.size(), 3u);
}

// Each run makes one Report button and lets it go with the run: none is left behind.
TEST_F(ExpressTest, EachRunsReportButtonGoesWithTheRun) {
    // The button is created by the configured callback, but the run has to dispose of it. The
    // tracking pointer turning null after going home proves that, and the next run must then end
    // its side bar with a new button.
    ExpressService::Instance().Enable();
    clock.Advance(20);
    QPointer<ActionButton> first = report;
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(ExpressService::Instance().ReportButton(), first.data());
    manager->SwitchInitialScreen();
    clock.Advance(1300);
    ASSERT_FALSE(ExpressService::IsEnabled());
    EXPECT_TRUE(first.isNull()) << "the ended run's button is gone";
    ExpressService::Instance().Enable();
    clock.Advance(20);
    ASSERT_FALSE(report.isNull());
    EXPECT_NE(report.data(), first.data());
    EXPECT_EQ(sideBar.back(), report.data());
}

// Unlike going home, this way out carries the job on: the distance entered in express mode stays,
// while the method goes back to Oclock.
TEST_F(ExpressTest, EnteringAlignmentKeepsTheSideBarAndOpensTheNormalSetupScreen) {
    ExpressService::Instance().Enable();
    Switch(measure);
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 321.0f);
    ExpressService::Instance().EnterAlignment();
    EXPECT_FALSE(ExpressService::IsEnabled());
    EXPECT_EQ(sideBar.size(), 3u) << "left until the setup screen publishes its own";
    // The mode is off at once, but the screen change comes later: after 50 ms measure is still
    // current, and after 1550 ms in all the normal setup screen is.
    clock.Advance(50);
    EXPECT_EQ(manager->CurrentState(), measure);
    clock.Advance(1500);
    EXPECT_EQ(manager->CurrentState(), setupScreen);
    EXPECT_FLOAT_EQ(float(setup.Dimensions().GetField(DimensionsFields::BetweenUnits)), 321.0f);
    EXPECT_EQ(measurement.CurrentMethod(), MeasurementMethodType::Oclock);
}

// Back is usable from the start, while Results and Report need at least one stored result. The 20
// ms after each change let the buttons catch up with the list.
TEST_F(ExpressTest, TheButtonsFollowTheResults) {
    auto& service = ExpressService::Instance();
    service.Enable();
    EXPECT_TRUE(service.BackButton()->Enabled());
    EXPECT_FALSE(service.ResultsButton()->Enabled());
    EXPECT_FALSE(report->Enabled());
    AddResult();
    clock.Advance(20);
    EXPECT_TRUE(service.ResultsButton()->Enabled());
    EXPECT_TRUE(report->Enabled());
    results.RemoveResult("x", false);
    clock.Advance(20);
    EXPECT_FALSE(service.ResultsButton()->Enabled());
    EXPECT_FALSE(report->Enabled());
}

TEST_F(ExpressTest, BackWalksTheExpressPathTowardsHome) {
    auto& service = ExpressService::Instance();
    service.Enable();
    struct Step {
        Screen* from;
        Screen* to;
    };
    // Each row is a starting screen and where Back must lead from it. The measurement and the
    // distance screen both lead to express setup, so from the results it takes two presses to get
    // there and a third to reach home.
    const Step steps[] = {{resultsScreen, measure}, {measure, express}, {dims, express}};
    for (const auto& step : steps) {
        Switch(step.from);
        service.BackButton()->Clicked().Invoke();
        clock.Advance(1300);
        EXPECT_EQ(manager->CurrentState(), step.to);
    }
    // This screen was not among those handed to Configure, so Back has no target for it and the
    // current state must stay as it is.
    Switch(setupScreen);  // not on the express path: Back does nothing
    service.BackButton()->Clicked().Invoke();
    clock.Advance(1300);
    EXPECT_EQ(manager->CurrentState(), setupScreen);
    Switch(express);
    service.BackButton()->Clicked().Invoke();  // home, which ends the mode
    clock.Advance(1300);
    EXPECT_EQ(manager->CurrentState(), home);
    EXPECT_FALSE(ExpressService::IsEnabled());
}

// Follows the panel through its conditions: absent without results, present with one, fading out
// when a measurement starts, back when it ends, and gone when the result is removed. Being shown
// is judged by two things, its parent and its visibility, because they change at different times.
TEST_F(ExpressTest, TheClosingPanelSitsOverTheMeasurementWhileResultsExistAndNothingIsMeasured) {
    auto& service = ExpressService::Instance();
    service.Enable();
    QPointer<ControlEndExpress> end = service.EndPanel();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Parent(), nullptr) << "no results yet";
    Switch(measure);
    AddResult();
    clock.Advance(50);
    ASSERT_EQ(end->Parent(), host);
    EXPECT_TRUE(end->IsVisible());
    EXPECT_TRUE(end->ClassListContains(ControlEndExpress::StyleRoot));
    EXPECT_TRUE(end->ReportButton()->ClassListContains(ControlEndExpress::StyleReport));
    EXPECT_TRUE(end->AlignmentButton()->ClassListContains(ControlEndExpress::StyleAlignment));
    EXPECT_EQ(end->AlignmentButton()->Text()->Text(), "Alignment");

    // A new measurement hides it; it leaves the tree once faded.
    for (auto* unit : {&AOM(), &AOS()}) {
        // Both units get a normal laser and the same angle of 0, which is what lets the rotation
        // check below pass and Measure start.
        unit->SetLaserQuality(MeasurementQuality::Normal);
        unit->SetAngle(0.0f);
    }
    ASSERT_TRUE(measurement.IsRotationValid());
    measurement.Measure();
    clock.Advance(20);
    ASSERT_TRUE(measurement.IsLoading());
    // Visibility drops first while the parent stays, so the fade has something to draw. The panel
    // leaves the tree after RemoveDelayMs; the extra 50 ms keep the next check clear of that
    // boundary.
    clock.Advance(10);
    EXPECT_FALSE(end->IsVisible());
    EXPECT_EQ(end->Parent(), host) << "still fading";
    clock.Advance(ControlEndExpress::RemoveDelayMs + 50);
    EXPECT_EQ(end->Parent(), nullptr);
    // Asks the running measurement to stop, then waits for loading to end, since the panel may
    // return only after that. The result filed earlier is still there to bring it back.
    measurement.StopMeasurement.Invoke();
    ASSERT_TRUE(clock.RunUntilTrue([this] { return !measurement.IsLoading(); }, 30000));
    clock.Advance(50);
    EXPECT_EQ(end->Parent(), host) << "back once the measurement has ended with results";
    EXPECT_TRUE(end->IsVisible());

    results.RemoveResult("x", false);
    clock.Advance(ControlEndExpress::RemoveDelayMs + 50);
    EXPECT_EQ(end->Parent(), nullptr);
    EXPECT_FALSE(end->IsVisible());
}

TEST_F(ExpressTest, TheClosingPanelsButtonsOpenTheReportAndGoOnIntoANormalJob) {
    int reports = 0;
    // The handler captures a local counter by reference, so it is cleared again before the test
    // returns; a call after that would write to a dead variable.
    HomeUI::AppServices().ShowReport = [&reports] { ++reports; };
    auto& service = ExpressService::Instance();
    service.Enable();
    Switch(measure);
    AddResult();
    clock.Advance(50);
    QPointer<ControlEndExpress> end = service.EndPanel();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->Parent(), host);
    // A simulated click goes to the middle of the widget, so the panel needs its final geometry
    // before the buttons are pressed.
    panel.LayoutNow();
    QTest::mouseClick(end->ReportButton()->InnerButton(), Qt::LeftButton);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(ExpressService::IsEnabled());

    // Its effects are checked without stepping the clock: the mode is off and the panel destroyed
    // before the click returns. Only the change to the setup screen needs time.
    QTest::mouseClick(end->AlignmentButton(), Qt::LeftButton);
    EXPECT_FALSE(ExpressService::IsEnabled());
    EXPECT_TRUE(end.isNull()) << "the panel goes with the mode";
    EXPECT_EQ(host->Children().size(), 0u);
    EXPECT_EQ(sideBar.size(), 3u) << "kept until the normal setup screen publishes its own";
    clock.Advance(1500);
    EXPECT_EQ(manager->CurrentState(), setupScreen);
    EXPECT_EQ(measurement.CurrentMethod(), MeasurementMethodType::Oclock);
    HomeUI::AppServices().ShowReport = nullptr;

    // A later run has a panel of its own.
    ExpressService::Instance().Enable();
    // No result is added and no switch to measure is made here; the one stored in the first run is
    // enough for the new panel to find its place in the host.
    ASSERT_NE(ExpressService::Instance().EndPanel(), nullptr);
    clock.Advance(50);
    EXPECT_EQ(ExpressService::Instance().EndPanel()->Parent(), host) << "the job's results are still there";
}

// Going home with the panel on display must destroy it, not merely take it out of the host, hence
// the check through a tracking pointer.
TEST_F(ExpressTest, GoingHomeTakesTheClosingPanelAway) {
    ExpressService::Instance().Enable();
    Switch(measure);
    AddResult();
    clock.Advance(50);
    QPointer<ControlEndExpress> end = ExpressService::Instance().EndPanel();
    ASSERT_EQ(end->Parent(), host);
    manager->SwitchInitialScreen();
    clock.Advance(1300);
    EXPECT_FALSE(ExpressService::IsEnabled());
    EXPECT_TRUE(end.isNull());
}

TEST_F(ExpressTest, TheSetupLabelsStayForTheEntryScreensAndGoForTheMeasurement) {
    ExpressService::Instance().Enable();
    auto labelsShown = [this] { return stand->SetupControl().UiSetup()->ActiveSelf(); };
    // Hidden beforehand, so finding the labels shown after the switch proves that entering express
    // setup turned them on.
    stand->SetupControl().HideUI();
    Switch(express);
    EXPECT_TRUE(labelsShown()) << "shown on entry";
    Switch(dims);
    EXPECT_TRUE(labelsShown()) << "an entry screen keeps them";
    Switch(express);
    // Not awaited, so the clock can be stepped through the change: at 20 ms the labels are still
    // up, at 120 ms they are gone, either side of the 50 ms delay. The task is run to its end
    // afterwards.
    auto toMeasurement = manager->SwitchState(measure);
    clock.Advance(20);
    EXPECT_TRUE(labelsShown()) << "not at once";
    clock.Advance(100);
    EXPECT_FALSE(labelsShown()) << "50 ms after leaving for the measurement";
    clock.RunUntil(toMeasurement, 2000);
}

TEST_F(ExpressTest, TheStandLosesTheMovableFeetDistancesAndTheUnitsMeasureTheirDistance) {
    LinkBoth();
    auto& dims3d = stand->SetupControl();
    // Both positions are saved before Enable moves the fields, to be compared once the mode is off
    // again.
    const auto rpmAt = dims3d.RpmField()->LocalPosition();
    const auto couplingAt = dims3d.CouplingField()->LocalPosition();
    // Zeroed so that the wait for a value above 0 can end only on a reading from the units, not on
    // a distance set earlier.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 0.0f);
    for (auto* unit : {&aomUnit, &aosUnit}) {
        unit->State.LdmOn = true;  // the meters are not switched on for this one reading
        unit->State.Distance = 1500;
    }
    ExpressService::Instance().Enable();
    EXPECT_FALSE(dims3d.CouplingToFirstFootMField()->Root()->ActiveSelf());
    EXPECT_FALSE(dims3d.BetweenFeetMField()->Root()->ActiveSelf());
    EXPECT_EQ(dims3d.RpmField()->LocalPosition(), dims3d.RpmFieldExpressPosition);
    EXPECT_EQ(dims3d.CouplingField()->LocalPosition(), dims3d.CouplingFieldExpressPosition);
    ASSERT_TRUE(clock.RunUntilTrue([this] { return setup.Dimensions().GetField(DimensionsFields::BetweenUnits) > 0; }, 5000))
        << "the distance meters' reading";
    EXPECT_EQ(setup.Dimensions().GetField(DimensionsFields::BetweenUnits), 1500.0);
    // The coupling is taken to lie halfway between the units: a reading of 1500 gives 1500 / 2 =
    // 750.
    EXPECT_EQ(setup.Dimensions().GetField(DimensionsFields::CouplingToAOM), 750.0);

    ExpressService::Instance().Disable(false);
    EXPECT_TRUE(dims3d.CouplingToFirstFootMField()->Root()->ActiveSelf());
    EXPECT_TRUE(dims3d.BetweenFeetMField()->Root()->ActiveSelf());
    EXPECT_EQ(dims3d.RpmField()->LocalPosition(), rpmAt);
    EXPECT_EQ(dims3d.CouplingField()->LocalPosition(), couplingAt);
}

TEST_F(ExpressTest, TheShortSetupRebuildsTheTabRowAndTheNormalJobGetsItsOwnBack) {
    ASSERT_EQ(tabs->Tabs()->Tabs.size(), 4u);
    ExpressService::Instance().Enable();
    Switch(express);
    EXPECT_EQ(tabs->Tabs()->Tabs.size(), 2u) << "one tab per express distance";
    ExpressService::Instance().EnterAlignment();
    clock.Advance(1300);
    EXPECT_EQ(setup.Dimensions().GetAvailableFields().size(), 4u);
    // The tab row is not rebuilt by the return to four fields alone in this test, because
    // setupScreen is a plain screen; the call stands in for the real one's entry and takes the row
    // from two tabs back to four.
    tabs->CreateUI();  // as the normal setup screen's entry does
    EXPECT_EQ(tabs->Tabs()->Tabs.size(), 4u);
}

TEST_F(ExpressTest, ItsStyleSheetLiesLastOverTheScreensWhileTheModeIsOnAndOffersNoMethodChoice) {
    // A sheet of the screens' own, there before the mode.
    content->AddStyleSheet(platform::ui::StyleSheet::FromText(".x { width: 1px; }", "Own"));
    // Reads the names afresh at each call, in list order, so back() is the sheet added last, which
    // must be the express one to lie over the others.
    auto names = [this] {
        std::vector<QString> out;
        for (const auto& sheet : content->StyleSheets()) out.push_back(sheet->Name());
        return out;
    };
    auto* methods = new SelectMethods();
    content->Add(methods);
    measurement.SetMethod(MeasurementMethodType::MirelSpin);
    methods->UpdateMethods();
    // The root needs a size and must be shown for the layout and the visibility checks that
    // follow.
    document->RootVisualElement()->resize(1280, 800);
    document->RootVisualElement()->show();
    // Counts a button only if neither it nor a parent below the root is hidden, so hiding the
    // whole row empties the list just as hiding each button would. The layout is redone first to
    // let changed style sheets take effect.
    auto shownMethods = [&] {
        document->RootVisualElement()->LayoutNow();
        std::vector<MeasurementMethodType> out;
        for (auto type : {MeasurementMethodType::Oclock, MeasurementMethodType::MirelAngle, MeasurementMethodType::MirelSector,
                          MeasurementMethodType::MirelPoints, MeasurementMethodType::MirelSpin}) {
            auto* button = methods->MethodButton(type);
            if (button && button->isVisibleTo(document->RootVisualElement())) out.push_back(type);
        }
        return out;
    };
    ASSERT_EQ(shownMethods().size(), 5u) << "every method outside express mode";

    ExpressService::Instance().Enable();
    ASSERT_FALSE(names().empty());
    EXPECT_EQ(names().back(), ExpressService::ExpressStyleSheet);
    EXPECT_TRUE(shownMethods().empty()) << "the method is fixed: no row to choose another";
    EXPECT_FALSE(methods->isVisibleTo(document->RootVisualElement()));

    ExpressService::Instance().Disable(false);
    clock.Advance(100);
    for (const auto& name : names()) EXPECT_NE(name, ExpressService::ExpressStyleSheet);
    EXPECT_EQ(shownMethods().size(), 5u);

    // A second run puts it back once, last again.
    ExpressService::Instance().Enable();
    const auto again = names();
    // One count guards against the sheet piling up over repeated runs, and the check after it
    // against it ending up below the screens' own.
    EXPECT_EQ(std::count(again.begin(), again.end(), QString(ExpressService::ExpressStyleSheet)), 1);
    EXPECT_EQ(again.back(), ExpressService::ExpressStyleSheet);
}

}  // namespace
