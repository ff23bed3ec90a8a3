// The measurement screen over the emulated units and in demo mode: every method from the first
// point to its result through the screen's own buttons, the continuous recording stopped, step
// back and restart with their confirmations, the controls' enabling, the side bar and the history.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "alignment/measure/mirel_spin_method.h"
#include "device/units/facade/two_unit_commands.h"
#include "platform/qt/text_element.h"
#include "screens/measure/engineering_view.h"
#include "screens/measure/result_preview.h"
#include "tests/screens/measure/measurement_fixture.h"

using BasicAlignment::MeasurementUI;
using measure_test::MeasureFixture;

namespace {

std::vector<Emulator::EmulatedPoint> Turn(int count, double amplitude, double shift) {
    std::vector<Emulator::EmulatedPoint> points;
    for (int k = 0; k < count; ++k) {
        const double angle = k * 360.0 / count;
        points.push_back({angle, shift + amplitude * std::cos(angle * std::numbers::pi / 180.0), 170, 0});
    }
    return points;
}

struct MethodCase {
    const char* Name;
    MeasurementMethodType Method;
    std::vector<double> Positions;
    MeasurementStage StageAtEnd;
};

class EachMethod : public MeasureFixture, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(EachMethod, RunsFromItsScreenToAFiledResult) {
    const auto& c = GetParam();
    Enter();
    auto* ui = Controls();
    Click(ui->MethodRow()->MethodButton(c.Method));
    clock.Advance(1200);  // the overlay's method change
    ASSERT_EQ(measurement.CurrentMethod(), c.Method);
    EXPECT_TRUE(ui->ClassListContains("measurement-screen--stage-PreStart"));
    EXPECT_EQ(ui->Preview()->VerticalLeft()->Text(), "-");
    for (size_t i = 0; i < c.Positions.size(); ++i) {
        TurnTo(c.Positions[i]);
        // The user waits for Measure to light up once the heads stand still.
        ASSERT_TRUE(clock.RunUntilTrue([&] { return ui->MeasureButton()->Enabled(); }, 3000)) << c.Name << " point " << i;
        MeasureHere();
        EXPECT_EQ(measurement.CurrentStep(), static_cast<int>(i) + 1) << c.Name;
        if (i + 1 == c.Positions.size() / 2) Picture(QString("measure_%1_midway").arg(c.Name));
    }
    EXPECT_EQ(measurement.Stage(), c.StageAtEnd);
    EXPECT_TRUE(ui->ClassListContains(QString("measurement-screen--stage-") +
                                      (c.StageAtEnd == MeasurementStage::Finished ? "Finished" : "Measuring")));
    ASSERT_EQ(Filed(), 1u);
    ASSERT_TRUE(measurement.ResultPreview().HasValue());
    // The preview shows the filed result with the settings' precision.
    const auto expected = QString::fromStdString(settings.PrintWithPrecision(measurement.ResultPreview().VerticalOffset));
    EXPECT_EQ(ui->Preview()->VerticalLeft()->Text(), expected);
    EXPECT_NE(ui->Preview()->HorizontalRight()->Text(), "-");
    // Result and Tables come alive with a stored result; the badge counts it.
    EXPECT_TRUE(screen->ResultsButton()->Enabled());
    EXPECT_TRUE(screen->TablesButton()->Enabled());
    EXPECT_EQ(screen->TableBadge()->Number(), 1);
    const QImage img = Picture(QString("measure_%1_result").arg(c.Name));
    EXPECT_FALSE(img.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Methods, EachMethod,
    ::testing::Values(MethodCase{"Oclock", MeasurementMethodType::Oclock, {270, 0, 90}, MeasurementStage::Finished},
                      MethodCase{"MirelAngle", MeasurementMethodType::MirelAngle, {0, 60, 120, 180, 240},
                                 MeasurementStage::Finished},
                      MethodCase{"MirelSector", MeasurementMethodType::MirelSector, {100, 140, 190, 280},
                                 MeasurementStage::Measuring},
                      MethodCase{"MirelPoints", MeasurementMethodType::MirelPoints, {0, 40, 80, 120, 160},
                                 MeasurementStage::Measuring}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MeasureFixture, TheScreenPollsBothUnitsAndStartsEveryVisitOver) {
    Enter();
    // The battery query first, then a measure query every 100 ms.
    ASSERT_EQ(loop.MainCommands().size(), 2u);
    auto* query = dynamic_cast<DeviceUnits::DevicesService::MeasureCommand*>(loop.MainCommands()[1].get());
    ASSERT_NE(query, nullptr);
    int period = 0;
    EXPECT_TRUE(query->ExecutionFrequency().TryPick(period));
    EXPECT_EQ(period, 100);
    EXPECT_TRUE(Displayed(Controls()));
    TurnTo(270);
    MeasureHere();
    ASSERT_EQ(measurement.CurrentStep(), 1);
    // Back leads to the setup screen; coming again clears the step.
    Press(screen->BackButton());
    ASSERT_TRUE(clock.RunUntilTrue([this] { return manager->CurrentState() == setupScreen; }, 3000));
    clock.Advance(1300);
    EXPECT_FALSE(Displayed(Controls()));
    Enter();
    EXPECT_EQ(measurement.CurrentStep(), 0);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::PreStart);
}

// A visit starts the measurement over: the preview shows no result of an earlier visit (or job),
// in the 3D view or in the engineering view, until this visit has one.
TEST_F(MeasureFixture, APreviewOfAnEarlierVisitIsNotShownAgain) {
    Enter();
    auto* ui = Controls();
    for (double angle : {270.0, 0.0, 90.0}) {
        TurnTo(angle);
        ASSERT_TRUE(clock.RunUntilTrue([&] { return ui->MeasureButton()->Enabled(); }, 3000)) << angle;
        MeasureHere();
    }
    ASSERT_TRUE(measurement.ResultPreview().HasValue());
    ASSERT_NE(ui->Preview()->VerticalLeft()->Text(), "-");

    Press(screen->BackButton());
    ASSERT_TRUE(clock.RunUntilTrue([this] { return manager->CurrentState() == setupScreen; }, 3000));
    clock.Advance(1300);
    Enter();
    ASSERT_FALSE(measurement.ResultPreview().HasValue());
    TurnTo(270);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return ui->MeasureButton()->Enabled(); }, 3000));
    MeasureHere();
    ASSERT_EQ(measurement.CurrentStep(), 1);
    ui->ChangeView(BasicAlignment::MeasurementUI::ViewType::EV);
    clock.Advance(300);
    ASSERT_NE(ui->Engineering(), nullptr);
    auto* preview = ui->Preview();
    for (auto* cell : {preview->VerticalLeft(), preview->VerticalRight(), preview->HorizontalLeft(), preview->HorizontalRight()}) {
        EXPECT_EQ(cell->Text(), "-");
        for (const char* grade : {"Excellent", "Acceptable", "Bad"}) EXPECT_FALSE(cell->ClassListContains(grade)) << grade;
    }
    Picture("measure_engineering_view_one_point");
    ui->ChangeView(BasicAlignment::MeasurementUI::ViewType::ThreeD);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// In the Control phase the side bar ends with the report page's one Report button, the same
// element on every visit.
TEST_F(MeasureFixture, TheControlPhaseAddsTheSharedReportButtonLast) {
    ActionButton shared([] {}, "Report");
    int asked = 0;
    screen->SetReportButton([&] {
        ++asked;
        return &shared;
    });
    Enter();
    EXPECT_EQ(screen->SidebarButtons().size(), 3u) << "no report in the as-found phase";
    Press(screen->BackButton());
    ASSERT_TRUE(clock.RunUntilTrue([this] { return manager->CurrentState() == setupScreen; }, 3000));
    clock.Advance(1300);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        screen->SwitchScreenWithControl();
        ASSERT_TRUE(clock.RunUntilTrue([this] { return manager->CurrentState() == screen && screen->IsBound(); }, 5000));
        clock.Advance(1300);
        const auto& buttons = screen->SidebarButtons();
        ASSERT_EQ(buttons.size(), 4u);
        EXPECT_EQ(buttons[0], screen->BackButton());
        EXPECT_EQ(buttons[1], screen->ResultsButton());
        EXPECT_EQ(buttons[2], screen->TablesButton());
        EXPECT_EQ(buttons[3], &shared);
        EXPECT_NE(shared.Parent(), nullptr) << "in the side bar";
        Press(screen->BackButton());
        ASSERT_TRUE(clock.RunUntilTrue([this] { return manager->CurrentState() == setupScreen; }, 3000));
        clock.Advance(1300);
    }
    EXPECT_EQ(asked, 2);
}

TEST_F(MeasureFixture, AContinuousRecordingShowsStopAndEndsWithIt) {
    Enter();
    auto* ui = Controls();
    Click(ui->MethodRow()->MethodButton(MeasurementMethodType::MirelSpin));
    clock.Advance(1200);
    TurnTo(10);
    EXPECT_FALSE(Displayed(ui->StopButton()));
    Press(ui->MeasureButton());
    ASSERT_TRUE(clock.RunUntilTrue([&] { return aomUnit.State.Recording && aosUnit.State.Recording; }, 20000));
    clock.Advance(100);
    EXPECT_TRUE(measurement.IsLoading());
    EXPECT_TRUE(Displayed(ui->StopButton()));
    EXPECT_FALSE(ui->MeasureButton()->Enabled());
    EXPECT_TRUE(ui->MeasureButton()->IsSpinning());
    EXPECT_TRUE(ui->StopButton()->isAncestorOf(ui->MeasureProgress()));  // the fill moved onto Stop
    aomUnit.State.RecordedPoints = Turn(200, 0.3, 0.2);
    aosUnit.State.RecordedPoints = Turn(200, -0.1, 0.0);
    clock.Advance(2500);
    Picture("measure_MirelSpin_recording");
    Press(ui->StopButton());
    Settle();
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Finished);
    EXPECT_EQ(Filed(), 1u);
    EXPECT_FALSE(measurement.IsLoading());
    clock.Advance(500);
    EXPECT_FALSE(Displayed(ui->StopButton()));
    EXPECT_TRUE(ui->MeasureButton()->isAncestorOf(ui->MeasureProgress()));
    EXPECT_TRUE(Displayed(ui->NewMeasureButton()));
    EXPECT_FALSE(Displayed(ui->MeasureButton()));
    Picture("measure_MirelSpin_result");
    // New measure starts over without asking.
    Press(ui->NewMeasureButton());
    clock.Advance(200);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::PreStart);
    EXPECT_EQ(panel()->Q<ModalConfirm>(), nullptr);
}

TEST_F(MeasureFixture, StepBackAndRestartAskFirstAndOnlyAConfirmationActs) {
    Enter();
    auto* ui = Controls();
    Click(ui->MethodRow()->MethodButton(MeasurementMethodType::MirelAngle));
    clock.Advance(1200);
    // Nothing measured: Restart is off, Step back goes straight to the model.
    EXPECT_FALSE(ui->RestartButton()->Enabled());
    EXPECT_TRUE(ui->StepBackButton()->Enabled());
    for (double a : {0.0, 60.0, 120.0}) {
        TurnTo(a);
        MeasureHere();
    }
    ASSERT_EQ(measurement.CurrentStep(), 3);
    EXPECT_TRUE(ui->RestartButton()->Enabled());

    Press(ui->StepBackButton());
    Answer(false);
    EXPECT_EQ(measurement.CurrentStep(), 3);
    Press(ui->StepBackButton());
    Answer(true);
    EXPECT_EQ(measurement.CurrentStep(), 2);
    EXPECT_EQ(Filed(), 0u);  // the preliminary result of the third point went with it
    // Measured again at the freed angle.
    TurnTo(120);
    MeasureHere();
    EXPECT_EQ(measurement.CurrentStep(), 3);

    Press(ui->RestartButton());
    Answer(false);
    EXPECT_EQ(measurement.CurrentStep(), 3);
    Press(ui->RestartButton());
    Answer(true);
    clock.Advance(200);
    EXPECT_EQ(measurement.CurrentStep(), 0);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    EXPECT_FALSE(ui->RestartButton()->Enabled());
}

TEST_F(MeasureFixture, ControlsFollowLoadingAndTheRotation) {
    Enter();
    auto* ui = Controls();
    TurnTo(200);  // the clock method waits at 9 o'clock
    EXPECT_FALSE(measurement.IsRotationValid());
    EXPECT_FALSE(ui->MeasureButton()->Enabled());
    Press(ui->MeasureButton());
    clock.Advance(200);
    EXPECT_EQ(measurement.CurrentStep(), 0);
    TurnTo(270);
    EXPECT_TRUE(ui->MeasureButton()->Enabled());
    Press(ui->MeasureButton());
    // While the step runs everything that could interfere is off.
    ASSERT_TRUE(clock.RunUntilTrue([this] { return measurement.IsLoading(); }, 2000));
    EXPECT_FALSE(ui->MeasureButton()->Enabled());
    EXPECT_TRUE(ui->MeasureButton()->IsSpinning());
    EXPECT_FALSE(ui->StepBackButton()->Enabled());
    EXPECT_FALSE(ui->RestartButton()->Enabled());
    EXPECT_FALSE(screen->BackButton()->Enabled());
    EXPECT_FALSE(Displayed(ui->StopButton()));  // a point method never shows Stop
    Settle();
    EXPECT_FALSE(measurement.IsLoading());
    EXPECT_FALSE(ui->MeasureButton()->IsSpinning());
    EXPECT_TRUE(ui->StepBackButton()->Enabled());
    EXPECT_TRUE(ui->RestartButton()->Enabled());
    EXPECT_TRUE(screen->BackButton()->Enabled());
    // The next position is 12 o'clock: at 9 the button is off again.
    EXPECT_FALSE(ui->MeasureButton()->Enabled());
}

TEST_F(MeasureFixture, DemoModeResultReachesTheHistoryTable) {
    devices.StartManualMode();
    Enter();
    auto* ui = Controls();
    EXPECT_FALSE(screen->TablesButton()->Enabled());
    EXPECT_FALSE(screen->ResultsButton()->Enabled());
    EXPECT_FALSE(screen->TableBadge()->ClassListContains("badget--active"));
    for (double a : {270.0, 0.0, 90.0}) {
        TurnTo(a);
        MeasureHere();
    }
    ASSERT_EQ(measurement.Stage(), MeasurementStage::Finished);
    ASSERT_EQ(Filed(), 1u);
    Picture("measure_demo_Oclock_result");

    Press(screen->TablesButton());
    ASSERT_TRUE(clock.RunUntilTrue([this] { return screen->ResultsTable() && screen->ResultsTable()->IsAttached(); }, 3000));
    clock.Advance(600);
    auto* table = screen->ResultsTable();
    ASSERT_EQ(table->Primary().Items.size(), 1u);
    auto* row = table->Primary().Items.at(measurement.ResultPreview().Id);
    EXPECT_TRUE(row->ClassListContains("active"));  // the new result is the selected one
    EXPECT_FALSE(Displayed(ui));
    Picture("measure_history_table");
    // Back closes the table and brings the controls back; the setup screen is not entered.
    const int setupVisits = setupScreen->Entries;
    Press(screen->BackButton());
    clock.Advance(1500);
    EXPECT_EQ(screen->ResultsTable(), nullptr);
    EXPECT_TRUE(Displayed(ui));
    EXPECT_EQ(manager->CurrentState(), screen);
    EXPECT_EQ(setupScreen->Entries, setupVisits);
    // Result leads on; a second tap during the switch does nothing more.
    Press(screen->ResultsButton());
    Press(screen->ResultsButton());
    ASSERT_TRUE(clock.RunUntilTrue([this] { return manager->CurrentState() == resultsScreen; }, 3000));
    clock.Advance(1500);
    EXPECT_EQ(resultsScreen->Entries, 1);
}

TEST_F(MeasureFixture, LeavingWhileTheTableIsShownHidesBothForGood) {
    devices.StartManualMode();
    Enter();
    for (double a : {270.0, 0.0, 90.0}) {
        TurnTo(a);
        MeasureHere();
    }
    Press(screen->TablesButton());
    ASSERT_TRUE(clock.RunUntilTrue([this] { return screen->ResultsTable() != nullptr; }, 3000));
    platform::Forget(manager->SwitchState(setupScreen), "switch");
    clock.Advance(2000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen->ResultsTable(), nullptr);
    EXPECT_EQ(panel()->Q<MeasurementTable>(), nullptr);
    EXPECT_FALSE(Displayed(Controls()));
    EXPECT_FALSE(Controls()->IsActive());
}

}  // namespace
