#include "alignment/math/sine_fitting.h"

#include <cmath>

#include "alignment/math/arvix_optic_algorithms.h"
#include "core/log.h"
#include "core/utils/string_utils.h"

namespace ArvixOpticAlgorithms {
namespace {

using Libraries::AOResult;
using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

constexpr double HALF_PI = 1.5707963267948966;
constexpr double TWO_PI = 6.283185307179586;
constexpr double SINGULAR_DETERMINANT = 1e-12;
constexpr double SECOND_REFIT_SHIFT_CHANGE = 0.01;
const char* const LOG_CATEGORY = "alignment.math";

struct NormalSums {
    double ss = 0, sc = 0, s = 0, cc = 0, c = 0, sy = 0, cy = 0, y = 0;
    int32_t n = 0;

    void Add(double theta, double value) {
        double si = std::sin(theta);
        double co = std::cos(theta);
        ss += si * si;
        sc += si * co;
        s += si;
        cc += co * co;
        c += co;
        sy += si * value;
        cy += co * value;
        y += value;
        ++n;
    }
};

AOResult<MeasurementVector> SolveSine(const NormalSums& sums) {
    Matrix3x3 a{{{sums.ss, sums.sc, sums.s}, {sums.sc, sums.cc, sums.c}, {sums.s, sums.c, static_cast<double>(sums.n)}}};
    Vector3 b{sums.sy, sums.cy, sums.y};
    Vector3 x;
    FailurePtr error;
    if (!Solve3x3(a, b).TryPick(x, error)) return error;
    double p = x[0], q = x[1], z = x[2];
    double phi = NormalizeRadians(std::atan2(q, p));
    double phase = HALF_PI - phi;
    if (phase < 0) phase += TWO_PI;
    return MeasurementVector(std::sqrt(p * p + q * q), phase, z);
}

}  // namespace

AOResult<Vector3> Solve3x3(const Matrix3x3& a, const Vector3& b) {
    double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (std::fabs(det) < SINGULAR_DETERMINANT) {
        return MakeFailure("Solve3x3", "Singular normal matrix.", FailureType::Warning);
    }
    // Rows of the inverse: cofactors of the transposed matrix over the determinant.
    double inv[3][3] = {
        {(a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det,
         (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det},
        {(a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det, (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det,
         (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det},
        {(a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det,
         (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det},
    };
    Vector3 x;
    for (int i = 0; i < 3; ++i) x[i] = inv[i][0] * b[0] + inv[i][1] * b[1] + inv[i][2] * b[2];
    return x;
}

AOResult<MeasurementVector> FitSineSOA(const UnitMeasurementsSoA& measurements, const MeasurementVector& distanceVector,
                                       double shift) {
    const int32_t n = measurements.Count();
    if (n < 3) return MakeFailure("FitSineSOA", "Need at least three points.", FailureType::Warning);

    // Relative change of the distance between the units over a turn.
    double k = 0;
    if (distanceVector.Shift != 0) k = distanceVector.Amplitude / distanceVector.Shift * 0.5;

    NormalSums sums;
    for (int32_t i = 0; i < n; ++i) {
        double theta = measurements.AngleRad(i);
        double y = measurements.LaserValues[i];
        double e = NormalizeRadians(distanceVector.Phase + theta - HALF_PI);
        double corrected = (y - shift) * (1 - std::sin(e) * k) + shift;
        sums.Add(theta, corrected);
    }
    return SolveSine(sums);
}

AOResult<MeasurementVector> FitSineSOACorrected(const UnitMeasurementsSoA& measurements,
                                                const std::optional<MeasurementVector>& distanceVector) {
    MeasurementVector r0, r1, r2;
    FailurePtr error;
    if (!FitSineSOA(measurements, MeasurementVector(), 0).TryPick(r0, error)) return error;
    if (!distanceVector) return r0;
    if (!FitSineSOA(measurements, *distanceVector, r0.Shift).TryPick(r1, error)) return error;
    if (std::fabs(r0.Shift - r1.Shift) <= SECOND_REFIT_SHIFT_CHANGE) return r1;
    if (!FitSineSOA(measurements, *distanceVector, r1.Shift).TryPick(r2, error)) return error;
    Libraries::Log::Info(LOG_CATEGORY, "Corrected shift 2: " + Libraries::StringUtils::FormatRoundTrip(r2.Shift));
    return r2;
}

AOResult<MeasurementVector> FitSineSOADistance(const UnitMeasurementsSoA& measurements) {
    NormalSums sums;
    for (int32_t i = 0; i < measurements.Count(); ++i) {
        double distance = measurements.Distance[i];
        if (distance == 0) continue;
        sums.Add(measurements.AngleRad(i), distance);
    }
    if (sums.n < 3) return MakeFailure("FitSineSOADistance", "Need at least three points.", FailureType::Warning);
    return SolveSine(sums);
}

AOResult<MeasurementVector> CalculateDistanceVector(const BothUnitsMeasurementsSoA& measurements,
                                                    const ArvixOpticDevice& aom, const ArvixOpticDevice& /*aos*/) {
    auto missing = [] {
        return MakeFailure("CalculateDistanceProjections",
                           "Distances where not measured and will not affect the result!", FailureType::Warning);
    };
    if (measurements.DistanceM.Count() < 1 || measurements.DistanceS.Count() < 1) return missing();
    auto view = measurements.GetUnitMeasurementsRef(aom);
    if (!view) return missing();
    return FitSineSOADistance(*view);
}

}  // namespace ArvixOpticAlgorithms
