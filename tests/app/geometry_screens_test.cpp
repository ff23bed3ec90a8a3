// The geometry scene's screens, driven through their own UI on the fake clock.
#include <gtest/gtest.h>

#include "alignment/models/settings.h"
#include "geometry/screens/align_steps.h"
#include "tests/app/geometry_scene_fixture.h"
#include "ui/kit/modal_confirm.h"

using namespace GeometryScreensTest;
using Geometry::DimensionAxisType;
using Geometry::GridPoint;
using Geometry::ScreenType;

namespace {

constexpr auto H = DimensionAxisType::Horizontal;
constexpr auto V = DimensionAxisType::Vertical;

TEST(GeometryStepBar, EnableRulesFollowTheFourModelStates) {
    platform::FakeClock clock;
    Geometry::AlignSteps steps;
    struct Case {
        Geometry::AlignSteps::State State;  // filled, measuring, result available, result present
        std::array<bool, 4> Enabled;        // setup, measure, result, report
    };
    // A reading under way switches off the whole bar, whatever else holds, as the last two rows
    // show. Otherwise setup is open, measure needs the spacings filled, and result needs a result
    // to be available.
    const std::vector<Case> cases = {
        {{false, false, false, false}, {true, false, false, false}},
        {{true, false, false, false}, {true, true, false, false}},
        {{true, false, true, false}, {true, true, true, false}},
        // No report screen in this scene: its step stays off even with a result.
        {{true, false, true, true}, {true, true, true, false}},
        {{true, true, true, true}, {false, false, false, false}},
        {{false, true, false, false}, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        steps.UpdateSteps(c.State);
        const std::array<bool, 4> got = {steps.SetupStep()->StepEnabled(), steps.MeasureStep()->StepEnabled(),
                                         steps.ResultStep()->StepEnabled(), steps.ReportStep()->StepEnabled()};
        EXPECT_EQ(got, c.Enabled) << c.State[0] << c.State[1] << c.State[2] << c.State[3];
        EXPECT_EQ(steps.MeasureStep()->ClassListContains(Geometry::AlignStep::StyleStepDisabled), !c.Enabled[1]);
    }

    // Setup and Dimensions share one step. Neighbouring entries lead to different steps, so after
    // the first entry each call has to take the mark off one step and put it on another.
    const std::vector<std::pair<ScreenType, Geometry::AlignStep*>> marks = {
        {ScreenType::Measurement, steps.MeasureStep()}, {ScreenType::Dimensions, steps.SetupStep()},
        {ScreenType::Result, steps.ResultStep()},       {ScreenType::Report, steps.ReportStep()},
        {ScreenType::Setup, steps.SetupStep()}};
    for (auto [type, step] : marks) {
        steps.SetActiveStep(type);
        EXPECT_EQ(steps.CurrentActiveStep(), step);
        // Counting the marked steps catches an old mark left behind, which the check of the
        // current step alone would miss.
        int marked = 0;
        for (auto* s : {steps.SetupStep(), steps.MeasureStep(), steps.ResultStep(), steps.ReportStep()}) {
            marked += s->ClassListContains(Geometry::AlignSteps::StyleActiveStep);
        }
        EXPECT_EQ(marked, 1);
    }
    // A value that belongs to no screen throws instead of being mapped to some step.
    EXPECT_THROW(steps.SetActiveStep(static_cast<ScreenType>(9)), std::invalid_argument);
}

// A GridPoint is written column first, while the name puts the row first: {4, 2} is row C, the
// third, and column 5. {19, 19} gives T20, T being the twentieth letter.
TEST(GeometryPointNames, RowLetterThenColumnFromOne) {
    EXPECT_EQ(Geometry::ListMeasurement::GetPointName({0, 0}), "A1");
    EXPECT_EQ(Geometry::ListMeasurement::GetPointName({4, 2}), "C5");
    EXPECT_EQ(Geometry::ListMeasurement::GetPointName({2, 1}), "B3");
    EXPECT_EQ(Geometry::ListMeasurement::GetPointName({19, 19}), "T20");
    EXPECT_EQ(Geometry::ListMeasurement::ToCellText(std::nullopt), "???");
    // The float nearest to 1.005 lies just below it, so two decimals give 1.00 and not 1.01. The
    // same goes for -0.005f further down, which is nearer to zero than half a hundredth and so
    // loses its sign.
    EXPECT_EQ(Geometry::ListMeasurement::ToCellText(1.005f), "1.00");
    EXPECT_EQ(Geometry::ListMeasurement::ToCellText(-12.5f), "-12.50");
    // A deviation that rounds to zero shows no sign.
    EXPECT_EQ(Geometry::ListMeasurement::ToCellText(-0.001f), "0.00");
    EXPECT_EQ(Geometry::ListMeasurement::ToCellText(-0.005f), "0.00");
    EXPECT_EQ(Geometry::ListMeasurement::ToCellText(-0.0051f), "-0.01");
    // The first pair of the address is dropped and the colons go, leaving the last ten digits
    // after the prefix.
    EXPECT_EQ(Geometry::HeadSelection::MapDeviceName("AOM:12:34:56:78:9A:BC"), "AOM: 3456789ABC");
}

struct GeometryScreens : GeometrySceneFixture {
    // The base SetUp comes first because Load needs the scene registered. Settle at the end clears
    // the lock left by the switch to the setup screen, so a test can click right away.
    void SetUp() override {
        GeometrySceneFixture::SetUp();
        Load();
        ChooseDemo();
        Settle();
    }
};

TEST_F(GeometryScreens, TheListShowsEveryPointRowByRowAndMarksTheCurrentOne) {
    Grid().SetHorizontalLength(2);
    Grid().SetVerticalLength(2);
    FillSpacings();
    Click(SideButton("Measure"));
    clock.Advance(200);
    auto* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->ClassListContains("visible"));
    std::vector<QString> names;
    for (auto* row : list->ScrollBox()->Children()) names.push_back(row->Q<platform::ui::Label>()->Text());
    EXPECT_EQ(names, (std::vector<QString>{"A1", "A2", "B1", "B2"}));
    // The class is off with the four points of a 2 x 2 grid and on with six after the grid grows
    // below; the exact limit is not fixed here.
    EXPECT_FALSE(list->ClassListContains(Geometry::ListMeasurement::FULL));
    EXPECT_EQ(list->ValueAt({1, 1})->Text(), "???");
    EXPECT_EQ(list->ActiveCellRow(), list->RowAt({0, 0})) << "entry makes the first unmeasured point current";

    // The click has to reach the model as well as the list: the current point changes, the new row
    // is marked and the old one loses its mark.
    Click(list->RowAt({1, 1}));
    EXPECT_EQ(Measurement().CurrentMeasurementPoint(), (GridPoint{1, 1}));
    EXPECT_EQ(list->ActiveCellRow(), list->RowAt({1, 1}));
    EXPECT_FALSE(list->RowAt({0, 0})->ClassListContains(Geometry::ListMeasurement::CELL_ROW_ACTIVE));

    Grid().SetHorizontalLength(3);
    EXPECT_TRUE(list->ClassListContains(Geometry::ListMeasurement::FULL));
    EXPECT_EQ(list->ScrollBox()->ChildCount(), 6);
    EXPECT_EQ(list->ActiveCellRow(), list->RowAt({1, 1})) << "the current point is marked again after the rebuild";
}

// Each case sizes the grid, enters the spacings through the pad and compares the fields the view
// saw activated, in order. Confirms holds one number for each activation, the last of which
// completes the set.
TEST_F(GeometryScreens, TheSpacingWalkGoesAlongTheHorizontalGapsThenBackUpTheVerticalOnes) {
    struct Case {
        int Columns, Rows;
        std::vector<std::pair<DimensionAxisType, int>> Prefilled;
        std::vector<float> Confirms;
        std::vector<std::pair<DimensionAxisType, int>> Activations;
    };
    // In a 3 x 3 grid the vertical gaps are walked from the higher index down, V1 before V0. The
    // second case starts at H1, the first empty gap: 120 goes there, 0 leaves V1 empty, 80 goes to
    // V0, 60 to H0, 70 to H1, and 90 at V1 ends the walk.
    const std::vector<Case> cases = {
        {3, 3, {}, {150, 150, 150, 150}, {{H, 0}, {H, 1}, {V, 1}, {V, 0}}},
        // The walk passes filled gaps too, wraps to the first horizontal gap, and a 0 leaves its
        // gap unfilled: it ends only when every gap holds more than 0.
        {3, 3, {{H, 0}, {V, 0}}, {120, 0, 80, 60, 70, 90}, {{H, 1}, {V, 1}, {V, 0}, {H, 0}, {H, 1}, {V, 1}}},
        {1, 2, {}, {75}, {{V, 0}}},
        {4, 1, {}, {10, 20, 30}, {{H, 0}, {H, 1}, {H, 2}}},
    };
    for (const auto& c : cases) {
        // The cases share one model, so the spacings of the case before are set to 0 first; left
        // in, they would count as filled and shorten the walk.
        for (int i = 0; i < 19; ++i) {
            Grid().SetDimensionValue(H, i, 0);
            Grid().SetDimensionValue(V, i, 0);
        }
        Grid().SetHorizontalLength(c.Columns);
        Grid().SetVerticalLength(c.Rows);
        for (auto [axis, id] : c.Prefilled) Grid().SetDimensionValue(axis, id, 50);
        view.Activations.clear();
        ASSERT_TRUE(Manager()->IsActive(ScreenType::Setup));
        ASSERT_TRUE(SideButton("Dimensions")->Enabled());
        EXPECT_FALSE(SideButton("Measure")->Enabled());
        Click(SideButton("Dimensions"));
        EXPECT_TRUE(Manager()->IsActive(ScreenType::Dimensions));
        EXPECT_TRUE(view.FieldsShown);
        Settle();
        for (float value : c.Confirms) {
            Type(QString::number(static_cast<double>(value)));
            Settle();
        }
        EXPECT_EQ(view.Activations, c.Activations) << c.Columns << "x" << c.Rows;
        EXPECT_TRUE(Manager()->IsActive(ScreenType::Setup)) << "the value completing the set returns to setup";
        EXPECT_TRUE(Grid().IsDimensionsFilled());
        EXPECT_TRUE(SideButton("Measure")->Enabled());
        Settle();
    }
}

TEST_F(GeometryScreens, TappingAFieldOpensTheSpacingScreenOnItAndAOnePointGridHasNoGaps) {
    Grid().SetHorizontalLength(3);
    Grid().SetVerticalLength(2);
    // With the grid filled beforehand, the one value confirmed below leaves nothing to enter, so
    // the screen returns to setup at once instead of walking on.
    FillSpacings(40);
    view.Field(H, 1)->SetValue("40");
    Screen<DimensionsScreen>(ScreenType::Dimensions)->ActivateField(view.Field(H, 1));
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Dimensions));
    EXPECT_TRUE(view.Field(H, 1)->Active);
    auto* text = Screen<DimensionsScreen>(ScreenType::Dimensions)->UI()->DigitalPad()->Q<platform::ui::Label>("Text");
    EXPECT_EQ(text->Text(), "40");
    Settle();
    Type("55.5");
    EXPECT_EQ(Grid().GetDimensionValue(H, 1), 55.5f);
    EXPECT_EQ(view.Field(H, 1)->Value(), "55.5");
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Setup));
    EXPECT_FALSE(view.Field(H, 1)->Active) << "leaving the screen lets go of the field";
    Settle();

    // One point has neither horizontal nor vertical gaps, so the set of spacings counts as
    // complete although there is no field to fill.
    Grid().SetHorizontalLength(1);
    Grid().SetVerticalLength(1);
    EXPECT_FALSE(SideButton("Dimensions")->Enabled());
    EXPECT_TRUE(SideButton("Measure")->Enabled()) << "no gap: nothing to enter";
    EXPECT_EQ(view.H, 1);
}

TEST_F(GeometryScreens, HoldingMeasureMeasuresTheUnmeasuredPointsRowByRow) {
    Grid().SetHorizontalLength(3);
    Grid().SetVerticalLength(2);
    FillSpacings();
    Click(SideButton("Measure"));
    Settle();
    auto* screen = Screen<MeasurementScreen>(ScreenType::Measurement);
    auto* button = screen->UI()->MeasureBtn()->InnerButton();

    // A short press measures the current point only.
    Measurement().SetCurrentPoint({1, 0});
    // 300 ms stays below the 1500 ms of a hold, so no run may come of it. Together with the click
    // that follows it must leave a single reading.
    Press(button);
    clock.Advance(300);
    Release(button);
    Click(button);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return At(1, 0).has_value() && Measurement().MeasuringProgress() == 0; }, 30000));
    // Waits past the hold time, so a hold timer left over from the short press would show up in
    // the count.
    clock.Advance(2000);
    int measured = 0;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) measured += At(c, r).has_value();
    }
    EXPECT_EQ(measured, 1);

    std::vector<GridPoint> order;
    // The handler writes into a local by reference, so undo has to run before the test ends.
    auto undo = Measurement().OnPointMeasured.Subscribe([&](int x, int y, std::optional<float>) { order.push_back({x, y}); });
    Press(button);
    // 1400 ms is just short of the hold time; the next 150 ms bring it to 1550 and start the run.
    clock.Advance(1400);
    EXPECT_TRUE(order.empty()) << "not before 1500 ms";
    EXPECT_EQ(Measurement().MeasuringProgress(), 0.0f);
    clock.Advance(150);
    Release(button);  // a release after the start does not stop the run
    // Five readings are expected, the six points of the 3 x 2 grid less (1, 0), which is already
    // measured. The end of the run is awaited too, since it may come a little after the last
    // reading.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return order.size() == 5 && !screen->IsRunActive(); }, 120000));
    undo();
    EXPECT_EQ(order, (std::vector<GridPoint>{{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_FALSE(screen->IsDevMeasuring());
    EXPECT_TRUE(SideButton("Result")->Enabled());
    EXPECT_NE(List()->ValueAt({2, 1})->Text(), "???");
}

// The screen is left during the second reading of a run, then entered again for a fresh one. The
// same order list goes through both parts, so a point read twice or skipped would show in the
// final comparison.
TEST_F(GeometryScreens, LeavingTheScreenEndsARunAndNoSecondRunStartsBesideIt) {
    Grid().SetHorizontalLength(3);
    Grid().SetVerticalLength(3);
    FillSpacings();
    Click(SideButton("Measure"));
    Settle();
    auto* screen = Screen<MeasurementScreen>(ScreenType::Measurement);
    auto* button = screen->UI()->MeasureBtn()->InnerButton();
    std::vector<GridPoint> order;
    auto undo = Measurement().OnPointMeasured.Subscribe([&](int x, int y, std::optional<float>) { order.push_back({x, y}); });
    Press(button);
    clock.Advance(1600);
    Release(button);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return order.size() == 1; }, 30000));
    // The run has to be still going here; otherwise leaving the screen would have nothing to end
    // and the test would prove nothing.
    ASSERT_TRUE(screen->IsRunActive());
    // Back to setup while the second point is being read.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Measurement().MeasuringProgress() > 0; }, 5000));
    Click(SideButton("Back"));
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Setup));
    ASSERT_TRUE(clock.RunUntilTrue([&] { return !screen->IsRunActive(); }, 30000));
    EXPECT_EQ(order.size(), 2u) << "the reading under way lands; no further point is measured";
    EXPECT_EQ(order[1], (GridPoint{1, 0}));
    // Gives a run that had survived the switch time to deliver more points.
    clock.Advance(20000);
    EXPECT_EQ(order.size(), 2u);
    Settle();

    // Back on the screen a new hold starts a run from the first unmeasured point; a second hold
    // during it starts nothing beside it, so every point is read once, in order.
    Click(SideButton("Measure"));
    Settle();
    ASSERT_FALSE(screen->IsRunActive());
    // This run skips (0, 0) and (1, 0), whose values stayed in the model across the switch, and
    // begins at (2, 0).
    Press(button);
    clock.Advance(1600);
    Release(button);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return order.size() == 3; }, 30000));
    Press(button);
    clock.Advance(1600);
    Release(button);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return !screen->IsRunActive(); }, 120000));
    clock.Advance(5000);
    EXPECT_EQ(order, (std::vector<GridPoint>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    undo();
}

// A second press that comes while a hold is pending (the first finger let go off the button, or
// a second finger) starts no second run: one beside the first would wait for the same reading,
// then sweep the current point (where the head stands) across the grid ahead of the reading and
// end as if the grid were done while the first run still reads.
TEST_F(GeometryScreens, ASecondPressWithoutAReleaseStartsNoRunBesideTheFirst) {
    Grid().SetHorizontalLength(3);
    Grid().SetVerticalLength(2);
    FillSpacings();
    Click(SideButton("Measure"));
    Settle();
    auto* screen = Screen<MeasurementScreen>(ScreenType::Measurement);
    auto* button = screen->UI()->MeasureBtn()->InnerButton();
    // Readings that end when the test lets them, in the order they were started.
    int started = 0;
    // The gate of the readings: number n ends once allowed is greater than n, so 1 releases just
    // the first and 100 releases the rest.
    int allowed = 0;
    Measurement().SetSingleUnitMeasurement(
        [&started, &allowed](MeasurementModel::ReportProgress) -> platform::Task<Libraries::AOResult<double>> {
            // The number is taken before the first wait, so it follows the order in which readings
            // start and stays the reading's own.
            const int mine = started++;
            co_await platform::WaitUntil([&allowed, mine] { return allowed > mine; });
            co_return Libraries::AOResult<double>(0.1 * mine);
        });
    std::vector<GridPoint> order;
    auto undo = Measurement().OnPointMeasured.Subscribe([&](int x, int y, std::optional<float>) { order.push_back({x, y}); });

    Press(button);
    clock.Advance(300);
    // No release comes between the presses. The first hold falls due at 1500 ms and a second one
    // would at 1800, so both are past their time when the clock reaches 2000 below.
    Press(button);
    // A reading of (1, 0) under way when the hold comes due: the run waits for it.
    Measurement().SetCurrentPoint({1, 0});
    auto first = Measurement().Measure();
    clock.Advance(1700);
    ASSERT_TRUE(screen->IsRunActive());
    // The run is active but has not begun a reading of its own: the one counted here is the
    // reading started directly above.
    ASSERT_EQ(started, 1);

    std::vector<GridPoint> current;
    // Traces the moves of the current point apart from the readings. A second run sweeping over
    // the grid would add points here even if the readings came out in the right order.
    auto untrace = platform::Reaction<GridPoint>(
        Measurement().Lifetime(), [this] { return Measurement().CurrentMeasurementPoint(); },
        [&](const GridPoint& p) { current.push_back(p); }, false);
    // Releases the reading of (1, 0) alone. The waiting run then takes the first unmeasured point,
    // (0, 0), and its reading is held at the gate, which freezes the run for the checks.
    allowed = 1;
    clock.Advance(100);
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_EQ(started, 2);
    EXPECT_EQ(Measurement().CurrentMeasurementPoint(), (GridPoint{0, 0})) << "the head stands over the point being read";
    EXPECT_TRUE(screen->IsRunActive());
    EXPECT_TRUE(screen->IsDevMeasuring());

    allowed = 100;
    ASSERT_TRUE(clock.RunUntilTrue([&] { return !screen->IsRunActive(); }, 30000));
    clock.Advance(2000);
    untrace();
    undo();
    EXPECT_EQ(order, (std::vector<GridPoint>{{1, 0}, {0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    // Each point appears once and in step with the readings. (1, 0) is missing because it was
    // current before the trace began.
    EXPECT_EQ(current, (std::vector<GridPoint>{{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(started, 6);
    EXPECT_FALSE(screen->IsDevMeasuring());
}

TEST_F(GeometryScreens, TheHeadStandsOverTheCurrentPointAndTheLaserFollowsTheUnit) {
    Grid().SetHorizontalLength(3);
    Grid().SetVerticalLength(2);
    FillSpacings();
    Measurement().SetCurrentPoint({2, 1});
    Screen<MeasurementScreen>(ScreenType::Measurement)->ActivateMeasurementPoint({2, 1});
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Measurement));
    EXPECT_EQ(Measurement().CurrentMeasurementPoint(), (GridPoint{2, 1})) << "a tapped point stays current";
    EXPECT_EQ(head.CameraPriority, 2);
    EXPECT_EQ(head.Shows, 0);
    clock.Advance(120);
    EXPECT_EQ(head.Shows, 1) << "the head scales in 100 ms after entry";

    head.Moves.clear();
    Measurement().SetCurrentPoint({0, 1});
    ASSERT_EQ(head.Moves.size(), 1u);
    EXPECT_TRUE(head.Moves[0].second) << "a shown head glides";
    // The head hovers HEAD_HEIGHT above the point, whose height is 0.5 in the fake view. The sum
    // may round, so Y gets a tolerance; Z is passed on as 0.1 * 1 and compares exactly.
    EXPECT_NEAR(head.Moves[0].first.Y, 0.5f + MeasurementScreen::HEAD_HEIGHT, 1e-6);
    EXPECT_EQ(head.Moves[0].first.Z, 0.1f);

    auto& unit = *DeviceUnits::Devices::Instance()->CurrentDevice;
    unit.SetLaserValue(-3.25);
    EXPECT_EQ(Screen<MeasurementScreen>(ScreenType::Measurement)->UI()->Laser()->Value(), -3.25f);

    Settle();
    Click(SideButton("Back"));
    EXPECT_EQ(head.CameraPriority, 0);
    EXPECT_FALSE(head.Active);
    Settle();
    // On setup the head is hidden; a shrink that leaves the current point outside moves nothing,
    // the move comes with the point's new place.
    head.Moves.clear();
    // The current point is (0, 1), whose row goes away here. A move to it would ask the fake view
    // for a point outside the grid and fail the test there too.
    Grid().SetVerticalLength(1);
    EXPECT_TRUE(head.Moves.empty());
    Measurement().SetCurrentPoint({0, 0});
    ASSERT_EQ(head.Moves.size(), 1u);
    EXPECT_FALSE(head.Moves[0].second) << "a hidden head jumps";
}

TEST_F(GeometryScreens, MeasuringLocksEveryStepAndHomeReturnsToSetupBeforeLeaving) {
    Grid().SetHorizontalLength(2);
    Grid().SetVerticalLength(1);
    FillSpacings();
    // The steps may not be there as soon as the scene is loaded, so they are awaited before use.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Top()->Steps() != nullptr; }, 1000));
    auto* steps = Top()->Steps();
    EXPECT_TRUE(steps->MeasureStep()->StepEnabled());
    Click(steps->MeasureStep());
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Measurement));
    EXPECT_EQ(steps->CurrentActiveStep(), steps->MeasureStep());
    Settle();
    Click(Screen<MeasurementScreen>(ScreenType::Measurement)->UI()->MeasureBtn()->InnerButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Measurement().MeasuringProgress() > 0; }, 5000));
    for (auto* s : {steps->SetupStep(), steps->MeasureStep(), steps->ResultStep(), steps->ReportStep()}) {
        EXPECT_FALSE(s->StepEnabled());
    }
    EXPECT_FALSE(Screen<MeasurementScreen>(ScreenType::Measurement)->UI()->MeasureBtn()->Enabled());
    EXPECT_TRUE(Screen<MeasurementScreen>(ScreenType::Measurement)->UI()->MeasureBtn()->IsSpinning());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Measurement().MeasuringProgress() == 0; }, 30000));
    EXPECT_TRUE(steps->SetupStep()->StepEnabled());
    EXPECT_TRUE(steps->MeasureStep()->StepEnabled());

    // Home has two stages: from the measurement screen it goes back to setup, and from setup it
    // calls LeaveGeometryMode, which the fixture counts in leaves. Settle between the clicks keeps
    // the second from falling into the transition lock.
    Click(Bar()->HomeButton());
    EXPECT_TRUE(Manager()->IsActive(ScreenType::Setup));
    EXPECT_EQ(leaves, 0);
    Settle();
    Click(Bar()->HomeButton());
    EXPECT_EQ(leaves, 1) << "Home on setup leaves the geometry mode";
}

// Loads nothing by itself, so a test can prepare the radio, the simulated units or further scenes
// first.
struct GeometryStartUp : GeometrySceneFixture {};

TEST_F(GeometryStartUp, DemoMakesTheMovableUnitCurrentStopsTheScanAndMarksTheScreens) {
    Load();
    ASSERT_NE(Selection(), nullptr);
    EXPECT_TRUE(Selection()->IsShown());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Selection()->List()->Items().size() == 3; }, 2000));
    std::vector<QString> items;
    for (auto* item : Selection()->List()->Items()) items.push_back(item->Q<platform::ui::Label>()->Text());
    EXPECT_EQ(items[0], "DEMO");
    // DEMO has a fixed place at the top; the two units are looked up by count, so their order is
    // left open.
    EXPECT_TRUE(std::count(items.begin(), items.end(), QString("AOM:") + UnitsTest::AOM_ADDRESS));
    EXPECT_TRUE(std::count(items.begin(), items.end(), QString("AOS:") + UnitsTest::AOS_ADDRESS));
    EXPECT_TRUE(Bootstrap::Instance()->IsScanning());

    ChooseDemo();
    EXPECT_TRUE(devices.IsManual());
    EXPECT_EQ(devices.CurrentDevice, &devices.AOM());
    EXPECT_FALSE(Selection()->IsShown());
    clock.Advance(100);
    EXPECT_FALSE(Bootstrap::Instance()->IsScanning()) << "the choice ends the scan";
    EXPECT_FALSE(central->IsScanning());
    central->Advertise(UnitsTest::AOM_ADDRESS);
    clock.Advance(200);
    EXPECT_EQ(Selection()->List()->Items().size(), 3u) << "nothing reaches the list after the choice";
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Top()->Steps() != nullptr; }, 1000));
    EXPECT_TRUE(Top()->DemoMark()->ClassListContains(TopBar::StyleDemoMarkVisible));
}

// The demo measures on simulated units: the scene gives the unit facade its own while it runs,
// unless another scene already gave it some, and takes them back when it goes.
TEST_F(GeometryStartUp, TheDemoMeasuresOnSimulatedUnitsOfTheScenesOwnWhenNoneWereGiven) {
    scenes.Register("Elsewhere", [](platform::scene::Scene&) {});
    Load();
    EXPECT_EQ(devices.MockDevices(), &mocks) << "simulated units given before stay in place";
    scenes.LoadSceneNow("Elsewhere");
    EXPECT_EQ(devices.MockDevices(), &mocks);

    // With the fixture's simulated units taken away, the next load has to supply its own. The
    // measurement below shows that they give readings, and the last check that they leave with the
    // scene.
    devices.SetMock(nullptr);
    Load();
    ASSERT_NE(devices.MockDevices(), nullptr) << "the scene gives simulated units";
    ChooseDemo();
    Settle();
    FillSpacings();
    Click(SideButton("Measure"));
    Settle();
    ASSERT_TRUE(Manager()->IsActive(ScreenType::Measurement));
    Click(Screen<MeasurementScreen>(ScreenType::Measurement)->UI()->MeasureBtn()->InnerButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return At(0, 0).has_value() && Measurement().MeasuringProgress() == 0; }, 30000))
        << "the demo's reading";
    scenes.LoadSceneNow("Elsewhere");
    EXPECT_EQ(devices.MockDevices(), nullptr) << "the scene's simulated units go with it";
}

TEST_F(GeometryStartUp, LeavingTheSceneBeforeAChoiceEndsTheScan) {
    scenes.Register("Other", [](platform::scene::Scene& s) { s.CreateObject("x"); });
    Load();
    // Both scans must be running first, or their being off later would say nothing about the
    // unloading.
    ASSERT_TRUE(Bootstrap::Instance()->IsScanning());
    ASSERT_TRUE(central->IsScanning());
    scenes.LoadSceneNow("Other");
    EXPECT_EQ(Bootstrap::Instance(), nullptr);
    EXPECT_FALSE(central->IsScanning()) << "the radio's scan is stopped with the scene";
    clock.Advance(200);
    // A scan left running would hand this unit to the unloaded scene's list.
    central->Advertise(UnitsTest::AOM_ADDRESS);
    clock.Advance(200);
    EXPECT_FALSE(central->IsScanning());
}

TEST_F(GeometryStartUp, AFailedConnectionSaysSoAndOffersRetryOrDemo) {
    ASSERT_TRUE(Await(connection.Initialize()));
    // The unit still turns up in the list and can be chosen, but a connection to it fails.
    central->SetConnectable(UnitsTest::AOS_ADDRESS, false);
    Load();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Selection()->List()->Items().size() == 3; }, 2000));
    Choose(QString("AOS:") + UnitsTest::AOS_ADDRESS);
    EXPECT_TRUE(Selection()->IsLoading());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return root->Q<ModalConfirm>() != nullptr; }, 120000));
    clock.Advance(500);
    auto* modal = root->Q<ModalConfirm>();
    bool said = false;
    for (auto* l : modal->QueryAll<platform::ui::TextElement>()) said |= l->Text().contains("did not connect");
    EXPECT_TRUE(said);
    EXPECT_TRUE(Selection()->IsShown()) << "the choice stays open behind the question";

    // Retry, now that the unit can be reached.
    central->SetConnectable(UnitsTest::AOS_ADDRESS, true);
    for (auto* b : modal->QueryAll<FlatButton>()) {
        if (b->Q<platform::ui::Label>() && b->Q<platform::ui::Label>()->Text() == "Retry") Click(b);
    }
    ASSERT_TRUE(clock.RunUntilTrue([&] { return !Selection()->IsShown(); }, 120000));
    EXPECT_FALSE(devices.IsManual());
    EXPECT_EQ(devices.CurrentDevice, &devices.AOS());
    EXPECT_FALSE(DemoState::IsDemo().Peek());
}

TEST_F(GeometryStartUp, AFailedConnectionTurnedToDemoMarksTheDataAsDemo) {
    ASSERT_TRUE(Await(connection.Initialize()));
    central->SetConnectable(UnitsTest::AOM_ADDRESS, false);
    Load();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Selection()->List()->Items().size() == 3; }, 2000));
    Choose(QString("AOM:") + UnitsTest::AOM_ADDRESS);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return root->Q<ModalConfirm>() != nullptr; }, 120000));
    clock.Advance(500);
    root->LayoutNow();
    for (auto* b : root->Q<ModalConfirm>()->QueryAll<FlatButton>()) {
        // The question stands in front of the unit choice: a press on its buttons reaches them.
        QWidget* hit = platform::ui::Element::PressTargetAt(root, b->mapTo(root, b->rect().center()));
        // The hit may be a child of the button, such as its label, so both the button and what
        // lies inside it count.
        EXPECT_TRUE(hit == b || b->isAncestorOf(hit)) << "a press on a button of the question lands elsewhere";
    }
    // A second loop, because pressing a button may close the question while the first is still
    // checking the others.
    for (auto* b : root->Q<ModalConfirm>()->QueryAll<FlatButton>()) {
        if (b->Q<platform::ui::Label>() && b->Q<platform::ui::Label>()->Text() == "Demo") Click(b);
    }
    ASSERT_TRUE(clock.RunUntilTrue([&] { return !Selection()->IsShown(); }, 5000));
    EXPECT_TRUE(devices.IsManual()) << "the simulated units answer";
    EXPECT_EQ(devices.CurrentDevice, &devices.AOM()) << "the chosen unit stays current";
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Top()->Steps() != nullptr; }, 1000));
    EXPECT_TRUE(Top()->DemoMark()->ClassListContains(TopBar::StyleDemoMarkVisible));
}

}  // namespace
