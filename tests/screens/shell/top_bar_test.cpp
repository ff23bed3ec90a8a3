// The top bar and the step bar: building once the unit model exists, the left slot's swap, the
// step marks and enabling rules, the controller's timing, and the binding to the job models over
// a measurement on the emulated units.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/measurement.h"
#include "alignment/models/results_measurement.h"
#include "tests/device/units/facade/units_fixture.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/kit/screen_flow_fake.h"
#include "screens/shell/align_steps_container.h"
#include "platform/qt/markup.h"
#include "screens/shell/align_steps_controller.h"
#include "screens/shell/connection_modal.h"
#include "ui/kit/kit_markup.h"
#include "screens/shell/settings_rows.h"
#include "screens/shell/shell_markup.h"
#include "ui/kit/side_bar.h"
#include "screens/shell/top_bar.h"

using namespace platform::ui;
using ui_test::FakeScreenFlow;

namespace {

// Reads the steps in the fixed order Setup, Measure, Result, Live, Report. The expected lists in
// the tests below follow it, so {true, true, false, false, false} means that only Setup and
// Measure can be pressed.
std::vector<bool> Enabled(AlignStepsContainer* bar) {
    std::vector<bool> out;
    for (auto* s : {bar->SetupStep(), bar->MeasureStep(), bar->ResultStep(), bar->LiveStep(), bar->ReportStep()}) {
        out.push_back(s->isEnabled());
    }
    return out;
}

struct TopBarFixture : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1280, 200);
        // Counts its calls, so a test can tell when the bar builds its content and that it does so
        // once. The function captures the fixture, so it must not stay installed after the fixture
        // is gone; TearDown puts the previous one back.
        previous = TopBar::SetDeviceMonitorsFactory([this] {
            ++monitorsBuilt;
            auto* m = new Element();
            m->AddToClassList("fake-monitors");
            return m;
        });
    }
    void TearDown() override { TopBar::SetDeviceMonitorsFactory(std::move(previous)); }
    TopBar::DeviceMonitorsFactory previous;
    int monitorsBuilt = 0;
};

TEST_F(TopBarFixture, BuildsItsContentOneFrameAfterTheUnitModelExists) {
    auto* bar = new TopBar();
    panel.Add(bar);
    EXPECT_EQ(TopBar::Instance(), bar);
    // Long enough for many frames: the bar keeps waiting for as long as there is no unit model.
    clock.Advance(200);
    EXPECT_FALSE(bar->IsInitialized()) << "waits for the unit model";
    EXPECT_EQ(monitorsBuilt, 0);
    ::Devices devices;
    devices.Initialize();
    // The first frame after the model appears only notices it; the content is built on the second.
    clock.Tick();
    EXPECT_FALSE(bar->IsInitialized()) << "and one frame more";
    clock.Tick();
    ASSERT_TRUE(bar->IsInitialized());
    auto children = bar->HierarchyChildren();
    // The order of the children is the order on screen: left slot, step bar, monitors.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], bar->LeftSlot());
    EXPECT_TRUE(children[0]->ClassListContains(TopBar::StyleLeftSlot));
    EXPECT_EQ(children[1], bar->StepsContainer());
    EXPECT_TRUE(children[2]->ClassListContains("fake-monitors"));
    EXPECT_EQ(monitorsBuilt, 1);
}

TEST_F(TopBarFixture, TheLeftSlotFadesTheOldElementOutBeforeTheNewOneFadesIn) {
    ::Devices devices;
    devices.Initialize();
    auto* bar = new TopBar();
    panel.Add(bar);
    // Gives the bar the frames it needs to build its content; before that there is no left slot to
    // test.
    clock.Advance(50);
    Element* slot = bar->LeftSlot();
    // The opacity is optional and has no value until the bar sets one, so "never touched" can be
    // told apart from 0 and 1.
    auto opacity = [&] { return slot->Style().Opacity(); };

    bar->SetLeftSlot(nullptr);
    EXPECT_EQ(slot->ChildCount(), 0);
    EXPECT_FALSE(opacity().has_value()) << "nothing to do on an empty slot";

    auto* first = new Element();
    bar->SetLeftSlot(first);
    EXPECT_EQ(first->Parent(), slot) << "added at once";
    // The fade in starts later than 140 ms and no later than 156 ms after the element is set.
    clock.Advance(140);
    EXPECT_FALSE(opacity().has_value());
    clock.Advance(16);
    EXPECT_EQ(opacity(), 1.0f);

    auto* second = new Element();
    // With an element already in place the swap has two phases. The slot turns transparent at once
    // while the old element stays in it; within 160 ms the new one takes its place, and within
    // another 160 ms the slot is opaque again.
    bar->SetLeftSlot(second);
    EXPECT_EQ(opacity(), 0.0f);
    EXPECT_EQ(first->Parent(), slot) << "the old one fades first";
    clock.Advance(160);
    EXPECT_EQ(first->Parent(), nullptr) << "taken out and left to its screen";
    EXPECT_EQ(second->Parent(), slot);
    clock.Advance(160);
    EXPECT_EQ(opacity(), 1.0f);

    bar->SetLeftSlot(nullptr);
    // Covers both phases, so it also shows that no fade in follows when there is nothing to show.
    clock.Advance(400);
    EXPECT_EQ(slot->ChildCount(), 0);
    EXPECT_EQ(opacity(), 0.0f) << "an emptied slot stays transparent";
    // The slot takes elements out without deleting them, so both still belong to the test.
    delete first;
    delete second;
}

TEST_F(TopBarFixture, ItsStepsTakePressesAndItsEmptyAreaLetsThemThrough) {
    ::Devices devices;
    devices.Initialize();
    int below = 0;
    // A button that fills the panel and is added before the bar, so the bar lies above it. Its
    // counter tells whether a press got through the bar.
    auto* under = new Button([&] { ++below; });
    under->Style().SetPosition(Position::Absolute);
    under->Style().SetLeft(Length::Px(0));
    under->Style().SetTop(Length::Px(0));
    under->Style().SetWidth(Length::Percent(100));
    under->Style().SetHeight(Length::Px(200));
    panel.Add(under);
    int setups = 0;
    auto previousTargets = AlignStepsContainer::SetStepTargets({[&] { ++setups; }, {}, {}, {}, {}});
    // Gives the bar a fixed box, 100 pixels high across the whole panel. A press at y 80 is thus
    // still inside the bar, while the button beneath reaches down to 200.
    Use(".top-bar { position: absolute; left: 0; top: 0; width: 100%; height: 100px; flex-direction: row; }"
        ".left-slot { width: 100px; height: 48px; } .step { width: 88px; height: 64px; }");
    auto* bar = new TopBar();
    panel.Add(bar);
    clock.Advance(100);
    // The step bar takes its targets when it is built, so they may be put back only after the
    // frames in which the top bar builds it.
    AlignStepsContainer::SetStepTargets(std::move(previousTargets));
    ASSERT_TRUE(bar->IsInitialized());
    ClickPanelAt(bar->StepsContainer()->SetupStep()->WorldBound().center().toPoint());
    EXPECT_EQ(setups, 1);
    // The step consumes the press, so the button beneath gets nothing.
    EXPECT_EQ(below, 0);
    ClickPanelAt(QPoint(1200, 80));  // inside the bar, outside its children
    EXPECT_EQ(below, 1);
}

TEST(ShellMarkup, TheShellControlsAreCreatedFromMarkup) {
    platform::FakeClock clock;
    // Tags are looked up by name, so both sets of controls have to be registered before the text
    // is parsed.
    RegisterKitMarkup();
    RegisterShellMarkup();
    auto parsed = Markup::Parse(
        "<ui><SideBar/><TopBar/><AlignStepsContainer/><AlignStep icon-name=\"buttons/Report\" disabled=\"true\"/>"
        "<ConnectionModal/><UnitSetting/><MeasureAveragingSetting/></ui>");
    ASSERT_TRUE(parsed.IsOk());
    // The parsed tree is handed to the caller; the pointer frees it with all the controls in it.
    std::unique_ptr<Element> root(parsed.Unwrap());
    EXPECT_NE(root->Q<SideBar>(), nullptr);
    EXPECT_NE(root->Q<TopBar>(), nullptr);
    EXPECT_NE(root->Q<ConnectionModal>(), nullptr);
    EXPECT_NE(root->Q<UnitSetting>(), nullptr);
    EXPECT_NE(root->Q<MeasureAveragingSetting>(), nullptr);
    auto steps = root->QueryAll<AlignStep>();
    // The top bar contributes none: its step bar is built on a later frame once a unit model
    // exists, and here there is neither. The search runs in document order, so the single step,
    // written after the container, comes last.
    ASSERT_EQ(steps.size(), 6u) << "five in the bar and one on its own";
    EXPECT_EQ(steps.back()->IconName(), "buttons/Report");
    EXPECT_FALSE(steps.back()->isEnabled());
    EXPECT_TRUE(steps.back()->ClassListContains(AlignStep::StyleStepDisabled));
}

TEST(StepRules, EachStepIsEnabledOnlyWhenTheJobLetsTheUserReachIt) {
    struct Case {
        bool filled, loading, selected, interactive;
        std::vector<bool> expected;  // Setup, Measure, Result, Live, Report
    };
    // Setup needs interactive and not loading. Measure also needs filled; Result, Live and Report
    // also need selected instead. In the third row filled is false and selected is true, so
    // Measure alone stays closed.
    const Case cases[] = {
        {false, false, false, true, {true, false, false, false, false}},
        {true, false, false, true, {true, true, false, false, false}},
        {false, false, true, true, {true, false, true, true, true}},  // a continued job
        {true, false, true, true, {true, true, true, true, true}},
        {true, true, true, true, {false, false, false, false, false}},  // a measurement loads
        {true, false, true, false, {false, false, false, false, false}},
    };
    // One bar serves all the cases, so each call must also disable what an earlier case enabled;
    // the fifth row follows one in which every step was open.
    AlignStepsContainer bar;
    EXPECT_EQ(Enabled(&bar), (std::vector<bool>{true, false, false, false, false})) << "construction defaults";
    for (const auto& c : cases) {
        bar.SetInteractiveSteps(c.interactive);
        bar.UpdateSteps(c.filled, c.loading, c.selected);
        EXPECT_EQ(Enabled(&bar), c.expected) << c.filled << c.loading << c.selected << c.interactive;
    }
}

TEST(StepMarks, EachScreenStepMarksOneButtonAndSoftFootKeepsTheMark) {
    AlignStepsContainer bar;
    EXPECT_EQ(bar.CurrentActiveStep(), bar.SetupStep());
    struct Case {
        AlignmentSteps step;
        // A pointer to the getter rather than to a step, so the table doesn't depend on a
        // particular bar.
        AlignStep* (AlignStepsContainer::*button)() const;
    };
    // Setup comes last because it is marked from the start; as the first case it would pass even
    // if SetActiveStep did nothing. Soft foot follows results, and both expect the same button.
    const Case cases[] = {{AlignmentSteps::MEASURE, &AlignStepsContainer::MeasureStep},
                          {AlignmentSteps::RESULTS, &AlignStepsContainer::ResultStep},
                          {AlignmentSteps::SOFTFOOT, &AlignStepsContainer::ResultStep},
                          {AlignmentSteps::LIVE, &AlignStepsContainer::LiveStep},
                          {AlignmentSteps::SETUP, &AlignStepsContainer::SetupStep}};
    for (const auto& c : cases) {
        bar.SetActiveStep(c.step);
        AlignStep* expected = (bar.*c.button)();
        int marked = 0;
        // A match adds 1. A total of exactly 1 shows that the previous mark was removed, which the
        // check of the expected button alone would miss.
        for (auto* s : bar.QueryAll<AlignStep>()) marked += s->ClassListContains(AlignStepsContainer::StyleActiveStep);
        EXPECT_EQ(marked, 1) << static_cast<int>(c.step);
        EXPECT_TRUE(expected->ClassListContains(AlignStepsContainer::StyleActiveStep)) << static_cast<int>(c.step);
    }
    EXPECT_FALSE(bar.ReportStep()->ClassListContains(AlignStepsContainer::StyleActiveStep));
}

TEST_F(TopBarFixture, StepsOpenTheTargetsInstalledWhenTheBarWasBuilt) {
    std::vector<std::string> opened;
    // The targets are given in the same order as the steps: setup, measure, result, live, report.
    auto previousTargets = AlignStepsContainer::SetStepTargets({[&] { opened.push_back("setup"); },
                                                                [&] { opened.push_back("measure"); },
                                                                [&] { opened.push_back("result"); },
                                                                [&] { opened.push_back("live"); },
                                                                [&] { opened.push_back("report"); }});
    auto* bar = Make<AlignStepsContainer>();
    // Put back before any press. The presses below still reach the functions above, so the bar
    // must have kept its own targets when it was built.
    AlignStepsContainer::SetStepTargets(std::move(previousTargets));
    bar->UpdateSteps(true, false, true);
    for (auto* s : {bar->SetupStep(), bar->MeasureStep(), bar->ResultStep(), bar->LiveStep(), bar->ReportStep()}) Click(s);
    EXPECT_EQ(opened, (std::vector<std::string>{"setup", "measure", "result", "live", "report"}));
    // Dropping the selected result closes Report, so the list keeps its five entries after one
    // more press.
    bar->UpdateSteps(true, false, false);
    Click(bar->ReportStep());
    EXPECT_EQ(opened.size(), 5u) << "a disabled step opens nothing";
}

// Marking and binding are separate. The mark follows the flow at once if a step bar is on the
// panel, while the binding to the models waits for a timer.
TEST_F(TopBarFixture, TheControllerMarksEntriesOnceTheStepBarExistsAndBindsAfter100Ms) {
    FakeScreenFlow flow;
    Libraries::ScopedDataFolder folder;
    ResultsMeasurement results;
    results.Initialize();
    AlignStepsController controller(&panel);
    controller.Initialize();
    flow.Enter({}, AlignmentSteps::MEASURE);  // no step bar yet: nothing, no failure
    EXPECT_EQ(controller.StepsContainer(), nullptr);

    auto* bar = Make<AlignStepsContainer>();
    flow.Enter({}, AlignmentSteps::RESULTS);
    EXPECT_EQ(bar->CurrentActiveStep(), bar->ResultStep()) << "before the binding runs";
    EXPECT_FALSE(bar->IsBound());
    // Seven steps of 16 ms, the first such multiple above 100.
    clock.Advance(112);
    EXPECT_TRUE(bar->IsBound());

    ResultMeasurement result;
    result.Id = "r1";
    Libraries::FailurePtr refused;
    // TryPick returns true only when there is a failure, so false means that the result was
    // accepted.
    ASSERT_FALSE(results.AddResult(result).TryPick(refused));
    // Adding a result also selects it, which opens the last three steps without a call to
    // UpdateSteps. Measure stays closed because no dimensions were filled in.
    EXPECT_EQ(Enabled(bar), (std::vector<bool>{true, false, true, true, true}));
}

TEST_F(TopBarFixture, AStepBarBuiltAfterTheFirstBindingDelayIsStillBound) {
    Libraries::ScopedDataFolder folder;
    ResultsMeasurement results;
    results.Initialize();
    AlignStepsController controller(&panel);
    controller.Initialize();
    // A slow start: the top bar's step bar arrives after the controller first looked.
    clock.Advance(AlignStepsController::BIND_DELAY_MS + 60);
    // The first look has come and gone without a step bar. The controller has to look again, and
    // the bar is bound within one more delay and a 16 ms step of being added.
    EXPECT_EQ(controller.StepsContainer(), nullptr);
    auto* bar = Make<AlignStepsContainer>();
    EXPECT_FALSE(bar->IsBound());
    clock.Advance(AlignStepsController::BIND_DELAY_MS + 16);
    EXPECT_TRUE(bar->IsBound());
    EXPECT_EQ(controller.StepsContainer(), bar);
}

// Puts the step bar over real job models and emulated units. The units are linked and the models
// initialized first, then the loop runs for 200 ms, and only then is the bar built and bound, so
// BindModel finds every model in place.
class StepBarOverUnits : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        panel.resize(1280, 200);
        LinkBoth();
        validator.Initialize();
        results.Initialize();
        measurement.Initialize();
        StartLoop();
        clock.Advance(200);
        bar = new AlignStepsContainer();
        panel.Add(bar);
        bar->BindModel();
    }
    void TearDown() override { measurement.SetMethod(MeasurementMethodType::Oclock); }

    platform::ui::Panel panel;
    DevicesRotationValidator validator;
    ResultsMeasurement results;
    Models::Measurement measurement;
    AlignStepsContainer* bar = nullptr;
};

TEST_F(StepBarOverUnits, AMeasurementInProgressDisablesEveryStepUntilItEnds) {
    using F = DimensionsFields;
    auto& d = setup.Dimensions();
    // These four distances are enough for the setup to count as filled. The bar is never told so
    // directly; it opens Measure because it is bound.
    d.SetFieldValue(F::CouplingToAOM, 100);
    d.SetFieldValue(F::BetweenUnits, 200);
    d.SetFieldValue(F::CouplingToFirstFootM, 150);
    d.SetFieldValue(F::BetweenFeetM, 400);
    ASSERT_TRUE(setup.IsFilled());
    EXPECT_EQ(Enabled(bar), (std::vector<bool>{true, true, false, false, false}));

    measurement.SetMethod(MeasurementMethodType::Oclock);
    clock.Advance(50);
    // The angle is set on the emulated units and on the unit models alike, so the two agree on 270
    // degrees when the measurement starts.
    for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = 270;
    AOM().SetAngle(270);
    AOS().SetAngle(270);
    measurement.Measure();
    // No time passes between Measure and these checks, so loading begins, and the bar reacts,
    // within the call itself.
    ASSERT_TRUE(measurement.IsLoading());
    EXPECT_EQ(Enabled(bar), (std::vector<bool>(5, false)));
    // Advances the clock until the action ends, and fails if that takes more than 60000 ms of its
    // time.
    ASSERT_TRUE(clock.RunUntil(measurement.CurrentAction(), 60000));
    EXPECT_FALSE(measurement.IsLoading());
    // Back to the state before the measurement: the last three steps stay closed, since no result
    // is selected.
    EXPECT_EQ(Enabled(bar), (std::vector<bool>{true, true, false, false, false}));

    // For a bound bar the new result would open the Result step, as in the controller's test
    // above. Here it has to stay closed.
    bar->UnBindModel();
    ResultMeasurement result;
    result.Id = "after";
    results.AddResult(result);
    EXPECT_FALSE(bar->ResultStep()->isEnabled()) << "unbound: the rules no longer follow the models";
}

}  // namespace
