// The measurement methods: targets, arcs and directions, limits and final results, progress
// records, sectors, and one filtered step over the emulated units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "alignment/math/fast_filter.h"
#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/mirel_angle_method.h"
#include "alignment/measure/mirel_points_method.h"
#include "alignment/measure/mirel_sector_method.h"
#include "alignment/measure/mirel_spin_method.h"
#include "alignment/measure/oclock_method.h"
#include "device/units/facade/repeatable_command.h"
#include "tests/device/units/facade/units_fixture.h"

using Sector = MirelSectorMethod::SectorsPositions;

namespace {

// Exposes the step addition, so the step logic can be driven without units.
template <class M>
class Driven : public M {
public:
    // Both units get the same angle and laser values of zero, so only the angles drive the
    // results. The this-> is required because the base class depends on the template parameter and
    // its members are not found by plain name.
    void Add(double aomAngle) { this->AddCompletedMeasurementStep(MeasurementStep({aomAngle, aomAngle}, {0.0, 0.0})); }
    void AddAll(const std::vector<double>& angles) {
        for (double a : angles) Add(a);
    }
    int Arc() const { return this->CalculateArcAngle(1).first; }
    MeasureDirection ArcDirection() const { return this->CalculateArcAngle(1).second; }
};

TEST(MeasurementMethodTest, ArcUnwrapsAcrossZeroAndFollowsTheDirection) {
    struct Case {
        std::vector<double> angles;
        int arc;
        MeasureDirection direction;
    };
    // Each hop takes the short way round: 350 to 10 is +20 and 10 to 30 another +20, so 40
    // clockwise. In the third case 90 + 100 + 100 gives 290, although the direct way from 10 to
    // 300 would be 70 backwards; the points between decide. 20.7 is cut to 20, not rounded.
    const Case cases[] = {
        {{350, 10, 30}, 40, MeasureDirection::Clockwise},
        {{30, 10, 350}, 40, MeasureDirection::Counterclockwise},
        {{10, 100, 200, 300}, 290, MeasureDirection::Clockwise},
        {{0, 20.7}, 20, MeasureDirection::Clockwise},
    };
    for (const auto& c : cases) {
        Driven<MirelAngleMethod> method;
        method.AddAll(c.angles);
        EXPECT_EQ(method.Arc(), c.arc) << c.angles.size();
        EXPECT_EQ(method.ArcDirection(), c.direction);
        EXPECT_EQ(method.GetCurrentDirection(), c.direction);
        EXPECT_FLOAT_EQ(method.GetMeasurementInfo().ArcAngle, static_cast<float>(c.arc));
    }
    Driven<MirelAngleMethod> one;
    one.Add(45);
    EXPECT_EQ(one.Arc(), 0);
    // With one step the arc calculation still names a direction, Clockwise, while
    // GetCurrentDirection reports Any until there are two steps.
    EXPECT_EQ(one.ArcDirection(), MeasureDirection::Clockwise);
    EXPECT_EQ(one.GetCurrentDirection(), MeasureDirection::Any);
}

TEST(MeasurementMethodTest, OclockTargetsAndFinalResult) {
    Driven<OclockMethod> method;
    EXPECT_EQ(method.StartPosition(), -90);
    std::vector<int> targets;
    for (int i = 0; i < 4; ++i) {
        targets.push_back(*method.TargetRotation());
        // Checked before the step is added, so at i = 3 exactly three steps are done.
        EXPECT_EQ(method.ShouldCalculateResult(), i >= 3);
        // The angles run on past 360 (270, 360, 450, 540) and are not folded here.
        method.Add(i * 90.0 + 270.0);
    }
    // Starting from -90, which is 270, the target moves on by 90 with each step. It stays at 90
    // once the three steps are done.
    EXPECT_EQ(targets, (std::vector<int>{270, 0, 90, 90}));
    EXPECT_EQ(method.CompletedMeasurementSteps().size(), 3u);  // the fourth was dropped
    EXPECT_TRUE(method.ShouldCalculateFinalResult());
    EXPECT_EQ(method.PointsRange(), 0);
    EXPECT_EQ(method.GetCurrentDirection(), MeasureDirection::Clockwise);
    EXPECT_FALSE(MirelAngleMethod().TargetRotation().has_value());
}

TEST(MeasurementMethodTest, OclockNormalisedQualityGrowsWithEachQuarterTurn) {
    Driven<OclockMethod> method;
    // The values fit the mean of points / 3 and an arc share that is full from 90 degrees on: (1/3
    // + 0) / 2, (2/3 + 1) / 2 and (1 + 1) / 2.
    const float expected[] = {1.0f / 6.0f, 5.0f / 6.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        method.Add(std::fmod(270.0 + 90.0 * i, 360.0));
        EXPECT_NEAR(method.GetNormalizedMeasurementInfo().Quality, expected[i], 1e-6) << i;
    }
    EXPECT_EQ(method.GetNormalizedMeasurementInfo().Type, MeasurementMethodType::Oclock);
}

TEST(MeasurementMethodTest, StartPositionMapping) {
    OclockMethod method;
    struct Case {
        std::optional<int> value;
        std::optional<int> stored;
    };
    // 725 loses two full turns and becomes 5, and 270 is stored as -90. One method runs through
    // all cases, so -20 giving 0 right after 5 shows that the old value is replaced, not kept. An
    // empty value clears the position.
    for (auto c : {Case{270, -90}, Case{725, 5}, Case{-20, 0}, Case{90, 0}, Case{std::nullopt, std::nullopt}}) {
        method.SetStartPosition(c.value);
        EXPECT_EQ(method.StartPosition(), c.stored);
    }
}

TEST(MeasurementMethodTest, MultiPointResultIsFinalOnlyAtTheLastPoint) {
    Driven<MirelAngleMethod> method;
    int events = 0;
    // The lambda holds a reference to events, which is destroyed before method. Calling undo at
    // the end removes the handler while events still exists.
    auto undo = method.MeasurementInfoChanged.Subscribe([&] { ++events; });
    method.StepBack();
    EXPECT_EQ(events, 0);  // nothing to step back from
    method.AddAll({0, 30, 60});
    EXPECT_TRUE(method.ShouldCalculateResult());
    EXPECT_FALSE(method.ShouldCalculateFinalResult());
    method.AddAll({90, 120});
    // Five points make the result final; three were enough for a preliminary one.
    EXPECT_TRUE(method.ShouldCalculateFinalResult());
    method.StepBack();
    // Still the first event: adding steps directly raises none, only StepBack and Clear do so
    // here.
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(method.ShouldCalculateFinalResult());
    // After the step back there are four points, so one new step completes the five again.
    method.Add(150);
    EXPECT_TRUE(method.ShouldCalculateFinalResult());
    method.Clear();
    EXPECT_FALSE(method.ShouldCalculateFinalResult());
    EXPECT_TRUE(method.CompletedMeasurementSteps().empty());
    EXPECT_EQ(events, 2);
    undo();
}

TEST(MeasurementMethodTest, PointsMethodNeedsFortyDegreesAndNormalisesItsQuality) {
    Driven<MirelPointsMethod> method;
    // Five points over 39 degrees are not enough; the sixth brings the arc to 40, and the limit is
    // inclusive.
    method.AddAll({0, 10, 20, 30, 39});
    EXPECT_FALSE(method.ShouldCalculateResult());
    method.Add(40);
    EXPECT_TRUE(method.ShouldCalculateResult());

    Driven<MirelPointsMethod> wide;
    // The last angle is 9 * 39.85, about 358.64, which the arc cuts to 358.
    for (int i = 0; i < 10; ++i) wide.Add(i * 359.0 / 9.0 * 0.999);  // stays below a wrap
    // Steps of ~39.9 degrees: the arc is 358.
    const auto info = wide.GetMeasurementInfo();
    EXPECT_EQ(info.Type, MeasurementMethodType::MirelPoints);
    const auto normalized = wide.GetNormalizedMeasurementInfo();
    // Quality is the mean of points / 20 and arc / 359, here (0.5 + 358 / 359) / 2, about 0.749.
    EXPECT_NEAR(normalized.Quality, (10.0f / 20.0f + info.ArcAngle / 359.0f) / 2.0f, 1e-6);
    // The count has a different scale from the quality: 10 points give 0.1, so 100 points are
    // full.
    EXPECT_FLOAT_EQ(normalized.PointsCount, 0.1f);
    EXPECT_FLOAT_EQ(normalized.ArcAngle, 0.0f);
    // These steps bring the count to 40, twice what the quality asks for, and the result has to
    // stop at 1.
    for (int i = 10; i < 40; ++i) wide.Add(i * 8.9);
    EXPECT_FLOAT_EQ(wide.GetNormalizedMeasurementInfo().Quality, 1.0f);
}

TEST(MirelSectorMethodTest, AngleToSector) {
    struct Case {
        std::optional<float> angle;
        std::optional<Sector> sector;
    };
    // Each sector is 45 degrees wide around a multiple of 45, and the lower border belongs to it:
    // 22.5 is NE already and 337.5 is N again. Angles outside one turn are folded first, so -10 is
    // 350 and 725 is 5. No angle gives no sector.
    const Case cases[] = {{0, Sector::N},       {22.4f, Sector::N},  {22.5f, Sector::NE},     {337.4f, Sector::NW},
                          {337.5f, Sector::N},  {-10, Sector::N},    {725, Sector::N},        {100, Sector::E},
                          {200, Sector::S},     {std::nullopt, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(MirelSectorMethod::AngleToSector(c.angle), c.sector) << c.angle.value_or(-1);
}

TEST(MirelSectorMethodTest, SectorsDirectionAndRecommendation) {
    Driven<MirelSectorMethod> method;
    method.AddAll({10, 50, 100});
    EXPECT_EQ(method.MeasuredSectors(), (std::vector<Sector>{Sector::N, Sector::NE, Sector::E}));
    EXPECT_EQ(method.GetCurrentDirection(), MeasureDirection::Clockwise);
    EXPECT_EQ(method.Direction(), MeasureDirection::Clockwise);
    // 5 degrees lies in N again, so the step is kept but the list of sectors does not grow.
    method.Add(5);
    EXPECT_EQ(method.CompletedMeasurementSteps().size(), 4u);
    EXPECT_EQ(method.MeasuredSectors().size(), 3u);
    EXPECT_TRUE(method.ShouldCalculateResult());

    // Crest at 180 degrees: S is free; at 90 degrees E is taken, so its opposite W.
    EXPECT_EQ(method.CalculateRecommendedSector(std::numbers::pi), 180);
    EXPECT_EQ(method.CalculateRecommendedSector(std::numbers::pi / 2), 270);
    // The recommendation is remembered from the latest calculation.
    EXPECT_EQ(method.RecommendedSector(), Sector::W);

    Driven<MirelSectorMethod> back;
    back.AddAll({100, 50});
    EXPECT_EQ(back.GetCurrentDirection(), MeasureDirection::Counterclockwise);
    // With E and NE from above, these six angles fill the remaining sectors, and all eight make
    // the result final.
    back.AddAll({0, 315, 270, 225, 180, 135});
    EXPECT_TRUE(back.ShouldCalculateFinalResult());
    back.Clear();
    EXPECT_TRUE(back.MeasuredSectors().empty());
    EXPECT_FALSE(back.ShouldCalculateFinalResult());
}

TEST(MirelSectorMethodTest, InitializeRegistersTheBordersWithTheValidator) {
    Devices devices;
    devices.Initialize();
    DevicesRotationValidator validator;
    validator.Initialize();
    MirelSectorMethod method;
    // The method is handed no validator and uses the current one, so the validator has to be
    // initialized before this call.
    method.Initialize();
    EXPECT_EQ(validator.MeasuredPointsBoundaries().Length(), 8);
    // 0 means blocked: 112.5 is a border between sectors, while 90 is the centre of E and stays
    // free.
    EXPECT_EQ(validator.UnmeasurebleZones().CheckBoundaries(112.5f), 0);
    EXPECT_EQ(validator.UnmeasurebleZones().CheckBoundaries(90.0f), 1);
    MirelPointsMethod other;
    // Initializing another method replaces the setup of the one before: the zones go and the slots
    // are resized to 100. Without this the sector borders would still block angles for the points
    // method.
    other.Initialize();
    EXPECT_TRUE(validator.UnmeasurebleZones().IsEmpty());
    EXPECT_EQ(validator.MeasuredPointsBoundaries().Length(), 100);
}

TEST(MirelSpinMethodTest, PointsCountRaisesTheEventAndClearResetsIt) {
    MirelSpinMethod method;
    int events = 0;
    auto undo = method.MeasurementInfoChanged.Subscribe([&] { ++events; });
    method.SetEstimatedPointsCount(2500);
    method.ArcAngle = 180;
    // Setting the points count and the arc together raised one event, and the filtered count below
    // adds none.
    EXPECT_EQ(events, 1);
    method.SetFilteredPointsCount(2500);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(method.GetMeasurementInfo(), (MeasurementInfo{MeasurementMethodType::MirelSpin, 2500, 0, 180}));
    const auto normalized = method.GetNormalizedMeasurementInfo();
    // 2500 points count as half, so the full scale is 5000.
    EXPECT_FLOAT_EQ(normalized.PointsCount, 0.5f);
    EXPECT_FLOAT_EQ(normalized.Quality, 0.5f);
    // A continuous run has no single step to take back, so StepBack resets the whole method and
    // reports it.
    method.StepBack();
    EXPECT_EQ(events, 2);
    EXPECT_EQ(method.EstimatedPointsCount(), 0);
    EXPECT_EQ(method.ArcAngle, 0.0);
    EXPECT_TRUE(method.IsContinuous());
    EXPECT_EQ(method.GetMeasurementsSoA(), nullptr);
    undo();
}

TEST(MeasurementInfoTest, Text) {
    // The type is written as its number, and the third field is left out of the text.
    EXPECT_EQ(ToString(MeasurementInfo{MeasurementMethodType::MirelAngle, 3, 0, 40.5f}), "type: 1, points: 3, arc: 40.5");
}

// Steps over the emulated units on the real command loop.
class MethodStepTest : public UnitsTest::UnitsFixture {
public:
    // Both units are linked and the validator is in place before the loop starts to run commands.
    void SetUp() override {
        LinkBoth();
        validator.Initialize();
        StartLoop();
        clock.Advance(200);
    }

    // Every call makes a new pair, so neither the two units nor two steps share a filter.
    DeviceUnits::DevicesService::FilterPair Filters() {
        return {std::make_shared<ArvixOpticAlgorithms::FastFilter>(2), std::make_shared<ArvixOpticAlgorithms::FastFilter>(2)};
    }

    // This turns the emulated units, not the unit models. The models learn the angle only when a
    // command reads it over the loop.
    void Turn(double degrees) {
        aomUnit.State.AngleDeg = degrees;
        aosUnit.State.AngleDeg = degrees;
    }

    // As a member of the derived fixture, it is destroyed before the units held by the base.
    DevicesRotationValidator validator;
};

TEST_F(MethodStepTest, AStepFilesBothUnitsAndTheFirstRecalculatesTheAccumulationTime) {
    AOM().SetFirmwareMajor(5);  // no distance meter
    OclockMethod method;
    int events = 0;
    auto undo = method.MeasurementInfoChanged.Subscribe([&] { ++events; });
    aomUnit.State.LaserMm = 1.5;
    aosUnit.State.LaserMm = -0.75;
    Turn(270);
    std::vector<double> progress;
    // The callback writes to progress by reference, so the step has to finish within Await while
    // the vector is alive.
    auto steps = Await(method.PerformMeasurementStep(Filters(), [&](double p) { progress.push_back(p); }, nullptr));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // In both pairs of a step, first belongs to AOS and second to AOM. Equal angles cannot show a
    // swap, but the different laser values below do.
    EXPECT_NEAR(steps[0].Rotations.second, 270.0, 0.5);
    EXPECT_NEAR(steps[0].Rotations.first, 270.0, 0.5);
    // The filtered readings keep the detector's own scale (0 to 28 mm), the unit model its centred one.
    EXPECT_NEAR(steps[0].LaserValues.second, AOM().LaserValue() + 14.0, 1e-9);
    EXPECT_NEAR(steps[0].LaserValues.first, AOS().LaserValue() + 14.0, 1e-9);
    EXPECT_NEAR(AOM().LaserValue(), 1.5, 1e-3);
    EXPECT_TRUE(setup.IsRecalculated());
    // Kept to show that only the first step sets the accumulation times; the second must leave
    // them alone.
    const auto times = setup.AccumulationTime();

    auto store = method.GetMeasurementsSoA();
    ASSERT_EQ(store->Count(), 1);
    // Without the meter the store still gets an entry for each step, with zero as its distance.
    EXPECT_EQ(store->DistanceM[0], 0.0);
    EXPECT_EQ(store->DistanceS[0], 0.0);
    EXPECT_NEAR(store->LaserValuesM[0], steps[0].LaserValues.second, 1e-9);

    Turn(0);
    steps = Await(method.PerformMeasurementStep(Filters(), {}, nullptr));
    // The returned list holds all steps so far, not just the new one.
    ASSERT_EQ(steps.size(), 2u);
    // A reading near zero may come out as 359.8 or 0.2. Adding 180 before the modulo moves both
    // next to 180, where a plain tolerance works.
    EXPECT_NEAR(std::fmod(steps[1].Rotations.second + 180.0, 360.0), 180.0, 0.5);
    EXPECT_EQ(setup.AccumulationTime(), times);
    EXPECT_EQ(*method.TargetRotation(), 90);
    undo();
}

TEST_F(MethodStepTest, AFailedRunRecordsNothingButStillReports) {
    MirelAngleMethod method;
    int events = 0;
    auto undo = method.MeasurementInfoChanged.Subscribe([&] { ++events; });
    Turn(30);
    ASSERT_EQ(Await(method.PerformMeasurementStep(Filters(), {}, nullptr)).size(), 1u);
    // From here on the AOM unit fails each time, so the second run can give no usable step.
    aomUnit.SetPersistentFault(Emulator::UnitFault::ErrorBit);
    auto steps = Await(method.PerformMeasurementStep(Filters(), {}, nullptr));
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(method.GetMeasurementsSoA()->Count(), 1);
    // One event for each run: listeners are told about the failed one too, although steps and
    // store are unchanged.
    EXPECT_EQ(events, 2);
    undo();
}

TEST_F(MethodStepTest, DistancesAreReadOnlyWhenTheAomUnitHasTheMeterAndAFailedReadingGivesZero) {
    aomUnit.State.Distance = 812;
    aosUnit.State.Distance = 810;
    MirelAngleMethod method;
    struct Case {
        int aomMajor;
        int32_t aosDistance;
        double expectedM;
        double expectedS;
    };
    // Major 6 has the meter; readings more than 6 apart are out of accuracy and count as none.
    const Case cases[] = {{6, 810, 812.0, 810.0}, {7, 810, 0.0, 0.0}, {6, 900, 0.0, 0.0}};
    // The loop moves the units 40 degrees between steps, to 10, 50 and 90.
    double angle = 10;
    for (const auto& c : cases) {
        // The firmware version is set on the AOM model alone. With major 7 the emulated distances
        // are still there, but both columns have to stay 0.
        AOM().SetFirmwareMajor(c.aomMajor);
        aosUnit.State.Distance = c.aosDistance;
        Turn(angle);
        angle += 40;
        Await(method.PerformMeasurementStep(Filters(), {}, nullptr));
    }
    auto store = method.GetMeasurementsSoA();
    // A step without a usable distance is still stored, so row i of the store belongs to case i.
    ASSERT_EQ(store->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(store->DistanceM[i], cases[i].expectedM, 1.0) << i;
        EXPECT_NEAR(store->DistanceS[i], cases[i].expectedS, 1.0) << i;
    }
}

TEST_F(MethodStepTest, TheFacadeFiltersOnlyValidRotations) {
    settings.SetVibrationFilterLevel(3);
    validator.SetAreaForMeasure(270, MeasurementMethodType::Oclock, false, 0, false);
    AOM().SetAngle(270);
    AOS().SetAngle(200);
    // AOM is on the target and gets the configured level. AOS at 200 is 70 degrees off, far beyond
    // the accuracy of 3, so its level is 0. Each unit is judged by its own raw pair.
    EXPECT_EQ(devices.VibrationFilterLevelFor(AOM(), AOM().Cos(), AOM().Sin()), 3u);
    EXPECT_EQ(devices.VibrationFilterLevelFor(AOS(), AOS().Cos(), AOS().Sin()), 0u);
}

TEST_F(MethodStepTest, FindAccumulationTimeTakesTheUnitsRecalculatedTimes) {
    // The AOM unit starts too dark and finds 23; the AOS unit is right at 1.
    aomUnit.State.QueuedLevels = {50};
    // The level grows with the time, and at 23 it reaches 170.
    aomUnit.State.LevelPerAccumulationTime = 170.0 / 23.0;
    MirelSpinMethod method;
    // This pair has AOM first, the other way round from the pairs in a MeasurementStep.
    EXPECT_EQ(Await(method.FindAccumulationTime()), (std::pair<uint32_t, uint32_t>{23, 1}));
}

TEST_F(MethodStepTest, FindAccumulationTimeKeepsOneAndOneWhenTheUnitsFail) {
    MirelSpinMethod method;
    aomUnit.SetPersistentFault(Emulator::UnitFault::ErrorBit);
    aosUnit.SetPersistentFault(Emulator::UnitFault::ErrorBit);
    // The faults do not surface as an error here: the call still completes, and each unit falls
    // back to 1.
    EXPECT_EQ(Await(method.FindAccumulationTime()), (std::pair<uint32_t, uint32_t>{1, 1}));
}

}  // namespace
