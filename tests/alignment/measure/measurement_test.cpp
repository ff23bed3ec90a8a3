// The measurement in progress over the emulated units: actions, refusals, stages, previews filed in
// the results store, step back, stale calculations, and the continuous recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/measurement.h"
#include "alignment/measure/mirel_spin_method.h"
#include "alignment/models/results_measurement.h"
#include "core/log.h"
#include "tests/device/units/facade/units_fixture.h"

namespace {

// Counts the calls and keeps the last value passed in, so that a test can tell a cleared overlay
// from one that was left alone.
class InformationView : public Models::IMeasuringInformationView {
public:
    void SetProgress(const MeasurementInfo& normalized) override {
        ++Updates;
        Last = normalized;
    }
    void ClearProgress() override { ++Clears; }
    int Updates = 0;
    int Clears = 0;
    MeasurementInfo Last;
};

// Wires a validator, a results store and a measurement of its own for each test. Time is the fake
// clock's, so nothing moves between two statements unless a test advances it or runs frames.
class MeasurementTest : public UnitsTest::UnitsFixture {
public:
    // The validator and the store are initialized before the measurement. The view is attached
    // before the loop starts, so its counters also include calls made during the first 200 ms.
    void SetUp() override {
        LinkBoth();
        validator.Initialize();
        results.Initialize();
        measurement.Initialize();
        measurement.SetMeasuringInformationView(&view);
        StartLoop();
        clock.Advance(200);
    }

    void TearDown() override {
        // The method objects live on: leave them empty for the next test.
        measurement.SetMethod(MeasurementMethodType::Oclock);
        // Runs the frames that the method change needs while the members of the fixture still
        // exist.
        clock.Advance(100);
    }

    // Both units at the angle, with a laser line whose offset follows the rotation.
    void TurnTo(double degrees) {
        // Each laser reads amplitude * cos(rad - phase) + shift. For the first unit at 270 degrees
        // that is 0.4 * cos(4.712 - 0.3) + 0.1, about -0.018 mm; at 0 degrees it is about 0.482
        // mm. A correct fit therefore gives back the amplitude 0.4.
        const double rad = degrees * std::numbers::pi / 180.0;
        aomUnit.State.AngleDeg = degrees;
        aosUnit.State.AngleDeg = degrees;
        aomUnit.State.LaserMm = 0.4 * std::cos(rad - 0.3) + 0.1;
        aosUnit.State.LaserMm = -0.2 * std::cos(rad + 0.5) - 0.05;
        // The angle is also set on the device objects, so that IsRotationValid can be asked right
        // after TurnTo, with no frame run in between.
        AOM().SetAngle(static_cast<float>(degrees));
        AOS().SetAngle(static_cast<float>(degrees));
    }

    // Runs frames until the task ends; while a result is calculated the worker is given real time.
    void Settle(const platform::Task<void>& task, int64_t maxMs = 300000) {
        // The limit counts simulated milliseconds, so a task that never ends fails the test
        // instead of hanging it.
        for (int64_t ms = 0; !task.IsCompleted() && ms < maxMs; ms += platform::FakeClock::FRAME_MS) {
            // The calculation runs in real time while the clock is fake: without this wait the
            // loop could use up its simulated limit before the worker has posted its result.
            if (measurement.IsCalculating()) clock.Loop().WaitForPosted(std::chrono::milliseconds(10000));
            clock.RunFrames(1);
        }
        // A failed assertion leaves only this helper, and the calling test goes on. It also keeps
        // Result() from being called on an unfinished task.
        ASSERT_TRUE(task.IsCompleted());
        task.Result();
    }

    // Also serves for refused actions: CurrentAction() is then an already completed task and
    // Settle returns without running a frame. The tests tell a refusal by the unchanged step.
    void Act() {
        measurement.Measure();
        Settle(measurement.CurrentAction());
    }

    size_t Filed() const { return results.PrimaryResults()->size(); }

    DevicesRotationValidator validator;
    ResultsMeasurement results;
    Models::Measurement measurement;
    InformationView view;
};

// Walks the three fixed positions in order. After each step the validator's target moves to the
// next one, 270 to 0 to 90, and stays at 90 after the last. Nothing is filed before the third
// step, which gives the final result directly, with no preliminary one.
TEST_F(MeasurementTest, OclockFilesOneFinalResultAtTheThirdStep) {
    measurement.SetMethod(MeasurementMethodType::Oclock);
    clock.Advance(50);
    const double positions[] = {270, 0, 90};
    for (int i = 0; i < 3; ++i) {
        TurnTo(positions[i]);
        // Checked first because Measure() refuses an invalid rotation without an error; otherwise
        // the failure would show only as a wrong step count.
        ASSERT_TRUE(measurement.IsRotationValid()) << i;
        Act();
        EXPECT_EQ(measurement.CurrentStep(), i + 1);
        EXPECT_FALSE(measurement.IsLoading());
        EXPECT_EQ(Filed(), i < 2 ? 0u : 1u) << i;
        EXPECT_EQ(measurement.Stage(), i < 2 ? MeasurementStage::Measuring : MeasurementStage::Finished);
        EXPECT_FLOAT_EQ(validator.TargetRotation(), i < 2 ? static_cast<float>(positions[i + 1]) : 90.0f);
    }
    EXPECT_FALSE(measurement.ShowPreliminaryResult());
    const auto& preview = measurement.ResultPreview();
    EXPECT_FALSE(preview.Id.empty());
    // The preview and the filed result are tied by their Id, and filing also selects the result in
    // the store.
    EXPECT_EQ(results.PrimaryResults()->front().Id, preview.Id);
    EXPECT_EQ(results.SelectedPrimaryResultId(), preview.Id);
    ASSERT_TRUE(preview.Info.has_value());
    EXPECT_EQ(preview.Info->Type, MeasurementMethodType::Oclock);
    EXPECT_FLOAT_EQ(preview.Info->PointsCount, 3.0f);
    ASSERT_NE(preview.Measurements, nullptr);
    EXPECT_EQ(preview.Measurements->Count(), 3);
    EXPECT_TRUE(measurement.CompletedMeasurementData().HasData);
    // The first vector belongs to the AOM unit, whose laser follows an amplitude of 0.4 in TurnTo.
    EXPECT_NEAR(preview.MeasurementVectors.first.Amplitude, 0.4, 0.1);
    EXPECT_GT(view.Updates, 0);
    EXPECT_FLOAT_EQ(view.Last.Quality, 1.0f);

    // Finished: a further action is refused.
    Act();
    EXPECT_EQ(measurement.CurrentStep(), 3);
    EXPECT_EQ(Filed(), 1u);
    // The progress falls back to 0 after the pause.
    EXPECT_FLOAT_EQ(measurement.MeasuringProgress(), 0.0f);
}

// Goes through the causes of a refusal one at a time: a wrong angle, a bad laser quality at the
// right angle, and an action already running.
TEST_F(MeasurementTest, ActionsAreRefusedWhileTheRotationIsInvalidOrAnActionRuns) {
    measurement.SetMethod(MeasurementMethodType::Oclock);
    clock.Advance(50);
    TurnTo(200);  // far from 270
    Act();
    EXPECT_EQ(measurement.CurrentStep(), 0);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::PreStart);

    TurnTo(270);
    // The angle is right here, so the quality of a single unit is enough to make the rotation
    // invalid.
    AOS().SetLaserQuality(MeasurementQuality::Unreliable);
    EXPECT_FALSE(measurement.IsRotationValid());
    Act();
    EXPECT_EQ(measurement.CurrentStep(), 0);
    // Restored so that the next Measure() is accepted and the running action is the only reason
    // left for a refusal.
    AOS().SetLaserQuality(MeasurementQuality::Normal);

    measurement.Measure();
    // The task is kept before the second Measure(), because a refused call leaves a different,
    // completed task in CurrentAction().
    const auto first = measurement.CurrentAction();
    EXPECT_TRUE(measurement.IsLoading());
    measurement.Measure();  // dropped, not queued
    measurement.StepBack();  // refused while loading
    Settle(first);
    // Gives a wrongly queued action time to show itself. The step must be exactly 1: an accepted
    // step back would lead to 0, and a second action to 2.
    clock.Advance(1000);
    EXPECT_EQ(measurement.CurrentStep(), 1);
}

// From the third point on, every step calculates a new preliminary result and files it in place of
// the one before, so the store holds one result however many points follow.
TEST_F(MeasurementTest, MultiPointPreviewsReplaceEachOtherAndAStepBackRemovesTheFiledOne) {
    measurement.SetMethod(MeasurementMethodType::MirelAngle);
    clock.Advance(50);
    // The loop uses only the first four angles. A fifth point would finish the measurement, and
    // the steps back below start from one still in progress.
    const double positions[] = {0, 60, 120, 180, 240};
    std::string previousId;
    for (int i = 0; i < 4; ++i) {
        TurnTo(positions[i]);
        ASSERT_TRUE(measurement.IsRotationValid()) << i;
        Act();
        EXPECT_EQ(Filed(), i < 2 ? 0u : 1u) << i;
        EXPECT_EQ(measurement.ShowPreliminaryResult(), i >= 2) << i;
        if (i >= 2) {
            // Each calculation gives its result a new Id, which shows that the entry in the store
            // was replaced and not left from the previous step.
            EXPECT_NE(measurement.ResultPreview().Id, previousId);
            EXPECT_EQ(results.PrimaryResults()->front().Id, measurement.ResultPreview().Id);
        }
        previousId = measurement.ResultPreview().Id;
    }
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    // The validator blocks the angles already measured.
    TurnTo(65);
    // 65 degrees was not measured itself, but it lies only 5 degrees from the point taken at 60.
    EXPECT_FALSE(measurement.IsRotationValid());

    // Goes from four points to three: the filed result is removed and not calculated again, yet
    // the preliminary display stays on because three points are enough for it.
    measurement.StepBack();
    clock.Advance(50);
    EXPECT_EQ(measurement.CurrentStep(), 3);
    EXPECT_EQ(Filed(), 0u);
    EXPECT_TRUE(measurement.ShowPreliminaryResult());
    measurement.StepBack();
    clock.Advance(50);
    EXPECT_EQ(measurement.CurrentStep(), 2);
    EXPECT_FALSE(measurement.ShowPreliminaryResult());
    EXPECT_EQ(measurement.ResultPreview().Id, previousId);  // kept until the next calculation
    // The two steps back dropped the points at 180 and 120, so the validator must accept 120
    // again.
    TurnTo(120);
    EXPECT_TRUE(measurement.IsRotationValid());

    measurement.StepBack();
    measurement.StepBack();
    clock.Advance(50);
    EXPECT_EQ(measurement.CurrentStep(), 0);
    // One step back more than there are steps: with nothing measured the stage must read PreStart.
    measurement.StepBack();
    EXPECT_EQ(measurement.Stage(), MeasurementStage::PreStart);
}

// Five points finish the method. The test then removes the result from the store and never calls
// Reset() itself: the measurement has to notice the removal and clear its stage, steps, preview,
// completed data and overlay.
TEST_F(MeasurementTest, FinalMultiPointResultAndRemovalFromTheStoreResetsTheMeasurement) {
    measurement.SetMethod(MeasurementMethodType::MirelAngle);
    clock.Advance(50);
    for (double angle : {0.0, 60.0, 120.0, 180.0, 240.0}) {
        TurnTo(angle);
        Act();
    }
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Finished);
    EXPECT_EQ(Filed(), 1u);
    // The Id is passed while the preview still holds it; the reset that follows empties it.
    results.RemoveResult(measurement.ResultPreview().Id, true);
    clock.Advance(50);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::PreStart);
    EXPECT_EQ(measurement.CurrentStep(), 0);
    EXPECT_TRUE(measurement.ResultPreview().Id.empty());
    EXPECT_FALSE(measurement.CompletedMeasurementData().HasData);
    EXPECT_GT(view.Clears, 0);
}

// A reset has to win over a calculation already under way. Its late result must neither be filed
// nor bring back the preview or the stage.
TEST_F(MeasurementTest, AResultCalculatedBeforeAResetIsDropped) {
    measurement.SetMethod(MeasurementMethodType::MirelAngle);
    clock.Advance(50);
    for (double angle : {0.0, 60.0}) {
        TurnTo(angle);
        Act();
    }
    TurnTo(120);
    // Act() is not used here, since it would wait for the calculation to end and leave no moment
    // at which to reset.
    measurement.Measure();
    const auto action = measurement.CurrentAction();
    // The frame that publishes the third step starts the calculation; its result comes back a
    // frame later at the earliest.
    ASSERT_TRUE(clock.RunUntilTrue([&] { return measurement.CurrentStep() == 3; }, 20000));
    // Without this the result might already be in, and the reset would clear a finished result
    // instead of outrunning a pending one.
    ASSERT_TRUE(measurement.IsLoading());
    measurement.Reset();
    // The old action still has to complete after the reset, so it is waited for before checking
    // that nothing came of it.
    Settle(action);
    clock.Advance(100);
    EXPECT_EQ(Filed(), 0u);
    EXPECT_TRUE(measurement.ResultPreview().Id.empty());
    EXPECT_FALSE(measurement.ShowPreliminaryResult());
    EXPECT_EQ(measurement.Stage(), MeasurementStage::PreStart);
    EXPECT_FALSE(measurement.IsLoading());
}

TEST_F(MeasurementTest, AFailedCalculationIsLoggedAndLeavesTheMeasurementAsItWas) {
    // Units exactly twice the sensor offset apart: the projection divides by zero.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 30.0f);
    measurement.SetMethod(MeasurementMethodType::Oclock);
    clock.Advance(50);
    // Opened after the method is set, so the count covers only the messages of the three actions.
    platform::Log::ScopedCapture capture;
    for (double angle : {270.0, 0.0, 90.0}) {
        TurnTo(angle);
        Act();
    }
    // Matches literal text of the logged message, so a change to the caller suffix in the logging
    // code breaks this check.
    EXPECT_EQ(capture.Count(" + (caller: MeasureStandard, line: 257)"), 1u);
    // All three points were taken, but without a result the stage does not move on to Finished.
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    EXPECT_TRUE(measurement.ResultPreview().Id.empty());
    EXPECT_EQ(Filed(), 0u);
    EXPECT_FALSE(measurement.IsLoading());
}

// The validator is prepared anew for each method: the number of boundaries changes from 8 to 100,
// and the unmeasurable zones of the first method must not remain for the second.
TEST_F(MeasurementTest, SetMethodIgnoresLiveAlignmentAndPreparesTheValidator) {
    measurement.SetMethod(MeasurementMethodType::MirelSector);
    clock.Advance(50);
    EXPECT_EQ(validator.MeasuredPointsBoundaries().Length(), 8);
    EXPECT_FALSE(validator.UnmeasurebleZones().IsEmpty());
    measurement.SetMethod(MeasurementMethodType::LiveAlignment);
    EXPECT_EQ(measurement.CurrentMethod(), MeasurementMethodType::MirelSector);
    measurement.SetMethod(MeasurementMethodType::MirelPoints);
    clock.Advance(50);
    EXPECT_TRUE(validator.UnmeasurebleZones().IsEmpty());
    EXPECT_EQ(validator.MeasuredPointsBoundaries().Length(), 100);

    // Restart clears into Measuring and leaves the overlay alone; Reset clears it.
    const int clears = view.Clears;
    measurement.Restart();
    clock.Advance(50);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    EXPECT_EQ(view.Clears, clears);
    measurement.Reset();
    clock.Advance(50);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::PreStart);
    EXPECT_EQ(view.Clears, clears + 1);
}

// count points over a full turn, the laser following the shaft.
std::vector<Emulator::EmulatedPoint> Turn(int count, double amplitude, double shift) {
    // The step is 360 / count, so the end of the turn does not repeat its start: 200 points go
    // from 0 to 358.2 degrees in steps of 1.8.
    std::vector<Emulator::EmulatedPoint> points;
    for (int k = 0; k < count; ++k) {
        const double angle = k * 360.0 / count;
        points.push_back({angle, shift + amplitude * std::cos(angle * std::numbers::pi / 180.0), 170, 0});
    }
    return points;
}

// count points from one angle to another (degrees, either way round), the laser following the shaft.
std::vector<Emulator::EmulatedPoint> Sweep(int count, double from, double to, double amplitude, double shift) {
    // Dividing by count - 1 puts a point on both ends of the arc, so count must be at least 2.
    std::vector<Emulator::EmulatedPoint> points;
    for (int k = 0; k < count; ++k) {
        const double angle = from + (to - from) * k / (count - 1);
        // Adding 720 before fmod brings negative angles into 0 to 360 as well: -12 becomes 348 and
        // 392 becomes 32. The cosine takes the unwrapped angle, which gives the same value.
        points.push_back({std::fmod(angle + 720.0, 360.0), shift + amplitude * std::cos(angle * std::numbers::pi / 180.0), 170, 0});
    }
    return points;
}

// A recording over a short arc gives no result: its sine is a guess. The arc counts the same across
// 0 degrees and in either direction.
TEST_F(MeasurementTest, AContinuousRecordingOverTooShortAnArcIsRefused) {
    struct Case {
        double from, to;
        bool filed;
    };
    // The arcs are 20, 38, 38, 42, 42 and 180 degrees, so both sides of the 40 degree limit are
    // tried close up, across 0 and in both directions. A plain difference of wrapped angles would
    // fail here: 350 to 28 would look like 322.
    const Case cases[] = {{10, 30, false}, {350, 388, false}, {30, -8, false},
                          {350, 392, true}, {30, -12, true}, {100, 280, true}};
    measurement.SetMethod(MeasurementMethodType::MirelSpin);
    clock.Advance(50);
    // Adds up over the cases, because Restart() leaves earlier results in the store.
    size_t filed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        platform::Log::ScopedCapture capture;
        TurnTo(c.from);
        measurement.Measure();
        const auto action = measurement.CurrentAction();
        ASSERT_TRUE(clock.RunUntilTrue([&] { return aomUnit.State.Recording && aosUnit.State.Recording; }, 20000));
        aomUnit.State.RecordedPoints = Sweep(200, c.from, c.to, 0.3, 0.2);
        aosUnit.State.RecordedPoints = Sweep(200, c.from, c.to, -0.1, 0.0);
        clock.Advance(2500);
        measurement.StopMeasurement.Invoke();
        Settle(action);
        EXPECT_FALSE(measurement.IsLoading());
        if (c.filed) ++filed;
        EXPECT_EQ(Filed(), filed);
        // An arc that is too short leaves the stage at Measuring, so the next case can record
        // again without a restart.
        EXPECT_EQ(measurement.Stage(), c.filed ? MeasurementStage::Finished : MeasurementStage::Measuring);
        EXPECT_EQ(capture.Count("turned less than 40 degrees"), c.filed ? 0u : 1u);
        if (c.filed) measurement.Restart();
        clock.Advance(500);
    }
}

// The recording runs until StopMeasurement is invoked; only then is it calculated, and it gives
// exactly one filed result.
TEST_F(MeasurementTest, AContinuousRecordingIsCalculatedAndFiledOnce) {
    measurement.SetMethod(MeasurementMethodType::MirelSpin);
    clock.Advance(50);
    TurnTo(10);
    measurement.Measure();
    const auto action = measurement.CurrentAction();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return aomUnit.State.Recording && aosUnit.State.Recording; }, 20000));
    EXPECT_TRUE(measurement.IsLoading());
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    aomUnit.State.RecordedPoints = Turn(200, 0.3, 0.2);
    aosUnit.State.RecordedPoints = Turn(200, -0.1, 0.0);
    clock.Advance(2500);
    // The cast is unchecked and holds only while MirelSpin is the current method.
    auto& spin = static_cast<MirelSpinMethod&>(measurement.CurrentMethodInstance());
    EXPECT_EQ(spin.EstimatedPointsCount(), 200);
    // A second recording is not started over the running one.
    measurement.Measure();
    // The refused call leaves its own completed task in CurrentAction(), while the recording goes
    // on under the task saved above. That saved one must be settled.
    EXPECT_TRUE(measurement.CurrentAction().IsCompleted());
    EXPECT_FALSE(action.IsCompleted());
    measurement.StopMeasurement.Invoke();
    Settle(action);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Finished);
    EXPECT_EQ(Filed(), 1u);
    ASSERT_TRUE(measurement.ResultPreview().Info.has_value());
    EXPECT_EQ(measurement.ResultPreview().Info->Type, MeasurementMethodType::MirelSpin);
    EXPECT_EQ(measurement.CompletedMeasurementData().NumberMeasurements(), 200);
    EXPECT_FALSE(measurement.IsLoading());
}

// Too few points from one unit spoil the recording even though the other has 200. The stage then
// ends at Finished with nothing filed, unlike an arc that is too short, which leaves it at
// Measuring.
TEST_F(MeasurementTest, AFailedRecordingFinishesWithoutAResultAndTheNextIsAccepted) {
    measurement.SetMethod(MeasurementMethodType::MirelSpin);
    clock.Advance(50);
    TurnTo(10);
    measurement.Measure();
    auto action = measurement.CurrentAction();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return aomUnit.State.Recording && aosUnit.State.Recording; }, 20000));
    aomUnit.State.RecordedPoints = Turn(2, 0.3, 0.2);  // too few
    aosUnit.State.RecordedPoints = Turn(200, 0.3, 0.2);
    clock.Advance(1500);
    measurement.StopMeasurement.Invoke();
    Settle(action);
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Finished);
    EXPECT_EQ(Filed(), 0u);
    EXPECT_TRUE(measurement.ResultPreview().Id.empty());

    TurnTo(10);
    // Accepted although the stage is Finished, because no result was filed; no Restart() is needed
    // in between.
    measurement.Measure();
    EXPECT_TRUE(measurement.IsLoading());
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return aomUnit.State.Recording && aosUnit.State.Recording; }, 20000));
    measurement.StopMeasurement.Invoke();
    // Ends the second recording so that no action is still running at teardown; its outcome is not
    // checked.
    Settle(measurement.CurrentAction());
}

}  // namespace

namespace {

TEST_F(MeasurementTest, EachMethodChangeMakesItsViewDataAndAClearEmptiesIt) {
    ASSERT_NE(measurement.CurrentMethodMetadata(), nullptr);
    for (auto type : {MeasurementMethodType::MirelSector, MeasurementMethodType::MirelSpin, MeasurementMethodType::Oclock}) {
        const auto before = measurement.CurrentMethodMetadata();
        measurement.SetMethod(type);
        clock.Advance(50);
        ASSERT_NE(measurement.CurrentMethodMetadata(), nullptr);
        EXPECT_EQ(measurement.CurrentMethodMetadata()->Type(), type);
        // A method change must supply a new object rather than refill the old one.
        EXPECT_NE(measurement.CurrentMethodMetadata(), before);
    }
    measurement.SetMethod(MeasurementMethodType::LiveAlignment);  // no method object: nothing changes
    EXPECT_EQ(measurement.CurrentMethodMetadata()->Type(), MeasurementMethodType::Oclock);
    // The reference is held across Reset(), which has to empty this same object in place. The
    // fields get non-default values first, so that the clearing can be seen.
    auto& data = *measurement.CurrentMethodMetadata();
    data.PointsCount = 2;
    data.IsPositionMeasureble = true;
    data.PointAngle = 40.0f;
    measurement.Reset();
    clock.Advance(50);
    EXPECT_EQ(data.PointsCount, 0);
    EXPECT_FALSE(data.IsPositionMeasureble);
    EXPECT_FALSE(data.PointAngle.has_value());
}

}  // namespace

namespace {

// Demo mode: the simulated units, their heads turned frame by frame as a drag turns them.
class SimulatedRecordingTest : public MeasurementTest {
public:
    // The two units get different offsets, amplitudes and phases, so a mix-up between them would
    // fail the fit checks.
    void SetUp() override {
        MeasurementTest::SetUp();
        mocks.Aom().laserValue = 1.25f;
        mocks.Aom().amplitude = 0.40f;
        mocks.Aom().phase = 40.0f;
        mocks.Aos().laserValue = -0.60f;
        mocks.Aos().amplitude = 0.25f;
        mocks.Aos().phase = 160.0f;
        devices.StartManualMode();
        measurement.SetMethod(MeasurementMethodType::MirelSpin);
        clock.Advance(200);
    }

    // Starts a recording, turns the heads through the waypoints (degrees, evenly in time over
    // ms), stops and waits for the outcome.
    void Record(std::vector<double> waypoints, int64_t ms) {
        // Puts the heads at the start angle and lets it settle before the recording begins, so
        // that the jump from the previous position is not recorded as part of the turn.
        mocks.SetRotations(static_cast<float>(waypoints.front()));
        clock.Advance(100);
        measurement.Measure();
        const auto action = measurement.CurrentAction();
        // At least two waypoints are needed: with one, size() - 2 below would wrap round to a huge
        // index.
        const double legs = static_cast<double>(waypoints.size() - 1);
        for (int64_t t = 0; t <= ms; t += platform::FakeClock::FRAME_MS) {
            const double at = legs * static_cast<double>(t) / static_cast<double>(ms);
            // At t == ms the position equals the number of legs, and the limit keeps it on the
            // last one. For {0, 180, 0} over 2000 ms, t = 1500 gives position 1.5, leg 1 and 90
            // degrees; t = 2000 gives position 2, still leg 1, and 0 degrees.
            const size_t leg = std::min(static_cast<size_t>(at), waypoints.size() - 2);
            const double angle = waypoints[leg] + (waypoints[leg + 1] - waypoints[leg]) * (at - static_cast<double>(leg));
            mocks.SetRotations(static_cast<float>(angle));
            clock.RunFrames(1);
        }
        measurement.StopMeasurement.Invoke();
        Settle(action);
    }

    // The sine a unit's simulated readings follow: sin(rotation + phase) * amplitude + offset,
    // on the detector's 14 mm centre.
    static void ExpectFitOf(const MeasurementVector& fitted, const DeviceUnits::MockDevice& unit) {
        EXPECT_NEAR(fitted.Amplitude, unit.amplitude, 0.005);
        // The fit is a cosine and the simulation a sine: sin(r + p) equals cos(r - (90 - p)). A
        // unit phase of 40 degrees is thus expected as 50, and 160 as 290 after wrapping.
        const double phase = std::fmod(90.0 - unit.phase + 360.0, 360.0) * std::numbers::pi / 180.0;
        // The remainder takes the difference the short way round, so phases just below and just
        // above a full turn count as close.
        EXPECT_NEAR(std::remainder(fitted.Phase - phase, 2 * std::numbers::pi), 0.0, 0.02);
        EXPECT_NEAR(fitted.Shift, unit.laserValue + 14.0, 0.005);
    }
};

// The units are asked for their state once a second; a quick turn passes most of its way between
// two questions, and the recording must still hold the whole way.
TEST_F(SimulatedRecordingTest, AQuickTurnGivesTheSineTheUnitsFollow) {
    struct Case {
        const char* what;
        std::vector<double> waypoints;
        int64_t ms;
    };
    // The one second turn fits between two state questions. The way there and back ends where it
    // began, so it passes only if the arc covered counts and not the net turn.
    const Case cases[] = {
        {"a full turn in 2 s", {0, 360}, 2000},
        {"a full turn in 1 s", {0, 360}, 1000},
        {"a full turn the other way", {200, -160}, 2000},
        {"two turns in 2 s", {0, 720}, 2000},
        {"over 0 degrees", {30, 400}, 2000},
        {"there and back", {0, 180, 0}, 2000},
        {"half a turn slowly", {0, 180}, 5000},
    };
    size_t filed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record(c.waypoints, c.ms);
        // Stops the test here, since the preview read below would otherwise not belong to this
        // case.
        ASSERT_EQ(measurement.Stage(), MeasurementStage::Finished);
        EXPECT_EQ(Filed(), ++filed);
        const auto& vectors = measurement.ResultPreview().MeasurementVectors;
        ExpectFitOf(vectors.first, mocks.Aom());
        ExpectFitOf(vectors.second, mocks.Aos());
        measurement.Restart();
        clock.Advance(500);
    }
}

TEST_F(SimulatedRecordingTest, ARecordingThatGivesNoResultSaysWhy) {
    // One capture spans both recordings, so the counts add up: the general message is expected
    // once after the first and twice after the second.
    platform::Log::ScopedCapture capture;
    // Held still: nothing to fit a sine to.
    Record({90, 90}, 2000);
    EXPECT_EQ(capture.Count("The recording gave no result"), 1u);
    EXPECT_EQ(capture.Count("turned less than 40 degrees"), 1u);

    // Units exactly twice the sensor offset apart: the projection divides by zero.
    setup.Dimensions().SetFieldValue(DimensionsFields::BetweenUnits, 30.0f);
    // A full turn passes the arc check, so this time the failure comes from the calculation
    // itself.
    Record({0, 360}, 2000);
    EXPECT_EQ(capture.Count("The recording gave no result"), 2u);
    EXPECT_EQ(capture.Count("CalculateMeasurementResult"), 1u);
    // Both causes leave the stage at Measuring, with no preview and nothing filed.
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    EXPECT_TRUE(measurement.ResultPreview().Id.empty());
    EXPECT_EQ(Filed(), 0u);
    EXPECT_FALSE(measurement.IsLoading());
}

}  // namespace
