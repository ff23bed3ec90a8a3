#include "alignment/math/sine_fitting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/log.h"
#include "core/utils/string_utils.h"
#include "device/vocab/unit_angle.h"
#include "store_builder.h"

namespace {

using namespace ArvixOpticAlgorithms;
using namespace store_builder;

// Phases compare around the circle; a zero amplitude has no phase to compare.
void ExpectVector(const MeasurementVector& v, double amplitude, double phase, double shift, double tol = 1e-9) {
    EXPECT_NEAR(v.Amplitude, amplitude, tol);
    if (amplitude > tol) {
        double diff = std::fabs(std::remainder(v.Phase - phase, 2 * M_PI));
        EXPECT_LT(diff, tol) << v.Phase << " vs " << phase;
    }
    EXPECT_NEAR(v.Shift, shift, tol);
}

void ExpectWarning(const Libraries::FailurePtr& f, const std::string& name, const std::string& message) {
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Name, name);
    EXPECT_EQ(f->Message, message);
    EXPECT_EQ(f->Type, Libraries::FailureType::Warning);
}

TEST(SineFit, RecoversExactSines) {
    struct Case {
        MeasurementVector truth;
        int n;
    } cases[] = {
        {{0.5, 1.0, 1.0}, 8},
        {{0.5, M_PI, 1.0}, 8},  // laser = 1 - 0.5 cos(theta): the sign is in the phase
        {{2.0, 0.0, -3.0}, 3},
        {{0.01, 6.0, 0.0}, 300},
        {{0.0, 0.0, 0.7}, 10},  // flat readings: no amplitude
    };
    for (const auto& c : cases) {
        auto store = Build(OnSines(c.n, c.truth, c.truth));
        auto v = FitSineSOA(*store->GetUnitMeasurementsRef(AOM), {}, 0).Unwrap();
        SCOPED_TRACE(c.truth.Phase);
        ExpectVector(v, c.truth.Amplitude, c.truth.Phase, c.truth.Shift);
        EXPECT_GE(v.Amplitude, 0.0);
        EXPECT_GE(v.Phase, 0.0);
        EXPECT_LT(v.Phase, 2 * M_PI);
        // AOS angles run the other way on the raw pair; the fit sees the same unit angles.
        ExpectVector(FitSineSOA(*store->GetUnitMeasurementsRef(AOS), {}, 0).Unwrap(), v.Amplitude, v.Phase, v.Shift);
    }
}

TEST(SineFit, TooFewOrDegenerateSamples) {
    auto two = Build(OnSines(2, {1, 0, 0}, {1, 0, 0}));
    ExpectWarning(FitSineSOA(*two->GetUnitMeasurementsRef(AOM), {}, 0).AsError(), "FitSineSOA",
                  "Need at least three points.");
    ExpectWarning(FitSineSOACorrected(*two->GetUnitMeasurementsRef(AOM), MeasurementVector(1, 0, 1)).AsError(),
                  "FitSineSOA", "Need at least three points.");

    auto oneAngle = Build({{0.3, 1, 1}, {0.3, 2, 2}, {0.3, 3, 3}});
    ExpectWarning(FitSineSOA(*oneAngle->GetUnitMeasurementsRef(AOM), {}, 0).AsError(), "Solve3x3",
                  "Singular normal matrix.");
}

TEST(Solve3x3Test, CramerAndSingularity) {
    Matrix3x3 a{{{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}};
    auto x = Solve3x3(a, {8, -11, -3}).Unwrap();
    EXPECT_NEAR(x[0], 2, 1e-12);
    EXPECT_NEAR(x[1], 3, 1e-12);
    EXPECT_NEAR(x[2], -1, 1e-12);

    Matrix3x3 singular{{{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}};
    ExpectWarning(Solve3x3(singular, {1, 2, 3}).AsError(), "Solve3x3", "Singular normal matrix.");
    // The test is absolute: a tiny but regular matrix counts as singular.
    Matrix3x3 tiny{{{1e-5, 0, 0}, {0, 1e-5, 0}, {0, 0, 1e-5}}};
    EXPECT_FALSE(Solve3x3(tiny, {1, 1, 1}).IsOk());
}

TEST(SineFit, DistanceVectorWithZeroShiftCorrectsNothing) {
    auto store = Build(OnSines(12, {0.4, 2.0, 0.25}, {0.4, 2.0, 0.25}));
    auto view = *store->GetUnitMeasurementsRef(AOM);
    auto plain = FitSineSOA(view, {}, 0).Unwrap();
    auto same = FitSineSOA(view, MeasurementVector(50.0, 1.0, 0.0), 0.3).Unwrap();
    ExpectVector(same, plain.Amplitude, plain.Phase, plain.Shift, 1e-12);
}

// laser = 2 cos(theta - P). A distance sine at phase 2 pi - P makes the correction factor
// 1 + k cos(theta - P), which lifts the fitted shift by k (k = amplitude / shift / 2).
TEST(SineFit, CorrectedFitRefitsOnceOrTwice) {
    const double P = 0.8;
    auto store = Build(OnSines(36, {2.0, P, 0.0}, {2.0, P, 0.0}));
    auto view = *store->GetUnitMeasurementsRef(AOM);

    {
        Libraries::Log::ScopedCapture log;
        MeasurementVector small(0.01, 2 * M_PI - P, 1.0);  // k = 0.005: one refit
        auto r = FitSineSOACorrected(view, small).Unwrap();
        EXPECT_NEAR(r.Shift, 0.005, 1e-9);
        auto r0 = FitSineSOA(view, {}, 0).Unwrap();
        auto r1 = FitSineSOA(view, small, r0.Shift).Unwrap();
        EXPECT_EQ(r, r1);
        EXPECT_FALSE(log.Contains("Corrected shift 2"));
    }
    {
        Libraries::Log::ScopedCapture log;
        MeasurementVector large(0.1, 2 * M_PI - P, 1.0);  // k = 0.05: the shift moves by 0.05, refit again
        auto r = FitSineSOACorrected(view, large).Unwrap();
        auto r0 = FitSineSOA(view, {}, 0).Unwrap();
        auto r1 = FitSineSOA(view, large, r0.Shift).Unwrap();
        auto r2 = FitSineSOA(view, large, r1.Shift).Unwrap();
        EXPECT_NEAR(r1.Shift, 0.05, 1e-9);
        EXPECT_EQ(r, r2);
        ASSERT_EQ(log.Count("Corrected shift 2: "), 1u);
        EXPECT_TRUE(log.Contains("Corrected shift 2: " + Libraries::StringUtils::FormatRoundTrip(r2.Shift)));
    }
    // Without a distance vector the plain fit is the answer.
    EXPECT_EQ(FitSineSOACorrected(view, std::nullopt).Unwrap(), FitSineSOA(view, {}, 0).Unwrap());
    // With the zero vector the refit equals the plain fit up to rounding.
    auto zero = FitSineSOACorrected(view, MeasurementVector()).Unwrap();
    ExpectVector(zero, 2.0, P, 0.0, 1e-12);
}

TEST(DistanceFit, UsesOnlySamplesWithADistance) {
    auto samples = OnSines(20, {0.1, 0, 0}, {0.1, 0, 0});
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = samples[i].angleRad;
        samples[i].distanceM = i % 2 ? 0.0 : 300 + 1.5 * std::cos(t - 4.0);
        samples[i].distanceS = 300;
    }
    auto store = Build(samples);
    auto v = FitSineSOADistance(*store->GetUnitMeasurementsRef(AOM)).Unwrap();
    ExpectVector(v, 1.5, 4.0, 300);
    ExpectVector(CalculateDistanceVector(*store, AOM, AOS).Unwrap(), 1.5, 4.0, 300);

    for (size_t i = 2; i < samples.size(); ++i) samples[i].distanceM = 0;  // one non-zero reading left
    auto few = Build(samples);
    ExpectWarning(FitSineSOADistance(*few->GetUnitMeasurementsRef(AOM)).AsError(), "FitSineSOADistance",
                  "Need at least three points.");
}

TEST(DistanceFit, NeedsBothUnitsDistanceArrays) {
    auto store = std::make_shared<BothUnitsMeasurementsSoA>();
    store->EstimatedLength = 100;
    store->Allocate();
    // AOM blocks only: the AOS arrays stay empty although the AOM readings alone would fit.
    FinalMeasureDataPackage m{1, 10, {}}, s{0, 0, {}};
    for (int i = 0; i < 10; ++i) {
        auto raw = ArvixOpticAlgorithms::ConvertDegreesToCosSin(AOM, i * 36.0);
        SingleMeasureData d;
        d.X = raw.first;
        d.Y = raw.second;
        d.Distance = static_cast<uint16_t>(300 + i % 3);
        m.Data.push_back(d);
    }
    store->AddFinalMeasureDataPackage(m, s, {10, 0});
    ASSERT_EQ(store->CountM(), 10);
    ASSERT_TRUE(FitSineSOADistance(*store->GetUnitMeasurementsRef(AOM)).IsOk());
    ExpectWarning(CalculateDistanceVector(*store, AOM, AOS).AsError(), "CalculateDistanceProjections",
                  "Distances where not measured and will not affect the result!");

    // The count test comes before the view is taken, so even a descriptor without a view gets the warning.
    ExpectWarning(CalculateDistanceVector(*store, {AoDeviceType::Both, 0, 0}, AOS).AsError(),
                  "CalculateDistanceProjections", "Distances where not measured and will not affect the result!");

    BothUnitsMeasurementsSoA never;
    ExpectWarning(CalculateDistanceVector(never, AOM, AOS).AsError(), "CalculateDistanceProjections",
                  "Distances where not measured and will not affect the result!");
}

}  // namespace
