// The live alignment screen over two emulated units, the real transport and command loop.
#include <QTest>
#include <gtest/gtest.h>

#include "alignment/models/results_measurement.h"
#include "alignment/models/tolerances.h"
#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "screens/results/live_screen.h"
#include "screens/setup/screen_manager.h"
#include "tests/device/units/facade/units_fixture.h"
#include "tests/ui/kit/kit_texts.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/modal_confirm.h"

namespace {

using BasicAlignment::Screen;
using BasicAlignment::ScreenManager;
using Mode = LiveScreen::Mode;
using F = DimensionsFields;

class PlainScreen : public Screen {
public:
    using Screen::Screen;
    void ExitState() override {}
};

TEST(LiveStartPlane, FollowsTheMovableUnitsAngle) {
    struct Case {
        double angle;
        Mode mode;
    } cases[] = {{45.0, Mode::Horizontal}, {315.0, Mode::Horizontal}, {90.0, Mode::Horizontal},
                 {225.0, Mode::Horizontal}, {44.9, Mode::Vertical},   {315.1, Mode::Vertical},
                 {180.0, Mode::Vertical},   {0.0, Mode::Vertical},    {135.1, Mode::Vertical}};
    for (const auto& c : cases) EXPECT_EQ(LiveScreen::GetStartPositionMode(c.angle), c.mode) << c.angle;
}

class LiveScreenTest : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        ui_test::InstallEnglishTexts();
        tolerances.Initialize();
        results.Initialize();
        LinkBoth();
        for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = 90.0;
        aomUnit.State.LaserMm = 2.0;
        aosUnit.State.LaserMm = -1.0;
        for (auto [field, value] : {std::pair{F::BetweenUnits, 300.0f}, {F::CouplingToAOM, 150.0f},
                                    {F::CouplingToFirstFootM, 150.0f}, {F::BetweenFeetM, 300.0f}})
            setup.Dimensions().SetFieldValue(field, value);
        AOM().SetAngle(90.0f);

        panel.resize(1280, 800);
        panel.show();
        content = new platform::ui::Element();
        panel.Add(content);
        scenes.Register("live", [this](platform::scene::Scene& scene) {
            manager = &scene.CreateObject("ScreenManager").AddComponent<ScreenManager>();
            resultScreen = &scene.CreateObject("Results").AddComponent<PlainScreen>(manager, AlignmentSteps::RESULTS);
            measureScreen = &scene.CreateObject("Measure").AddComponent<PlainScreen>(manager, AlignmentSteps::MEASURE);
            LiveScreen::References refs;
            refs.ScreenContent = content;
            refs.ResultScreen = resultScreen;
            refs.MeasurementScreen = measureScreen;
            refs.ShowReport = [this] { ++reportsShown; };
            screen = &scene.CreateObject("Live").AddComponent<LiveScreen>(manager, refs);
            manager->SetInitialState(resultScreen);
        });
        scenes.LoadSceneNow("live");
        manager->EnterInitialState();  // runs the command loop
        ASSERT_TRUE(clock.RunUntilTrue([this] { return loop.IsRunning(); }, 2000));

        ResultMeasurement r = ResultMeasurement::FromMeasurementResult(
            MeasurementResult{}, true, {MeasurementVector(0, 0, 16.0), MeasurementVector(0, 0, 13.0)}, false);
        r.HorizontalOffset = 0.5f;
        r.Info = MeasurementInfo{};
        selectedId = r.Id;
        results.AddResult(r);
        ASSERT_TRUE(results.SelectedResult());
        results.OnShiftChange = [this] { ++shiftSaves; };
    }
    void TearDown() override {
        if (manager->CurrentState() == screen) Switch(resultScreen);
        scenes.LoadSceneNow("live");
        StopLoop();
    }

    void Switch(Screen* s) {
        Await(manager->SwitchState(s), 10000);
        clock.Advance(1300);
    }
    // Runs until the screen has had n more successful passes.
    bool Passes(int n) {
        const int target = screen->Passes() + n;
        return clock.RunUntilTrue([&] { return screen->Passes() >= target; }, 30000);
    }
    void Click(platform::ui::Element* e) {
        panel.LayoutNow();
        QTest::mouseClick(e, Qt::LeftButton);
    }
    ModalConfirm* Dialog() { return panel.Q<ModalConfirm>(); }
    void Answer(bool confirm) {
        ModalConfirm* d = Dialog();
        ASSERT_NE(d, nullptr);
        clock.Advance(600);
        FlatButton* button = confirm ? d->Content()->Q<FlatButton>({}, ModalConfirm::StyleButtonConfirm)
                                     : d->Content()->QueryAll<FlatButton>().back();
        Click(button);
        clock.Advance(600);
    }
    std::vector<ResultMeasurement> Controls() { return results.GetSortedResult(ResultsMeasurement::PhaseType::Control); }

    Models::Tolerances tolerances;
    ResultsMeasurement results;
    platform::ui::Panel panel;
    platform::ui::Element* content = nullptr;
    platform::scene::SceneManager scenes;
    ScreenManager* manager = nullptr;
    PlainScreen* resultScreen = nullptr;
    PlainScreen* measureScreen = nullptr;
    LiveScreen* screen = nullptr;
    std::string selectedId;
    int reportsShown = 0;
    int shiftSaves = 0;
};

TEST_F(LiveScreenTest, StartsInThePlaneOfTheUnitsAndFollowsTheMachine) {
    Switch(screen);
    LiveUI* ui = screen->Widget();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Values()->GetAxis(), ResultValues::Axis::Horizontal);
    EXPECT_EQ(screen->LiveCommand()->Position(), Mode::Horizontal);
    EXPECT_TRUE(ui->ValuesContainer()->ClassListContains("live__values--active"));
    EXPECT_TRUE(ui->VerticalBtn()->IsShown());
    EXPECT_FALSE(ui->HorizontalBtn()->IsShown());
    ASSERT_TRUE(Passes(1));
    ASSERT_TRUE(screen->LastLiveResult());
    const QString before = ui->Values()->FieldTop()->Text();
    aomUnit.State.LaserMm = 2.3;
    ASSERT_TRUE(Passes(2));
    EXPECT_NE(ui->Values()->FieldTop()->Text(), before) << "the offset follows the unit";
    EXPECT_EQ(ui->Values()->FieldTop()->Text(),
              ResultField::Print(float(screen->LastLiveResult()->HorizontalOffset)));
    EXPECT_NE(ui->CorrectionFields()[3]->Text(), "+0.00") << "the movable feet's corrections";
}

TEST_F(LiveScreenTest, APassThatFailsChangesNothing) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    const QString shown = screen->Widget()->Values()->FieldTop()->Text();
    const auto last = screen->LastLiveResult();
    results.RemoveResult(selectedId, false);  // the command now fails
    aomUnit.State.LaserMm = 2.5;
    const int passes = screen->Passes();
    clock.Advance(3000);
    EXPECT_EQ(screen->Passes(), passes);
    EXPECT_EQ(screen->Widget()->Values()->FieldTop()->Text(), shown);
    EXPECT_EQ(screen->LastLiveResult(), last);
    EXPECT_TRUE(screen->IsLive());
}

TEST_F(LiveScreenTest, WithoutALiveResultTheReportOpensWithoutAQuestion) {
    results.RemoveResult(selectedId, false);  // no live pass can succeed
    Switch(screen);
    ASSERT_FALSE(screen->LastLiveResult());
    platform::Forget(screen->OpenReport());
    EXPECT_EQ(reportsShown, 1);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(Controls().empty());
}

TEST_F(LiveScreenTest, TheLastLiveResultIsFiledOnceAsAControlResult) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    const MeasurementResult live = *screen->LastLiveResult();

    platform::Forget(screen->OpenReport());
    Answer(false);
    EXPECT_EQ(reportsShown, 1);
    EXPECT_TRUE(Controls().empty());

    platform::Forget(screen->OpenReport());
    Answer(true);
    EXPECT_EQ(reportsShown, 2);
    const auto controls = Controls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].Info->Type, MeasurementMethodType::LiveAlignment);
    EXPECT_FLOAT_EQ(controls[0].HorizontalOffset, float(live.HorizontalOffset));
    EXPECT_EQ(controls[0].MeasurementVectors.first, MeasurementVector(0, 0, 16.0));
    EXPECT_NE(controls[0].Id, selectedId);

    EXPECT_EQ(Controls().size(), 1u);
}

TEST_F(LiveScreenTest, ReenteringForgetsTheLiveResultOfTheEarlierVisitAndExitStoresTheShifts) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    Switch(resultScreen);
    EXPECT_GE(shiftSaves, 1);
    EXPECT_EQ(results.LiveAlignmentShift.size(), 4u);
    EXPECT_FALSE(screen->IsLive());
    ASSERT_TRUE(screen->LastLiveResult().has_value());
    results.RemoveResult(selectedId, false);  // no pass of the new visit can succeed
    Switch(screen);
    EXPECT_FALSE(screen->LastLiveResult().has_value());
    platform::Forget(screen->OpenReport());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(reportsShown, 1);
}

TEST_F(LiveScreenTest, ACancelledPlaneChangeKeepsThePlaneAndDropsItsCheck) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    const std::vector<double> stored = results.LiveAlignmentShift;
    const int saves = shiftSaves;
    screen->Widget()->VerticalBtn()->Clicked().Invoke();
    ASSERT_NE(Dialog(), nullptr);
    Answer(false);
    clock.Advance(5000);  // the check would have ended by now
    EXPECT_EQ(results.LiveAlignmentShift, stored);
    EXPECT_EQ(shiftSaves, saves);
    EXPECT_EQ(screen->LiveCommand()->Position(), Mode::Horizontal);
    EXPECT_EQ(screen->Widget()->GetMode(), Mode::Horizontal);
    EXPECT_EQ(screen->Widget()->Values()->GetAxis(), ResultValues::Axis::Horizontal);
    EXPECT_TRUE(screen->Widget()->VerticalBtn()->IsShown());
}

TEST_F(LiveScreenTest, AConfirmedPlaneChangeSwitchesThePlane) {
    Switch(screen);
    ASSERT_TRUE(Passes(1));
    screen->Widget()->VerticalBtn()->Clicked().Invoke();
    clock.Advance(5000);  // the check runs its 3 s
    Answer(true);
    for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = 0.0;  // turned to the vertical plane
    ASSERT_TRUE(Passes(2));
    EXPECT_EQ(screen->LiveCommand()->Position(), Mode::Vertical);
    EXPECT_EQ(screen->Widget()->Values()->GetAxis(), ResultValues::Axis::Vertical);
    EXPECT_TRUE(screen->Widget()->HorizontalBtn()->IsShown());
    EXPECT_FALSE(screen->Widget()->VerticalBtn()->IsShown());
}

}  // namespace
