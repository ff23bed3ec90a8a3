/*
 * Checks the step from fitted sines to offsets and fissures, and the whole calculation around it.
 * CalculateMeasurementProjections is tested alone with worked numbers and bit-exact formulas;
 * CalculateMeasurementResult is given stores of generated readings, fits a sine for each unit,
 * projects, rounds and refuses results that are not finite. Measured data that can't be used must
 * come back as a failure, while broken preconditions must throw.
 */
#include "alignment/math/measurement_result_calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "alignment/math/sine_fitting.h"
#include "core/log.h"
#include "store_builder.h"

namespace {

using namespace ArvixOpticAlgorithms;
using namespace store_builder;

// b is the distance between the units, e the distance from coupling to AOM, l the spacer shaft
// length and c the coupling diameter over which a fissure is given. The default length of 0 suits
// only the standard coupling, since the spacer formulas divide by it.
EquipmentParameters Job(double b = 300, double e = 100, double l = 0, double c = 100,
                        Models::CouplingType type = Models::CouplingType::Standard) {
    EquipmentParameters p;
    p.Dimensions = {{b, e, l}, {150, 300}, {150, 300}};
    p.Coupling = c;
    p.CouplingType = type;
    return p;
}

struct ProjectionCase {
    const char* name;
    MeasurementVector m, s;
    EquipmentParameters job;
    // Listed as fissure, spacer shaft fissure and offset, first for the vertical plane and then
    // for the horizontal one.
    MeasurementResult expected;  // unrounded
};

// In the vertical case the half differences six minus twelve are -0.3 for AOM and 0.1 for AOS,
// which makes -0.4 over 300 - 2 * 15 = 270 mm. The fissure is 100 * -0.4 / 270 = -0.1481 and the
// offset -0.3 + 0.4 * 85 / 270 = -0.1741. The spacer case moves 100 * -0.1741 / 200 = -0.0870 of
// the fissure to the other end. The shifts 5 and -1 of the horizontal case cancel in the
// differences.
TEST(ResultProjections, WorkedExamples) {
    const double tol = 5e-8;
    auto spacer = Job(300, 100, 200, 100, Models::CouplingType::SpacerShaft);
    auto thermal = Job();
    // The values are vertical offset, vertical fissure, horizontal offset and horizontal fissure;
    // each is subtracted from its result.
    thermal.Thermal = {0.05, 0.01, 0, 0};
    ProjectionCase cases[] = {
        {"horizontal", {0.2, M_PI / 2, 5}, {0.1, M_PI / 2, -1}, Job(), {0, 0, 0, -0.0370370, 0, -0.1685185}},
        {"vertical", {0.3, 0, 0}, {0.1, M_PI, 0}, Job(), {-0.1481481, 0, -0.1740741, 0, 0, 0}},
        {"spacer", {0.3, 0, 0}, {0.1, M_PI, 0}, spacer, {-0.0611111, -0.0870370, -0.1740741, 0, 0, 0}},
        {"thermal", {0.3, 0, 0}, {0.1, M_PI, 0}, thermal, {-0.1581481, 0, -0.2240741, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = CalculateMeasurementProjections(ConvertVectorsToProjections(c.m, c.s), c.job, Units::Mm);
        EXPECT_NEAR(r.VerticalFissure, c.expected.VerticalFissure, tol);
        EXPECT_NEAR(r.VerticalFissureSpacerShaft, c.expected.VerticalFissureSpacerShaft, tol);
        EXPECT_NEAR(r.VerticalOffset, c.expected.VerticalOffset, tol);
        EXPECT_NEAR(r.HorizontalFissure, c.expected.HorizontalFissure, tol);
        EXPECT_NEAR(r.HorizontalFissureSpacerShaft, c.expected.HorizontalFissureSpacerShaft, tol);
        EXPECT_NEAR(r.HorizontalOffset, c.expected.HorizontalOffset, tol);
    }
}

TEST(ResultProjections, OrderOfOperationsIsFixed) {
    // Bit-exact against the formulas written out in their stated order.
    auto p = ConvertVectorsToProjections({0.37, 1.1, 0}, {0.13, 4.2, 0});
    auto job = Job(412.5, 133.3, 250, 87.5, Models::CouplingType::SpacerShaft);
    job.Thermal = {0.011, -0.007, 0.013, 0.002};
    // Regrouping a formula into an algebraically equal one can change the last bits and fail the
    // exact comparisons below.
    auto r = CalculateMeasurementProjections(p, job, Units::Mm);
    double a = 15, d = 412.5 - (a + a);
    double hm = (p[3].AomLaserValue - p[1].AomLaserValue) * 0.5;
    double hf = hm - (p[3].AosLaserValue - p[1].AosLaserValue) * 0.5;
    // The thermal value leaves the offset before the spacer share is derived from it, so the
    // correction also reaches both fissures.
    double ho = hm - (hf * (133.3 - a)) / d - 0.013;
    double hs = 87.5 * (ho / 250);
    EXPECT_EQ(r.HorizontalOffset, ho);
    EXPECT_EQ(r.HorizontalFissureSpacerShaft, hs);
    EXPECT_EQ(r.HorizontalFissure, 87.5 * (hf / d) - 0.002 - hs);
}

TEST(ResultProjections, InchUsesTheConvertedSensorOffsetOnly) {
    auto p = ConvertVectorsToProjections({0.3, 0, 0}, {0.1, M_PI, 0});
    auto job = Job(12, 4, 0, 4);
    auto r = CalculateMeasurementProjections(p, job, Units::Inch);
    // The 15 mm sensor offset over 25.4, to match dimensions given in inches.
    double a = 0.5905511811023623, d = 12 - (a + a);
    double vm = -0.3, vf = vm - 0.1;  // laser values stay in mm
    EXPECT_NEAR(r.VerticalOffset, vm - (vf * (4 - a)) / d, 1e-15);
    EXPECT_NEAR(r.VerticalFissure, 4 * (vf / d), 1e-15);
    EXPECT_THROW(CalculateMeasurementProjections(p, job, static_cast<Units>(2)), std::out_of_range);
}

// The precision is not part of the parameters; tests pass it separately or rely on the default.
CalculateMeasurementResultParams Params(std::shared_ptr<BothUnitsMeasurementsSoA> store, EquipmentParameters job = Job(),
                                        bool distance = false) {
    CalculateMeasurementResultParams p;
    p.measurements = std::move(store);
    p.equipment = std::move(job);
    p.aom = AOM;
    p.aos = AOS;
    p.units = Units::Mm;
    p.HasDistanceCheck = distance;
    return p;
}

TEST(ResultCalculation, FitsProjectsAndRounds) {
    // These are the vectors of the vertical worked example with shifts added, so the unrounded
    // offset is -0.17407 and the fissure -0.14815.
    auto store = Build(OnSines(24, {0.3, 0, 0.4}, {0.1, M_PI, -0.2}));
    struct Case {
        int precision;
        double offset, fissure;
    } cases[] = {{1, -0.2, -0.1}, {2, -0.17, -0.15}, {3, -0.174, -0.148}};
    for (const auto& c : cases) {
        auto [result, vectors, distance] = CalculateMeasurementResult(Params(store), c.precision).Unwrap();
        // Rounding ends in single precision, so the expected decimal takes the same way through
        // float; -0.17 as a double would not compare equal.
        EXPECT_EQ(result.VerticalOffset, static_cast<double>(static_cast<float>(c.offset))) << c.precision;
        EXPECT_EQ(result.VerticalFissure, static_cast<double>(static_cast<float>(c.fissure))) << c.precision;
        EXPECT_EQ(result.HorizontalOffset, 0.0);
        // The returned vectors are not rounded, whatever the precision, so they are compared with
        // a narrow tolerance.
        EXPECT_NEAR(vectors.first.Amplitude, 0.3, 1e-12);
        EXPECT_NEAR(vectors.second.Phase, M_PI, 1e-12);
        EXPECT_FALSE(distance.has_value());
    }
    // The default precision is the settings' default of two decimals.
    auto [r2, v2, d2] = CalculateMeasurementResult(Params(store)).Unwrap();
    EXPECT_EQ(r2.VerticalOffset, static_cast<double>(-0.17f));
}

TEST(ResultCalculation, FitFailuresAreTheResult) {
    auto few = Build(OnSines(2, {0.3, 0, 0}, {0.1, 0, 0}));
    auto r = CalculateMeasurementResult(Params(few));
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.AsError()->Name, "FitSineSOA");
    EXPECT_EQ(r.AsError()->Message, "Need at least three points.");

    // AOM fits; AOS sits at one angle: singular.
    auto store = Build(OnSines(6, {0.3, 0, 0}, {0.1, 0, 0}));
    // Six equal raw pairs keep the number of points sufficient but leave one single angle, from
    // which amplitude, phase and shift can't be told apart. The failure thus comes from solving
    // the equations and not from counting points.
    store->CosS.Clear();
    store->SinS.Clear();
    for (int i = 0; i < 6; ++i) {
        store->CosS.Add(0);
        store->SinS.Add(1000);
    }
    auto singular = CalculateMeasurementResult(Params(store));
    ASSERT_FALSE(singular.IsOk());
    EXPECT_EQ(singular.AsError()->Name, "Solve3x3");

    // A store that was never allocated counts as having no points and gets the same answer as one
    // with too few.
    auto unallocated = std::make_shared<BothUnitsMeasurementsSoA>();
    EXPECT_EQ(CalculateMeasurementResult(Params(unallocated)).AsError()->Message, "Need at least three points.");
}

TEST(ResultCalculation, ZeroDivisorsAreFailuresNotInfinities) {
    // The readings are good and shared by the whole loop, so each failure there is due to the job
    // alone; a reading is spoiled only afterwards.
    auto store = Build(OnSines(12, {0.3, 0, 0}, {0.1, M_PI, 0}));
    struct Case {
        const char* name;
        EquipmentParameters job;
        Units units;
    } cases[] = {
        {"units apart by twice the sensor offset", Job(30), Units::Mm},
        {"same in inch", Job(2 * 0.5905511811023623), Units::Inch},
        {"spacer shaft of length 0", Job(300, 100, 0, 100, Models::CouplingType::SpacerShaft), Units::Mm},
        {"no base dimensions", EquipmentParameters{}, Units::Mm},
        // Finite in double, beyond the range of the single-precision rounding.
        {"coupling beyond single precision", Job(300, 100, 0, 1e300), Units::Mm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Params(store, c.job);
        p.units = c.units;
        // With a coupling of 1e300 the fissure is about -1.5e297, a valid double but far above the
        // float limit of about 3.4e38, so the check has to cover the rounded values.
        auto r = CalculateMeasurementResult(p);
        ASSERT_FALSE(r.IsOk());
        EXPECT_EQ(r.AsError()->Name, "CalculateMeasurementResult");
        EXPECT_EQ(r.AsError()->Type, Libraries::FailureType::Warning);
    }
    // Unfinished readings reach the sums unchecked; the result check still catches them.
    store->LaserValuesM.Set(3, std::numeric_limits<double>::quiet_NaN());
    Libraries::Log::ScopedCapture quiet;  // the NaN shift also takes the second refit and its log line
    auto nan = CalculateMeasurementResult(Params(store));
    ASSERT_FALSE(nan.IsOk());
    EXPECT_EQ(nan.AsError()->Message, "The result is not a finite number; check the readings and dimensions.");
    // The raw projection formulas stay as they are for live alignment.
    auto raw = CalculateMeasurementProjections(ConvertVectorsToProjections({0.3, 0, 0}, {0.1, M_PI, 0}), Job(30), Units::Mm);
    // The numerator is -0.4 * 85 and the divisor 30 - 30 = 0, so subtracting the quotient gives
    // plus infinity without an exception.
    EXPECT_TRUE(std::isinf(raw.VerticalOffset));
}

// The valid store is reused with one wrong argument at a time, so each exception type belongs to
// one broken precondition.
TEST(ResultCalculation, BrokenPreconditionsThrow) {
    auto store = Build(OnSines(12, {0.3, 0, 0}, {0.1, M_PI, 0}));
    auto p = Params(store);
    p.units = static_cast<Units>(5);
    EXPECT_THROW(CalculateMeasurementResult(p), std::out_of_range);
    auto both = Params(store);
    both.aom.Type = AoDeviceType::Both;
    EXPECT_THROW(CalculateMeasurementResult(both), std::logic_error);
    EXPECT_THROW(CalculateMeasurementResult(Params(nullptr)), std::invalid_argument);
}

TEST(ResultCalculation, DistanceVectorOnlyWithADistanceMeterAndReadings) {
    auto samples = OnSines(24, {0.3, 0, 0}, {0.1, M_PI, 0});
    auto noDistances = Build(samples);  // distance arrays hold zeros only
    // The flag alone is not enough: with zero distances no vector is fitted and the unit vectors
    // equal those of the plain fit.
    auto plain = CalculateMeasurementResult(Params(noDistances, Job(), true)).Unwrap();
    EXPECT_FALSE(std::get<2>(plain).has_value());
    EXPECT_EQ(std::get<1>(plain).first, FitSineSOA(*noDistances->GetUnitMeasurementsRef(AOM), {}, 0).Unwrap());

    for (auto& s : samples) {
        // Only the AOM distances vary with the angle while the AOS ones stay at 300, so the
        // amplitude of 0.6 checked below shows that the AOM column is the one fitted.
        s.distanceM = 300 + 0.6 * std::cos(s.angleRad - 1.0);
        s.distanceS = 300;
    }
    auto withDistances = Build(samples);
    auto off = CalculateMeasurementResult(Params(withDistances, Job(), false)).Unwrap();
    EXPECT_FALSE(std::get<2>(off).has_value());
    auto on = CalculateMeasurementResult(Params(withDistances, Job(), true)).Unwrap();
    ASSERT_TRUE(std::get<2>(on).has_value());
    EXPECT_NEAR(std::get<2>(on)->Amplitude, 0.6, 1e-9);
    EXPECT_NEAR(std::get<2>(on)->Shift, 300, 1e-9);
    // Repeats the fit by hand with the returned distance vector; exact equality proves that the
    // correction was applied to the laser fit and not merely reported.
    auto corrected = FitSineSOACorrected(*withDistances->GetUnitMeasurementsRef(AOM), std::get<2>(on)).Unwrap();
    EXPECT_EQ(std::get<1>(on).first, corrected);
}

}  // namespace
