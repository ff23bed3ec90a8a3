// The live session over two emulated units, the real transport and command loop on the fake clock,
// with the rotation guard and the results store it works with.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/measure_live/live_session.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/tolerances.h"
#include "tests/device/units/facade/units_fixture.h"

namespace {

using Mode = LiveSession::Mode;

TEST(LiveStartPlane, FollowsTheMovableUnitsAngle) {
    struct Case {
        double angle;
        Mode mode;
    } cases[] = {{45.0, Mode::Horizontal}, {315.0, Mode::Horizontal}, {90.0, Mode::Horizontal},
                 {225.0, Mode::Horizontal}, {44.9, Mode::Vertical},   {315.1, Mode::Vertical},
                 {180.0, Mode::Vertical},   {0.0, Mode::Vertical},    {135.1, Mode::Vertical}};
    for (const auto& c : cases) EXPECT_EQ(LiveSession::GetStartPositionMode(c.angle), c.mode) << c.angle;
}

// Both units linked and lying in the horizontal plane with a laser reading off the centre on
// each, a 300 mm train and a stored result to start from.
class LiveSessionTest : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        tolerances.Initialize();
        results.Initialize();
        validator.Initialize();
        LinkBoth();
        aomUnit.State.LaserMm = 2.0;
        aosUnit.State.LaserMm = -1.0;
        TurnUnits(90.0);
        using F = DimensionsFields;
        for (auto [field, value] : {std::pair{F::BetweenUnits, 300.0f}, {F::CouplingToAOM, 150.0f},
                                    {F::CouplingToFirstFootM, 150.0f}, {F::BetweenFeetM, 300.0f}})
            setup.Dimensions().SetFieldValue(field, value);
        StartLoop();

        ResultMeasurement r = ResultMeasurement::FromMeasurementResult(
            MeasurementResult{}, true, {MeasurementVector(0, 0, 16.0), MeasurementVector(0, 0, 13.0)}, false);
        r.Info = MeasurementInfo{};
        r.HorizontalOffset = 0.5f;
        selectedId = r.Id;
        results.AddResult(r);
        ASSERT_TRUE(results.SelectedResult());
        results.OnShiftChange = [this] { ++shiftSaves; };

        session.Started.Subscribe([this] { ++started; });
        session.Reading.Subscribe([this](const MeasurementResult& r, const ResultMeasurement& record) {
            readings.push_back(r);
            EXPECT_FLOAT_EQ(record.HorizontalOffset, float(r.HorizontalOffset));
        });
        session.OffTarget.Subscribe([this] { ++offTargets; });
        session.BackOnTarget.Subscribe([this] { ++backOnTargets; });
        session.PlaneCheckPassed.Subscribe([this] { ++checksPassed; });
        session.PlaneCheckFailed.Subscribe([this](const std::string&) { ++checksFailed; });
        session.PlaneChanged.Subscribe([this](Mode mode) { planesChanged.push_back(mode); });
    }
    void TearDown() override {
        session.End();
        StopLoop();
    }

    void Enter() {
        visit = session.Begin();
        ASSERT_TRUE(session.Start(visit));
    }
    // Runs until the session has had n more readings that count.
    bool Passes(int n) {
        const int target = session.Passes() + n;
        return clock.RunUntilTrue([&] { return session.Passes() >= target; }, 30000);
    }
    // The units and their models, as the angle queries of the screen would leave them.
    void TurnUnits(double angle) {
        for (auto* unit : {&aomUnit, &aosUnit}) unit->State.AngleDeg = angle;
        AOM().SetAngle(float(angle));
        AOS().SetAngle(float(angle));
    }
    std::vector<ResultMeasurement> Controls() { return results.GetSortedResult(ResultsMeasurement::PhaseType::Control); }

    Models::Tolerances tolerances;
    ResultsMeasurement results;
    DevicesRotationValidator validator;
    ValidateTargetDevicesRotation guard;
    LiveSession session{&guard};
    int visit = 0;
    std::string selectedId;
    int shiftSaves = 0;
    int started = 0;
    std::vector<MeasurementResult> readings;
    int offTargets = 0;
    int backOnTargets = 0;
    int checksPassed = 0;
    int checksFailed = 0;
    std::vector<Mode> planesChanged;
};

TEST_F(LiveSessionTest, ReadingsFollowTheMachineAndAFailedPassChangesNothing) {
    Enter();
    EXPECT_EQ(session.Plane(), Mode::Horizontal);
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(session.SelectedResult());
    EXPECT_EQ(session.SelectedResult()->Id, selectedId) << "shown until the first reading";
    ASSERT_TRUE(Passes(1));
    ASSERT_TRUE(session.LastLiveResult());
    const MeasurementResult before = *session.LastLiveResult();
    aomUnit.State.LaserMm = 2.3;
    ASSERT_TRUE(Passes(2));
    EXPECT_NE(session.LastLiveResult()->HorizontalOffset, before.HorizontalOffset) << "the offset follows the unit";
    EXPECT_EQ(int(readings.size()), session.Passes());
    EXPECT_EQ(readings.back(), *session.LastLiveResult());
    const auto grades = ResultsMeasurement::EvaluateResult(
        ResultMeasurement::FromMeasurementResult(*session.LastLiveResult(), false, {}, false), *tolerances.SelectedTolerance());
    EXPECT_EQ(session.Evaluation().Horizontal, grades.Horizontal) << "graded as the last reading";

    const auto last = session.LastLiveResult();
    results.RemoveResult(selectedId, false);  // the command now fails
    aomUnit.State.LaserMm = 2.5;
    const int passes = session.Passes();
    clock.Advance(3000);
    EXPECT_EQ(session.Passes(), passes);
    EXPECT_EQ(session.LastLiveResult(), last);
    EXPECT_TRUE(session.IsLive());
}

// A unit that answers with another accumulation time still gives a reading that counts.
TEST_F(LiveSessionTest, AReadingWithAnotherAccumulationTimeCounts) {
    aosUnit.State.LevelPerAccumulationTime = 60.0;  // the unit retunes its time
    Enter();
    ASSERT_TRUE(Passes(2));
    EXPECT_EQ(session.LiveCommand()->WarningType(), DeviceUnits::LiveAlignmentCommandWarnings::UnexpectedAccumulationTimeChange);
    EXPECT_EQ(readings.back(), *session.LastLiveResult());
}

TEST_F(LiveSessionTest, OffThePlanesRotationNoReadingCounts) {
    Enter();
    ASSERT_TRUE(Passes(1));
    EXPECT_TRUE(guard.IsActivated());
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 90.0f);
    EXPECT_FALSE(session.IsOffTarget());

    TurnUnits(140.0);  // 50 degrees off the horizontal plane, still a reading the calculator takes
    ASSERT_TRUE(clock.RunUntilTrue([this] { return offTargets == 1; }, 5000));
    EXPECT_TRUE(session.IsOffTarget());
    const int passes = session.Passes();
    const auto last = session.LastLiveResult();
    aomUnit.State.LaserMm = 2.8;
    clock.Advance(4000);
    EXPECT_EQ(session.Passes(), passes);
    EXPECT_EQ(session.LastLiveResult(), last);

    TurnUnits(92.0);
    ASSERT_TRUE(clock.RunUntilTrue([this] { return backOnTargets == 1; }, 5000));
    EXPECT_FALSE(session.IsOffTarget());
    ASSERT_TRUE(Passes(1));
    EXPECT_NE(session.LastLiveResult(), last);
}

// A cancelled check ends with the answer: the machine moved afterwards reaches neither the
// calculator's shifts nor those stored at the end.
TEST_F(LiveSessionTest, ACancelledPlaneChangeKeepsThePlaneAndLeavesNoShiftsOfItsCheck) {
    Enter();
    ASSERT_TRUE(Passes(2));
    const int change = session.AskPlaneChange(Mode::Vertical);
    ASSERT_NE(change, 0);
    EXPECT_FALSE(session.AnswerPlaneChange(change, false));
    aomUnit.State.LaserMm = 2.4;  // moved while the check would still collect
    ASSERT_TRUE(Passes(3));
    clock.Advance(5000);
    EXPECT_EQ(shiftSaves, 0);
    EXPECT_EQ(checksPassed + checksFailed, 0) << "the check's answer is dropped";
    EXPECT_TRUE(planesChanged.empty());
    EXPECT_EQ(session.Plane(), Mode::Horizontal);
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 90.0f) << "the guard keeps the plane's rotation";
    aomUnit.State.LaserMm = 2.0;  // back where it stood at the change
    ASSERT_TRUE(Passes(3));
    session.End();
    // The end fixes the horizontal pair from the machine as it stands; the vertical pair is the
    // one fixed when the change was asked, at the same place.
    EXPECT_EQ(shiftSaves, 1);
    ASSERT_EQ(results.LiveAlignmentShift.size(), 4u);
    EXPECT_NEAR(results.LiveAlignmentShift[0], results.LiveAlignmentShift[2], 0.005);
    EXPECT_NEAR(results.LiveAlignmentShift[1], results.LiveAlignmentShift[3], 0.005);
}

TEST_F(LiveSessionTest, AConfirmedPlaneChangeTakesTheNewPlaneAfterItsCheck) {
    Enter();
    ASSERT_TRUE(Passes(2));
    const int change = session.AskPlaneChange(Mode::Vertical);
    ASSERT_NE(change, 0);
    clock.Advance(5000);  // the check runs its 3 s
    EXPECT_EQ(checksPassed, 1) << "the units stood still";
    EXPECT_EQ(checksFailed, 0);
    EXPECT_EQ(shiftSaves, 1) << "the checked shifts are stored";
    EXPECT_EQ(session.Plane(), Mode::Horizontal) << "not before the answer";
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 90.0f);

    ASSERT_TRUE(session.AnswerPlaneChange(change, true));
    EXPECT_FALSE(session.AnswerPlaneChange(change, true)) << "answered once";
    EXPECT_EQ(planesChanged, std::vector<Mode>{Mode::Vertical});
    EXPECT_EQ(session.Plane(), Mode::Vertical);
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 0.0f);
    // The units still stand in the horizontal plane: off the new plane's rotation.
    ASSERT_TRUE(clock.RunUntilTrue([this] { return session.IsOffTarget(); }, 3000));
    const int passes = session.Passes();
    clock.Advance(2000);
    EXPECT_EQ(session.Passes(), passes);
    TurnUnits(0.0);  // turned to the vertical plane
    ASSERT_TRUE(clock.RunUntilTrue([this] { return !session.IsOffTarget(); }, 5000));
    ASSERT_TRUE(Passes(2));
    EXPECT_EQ(session.LiveCommand()->Position(), Mode::Vertical);
}

// A change asked again replaces the first: the first's answer does nothing, the second's counts.
TEST_F(LiveSessionTest, AChangeAskedAgainReplacesTheFirst) {
    Enter();
    ASSERT_TRUE(Passes(2));
    const int first = session.AskPlaneChange(Mode::Vertical);
    const int second = session.AskPlaneChange(Mode::Vertical);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, first);
    EXPECT_FALSE(session.AnswerPlaneChange(first, true));
    EXPECT_FALSE(session.AnswerPlaneChange(first, false)) << "nor does a refusal of it";
    EXPECT_TRUE(planesChanged.empty());
    EXPECT_EQ(session.Plane(), Mode::Horizontal);
    ASSERT_TRUE(session.AnswerPlaneChange(second, true));
    EXPECT_EQ(planesChanged, std::vector<Mode>{Mode::Vertical});
    EXPECT_EQ(session.Plane(), Mode::Vertical);
}

// Leaving while the user is asked: the answer that comes later changes nothing.
TEST_F(LiveSessionTest, AnAnswerAfterTheEndDoesNothing) {
    Enter();
    ASSERT_TRUE(Passes(1));
    const int change = session.AskPlaneChange(Mode::Vertical);
    ASSERT_NE(change, 0);
    session.End();
    EXPECT_FALSE(session.AnswerPlaneChange(change, true));
    EXPECT_TRUE(planesChanged.empty());
    EXPECT_EQ(session.LiveCommand()->Position(), Mode::Horizontal);
    clock.Advance(5000);
    EXPECT_EQ(checksPassed + checksFailed, 0) << "the check stopped with the visit";
    EXPECT_EQ(session.AskPlaneChange(Mode::Vertical), 0) << "no change outside a visit";
}

TEST_F(LiveSessionTest, TheLastReadingIsFiledOnceAsAControlResult) {
    Enter();
    EXPECT_FALSE(session.FileControlResult(MeasurementResult{})) << "no reading yet";
    ASSERT_TRUE(Passes(1));
    const MeasurementResult live = *session.LastLiveResult();
    ASSERT_TRUE(session.FileControlResult(live));
    const auto controls = Controls();
    ASSERT_EQ(controls.size(), 1u);
    ASSERT_TRUE(controls[0].Info);
    EXPECT_EQ(controls[0].Info->Type, MeasurementMethodType::LiveAlignment);
    EXPECT_FLOAT_EQ(controls[0].HorizontalOffset, float(live.HorizontalOffset));
    EXPECT_EQ(controls[0].MeasurementVectors.first, MeasurementVector(0, 0, 16.0));
    EXPECT_NE(controls[0].Id, selectedId);
    EXPECT_FALSE(session.FileControlResult(live));
    EXPECT_EQ(Controls().size(), 1u);
}

TEST_F(LiveSessionTest, TheEndStoresTheShiftsAndANewVisitForgetsTheLastReading) {
    Enter();
    ASSERT_TRUE(Passes(1));
    session.End();
    EXPECT_EQ(shiftSaves, 1);
    EXPECT_EQ(results.LiveAlignmentShift.size(), 4u);
    EXPECT_FALSE(session.IsLive());
    EXPECT_FALSE(guard.IsActivated());
    EXPECT_FALSE(session.IsVisit(visit));
    ASSERT_TRUE(session.LastLiveResult().has_value());
    const int passes = session.Passes();
    clock.Advance(2000);
    EXPECT_EQ(session.Passes(), passes) << "the passes stopped";

    results.RemoveResult(selectedId, false);
    const int next = session.Begin();
    EXPECT_NE(next, visit);
    EXPECT_FALSE(session.LastLiveResult().has_value());
    EXPECT_EQ(session.Passes(), 0);
    EXPECT_FALSE(session.Start(next)) << "no result to start from";
    EXPECT_FALSE(session.FileControlResult(MeasurementResult{}));
}

}  // namespace
