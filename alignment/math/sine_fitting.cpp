/*
 * Fits a sine over the rotation angle to a unit's laser or distance readings by linear least
 * squares. Raw inclinometer pairs first become angles with their sines and cosines (UnitAngles),
 * which later fits of the same readings share; a fit then adds its samples into normal sums and
 * solves a 3x3 system. The distance sine needs those angles, and the corrected laser fit needs the
 * distance sine, so the order is angles, distance vector, optional distance factors, corrected
 * fit. Too few points or a singular system come back as Warning failures.
 */
#include "alignment/math/sine_fitting.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "core/log.h"
#include "core/utils/string_utils.h"
#include "device/vocab/unit_angle.h"
#include "platform/core/run_in_parts.h"

namespace ArvixOpticAlgorithms {
namespace {

using Libraries::AOResult;
using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

constexpr double HALF_PI = 1.5707963267948966;
constexpr double TWO_PI = 6.283185307179586;
// Absolute limit on the determinant of the normal matrix, so it bounds how narrow an arc can be
// fitted. Three readings 1 degree apart give about 2.8e-11 and pass; half a degree apart they give
// about 4.4e-13 and are refused.
constexpr double SINGULAR_DETERMINANT = 1e-12;
// In the unit of the laser values, since it is compared with the difference of two fitted shifts.
constexpr double SECOND_REFIT_SHIFT_CHANGE = 0.01;
const char* const LOG_CATEGORY = "alignment.math";

// Running sums of the normal equations for value = p * sin + q * cos + z. One pass over the
// samples is enough and no row is stored; n doubles as the last diagonal element of the matrix.
struct NormalSums {
    double ss = 0, sc = 0, s = 0, cc = 0, c = 0, sy = 0, cy = 0, y = 0;
    int32_t n = 0;

    void Add(double si, double co, double value) {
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

// Solves for p, q and z, then turns them into amplitude, phase and shift. Readings at 0, 90, 180
// and 270 degrees give ss = cc = 2, n = 4 and vanishing cross sums, so p = sy / 2, q = cy / 2 and
// z = y / 4.
AOResult<MeasurementVector> SolveSine(const NormalSums& sums) {
    Matrix3x3 a{{{sums.ss, sums.sc, sums.s}, {sums.sc, sums.cc, sums.c}, {sums.s, sums.c, static_cast<double>(sums.n)}}};
    Vector3 b{sums.sy, sums.cy, sums.y};
    Vector3 x;
    FailurePtr error;
    if (!Solve3x3(a, b).TryPick(x, error)) return error;
    double p = x[0], q = x[1], z = x[2];
    double phi = NormalizeRadians(std::atan2(q, p));
    // p * sin(t) + q * cos(t) equals A * sin(t + phi), which is A * cos(t - (pi/2 - phi)), the
    // form MeasurementVector uses. For p = -1, q = 0 the phase comes to 3 pi/2, and cos(t - 3
    // pi/2) is indeed -sin(t).
    double phase = HALF_PI - phi;
    if (phase < 0) phase += TWO_PI;
    return MeasurementVector(std::sqrt(p * p + q * q), phase, z);
}

// Below this many samples a second thread costs more than it saves.
constexpr int32_t PARALLEL_MIN_SAMPLES = 2048;
constexpr unsigned MAX_ANGLE_THREADS = 8;

// Runs job(part, parts) for every part 0 .. parts - 1, side by side on the worker pool, and
// returns once all have finished. One part when the work is small.
template <class Job>
void RunInParts(int32_t samples, Job job) {
    // hardware_concurrency may return 0 when the count is unknown; the inner max keeps at least
    // one part, as PartRange divides by it.
    const unsigned threads = std::min(MAX_ANGLE_THREADS, std::max(1u, std::thread::hardware_concurrency()));
    const int32_t parts = samples < PARALLEL_MIN_SAMPLES ? 1 : static_cast<int32_t>(threads);
    platform::RunInParts(parts, [&](int part) { job(static_cast<int32_t>(part), parts); });
}

// The range of part p of n samples split in `parts`.
std::pair<int32_t, int32_t> PartRange(int32_t n, int32_t p, int32_t parts) { return {n * p / parts, n * (p + 1) / parts}; }

// Fills slots from to to - 1 only, so parts with separate ranges can run at once without a lock.
// The arrays must already have their full size. Sine and cosine are taken from the converted
// angle, because the raw inclinometer pair still depends on the device.
void FillAngles(const UnitMeasurementsSoA& measurements, UnitAngles& angles, int32_t from, int32_t to) {
    const double* cos = measurements.Cos.Data();
    const double* sin = measurements.Sin.Data();
    const ArvixOpticDevice device = measurements.Device;
    for (int32_t i = from; i < to; ++i) {
        const double theta = ConvertDeviceInclinometerDataToRadians(device, cos[i], sin[i]);
        angles.Theta[static_cast<size_t>(i)] = theta;
        angles.Sin[static_cast<size_t>(i)] = std::sin(theta);
        angles.Cos[static_cast<size_t>(i)] = std::cos(theta);
    }
}

// Relative change of the distance between the units over a turn.
double DistanceChange(const MeasurementVector& distanceVector) {
    // A shift of 0, as in the zero vector, gives 0 instead of a division by zero, and 0 means no
    // correction. Amplitude 2 on shift 100 gives 0.01.
    return distanceVector.Shift != 0 ? distanceVector.Amplitude / distanceVector.Shift * 0.5 : 0.0;
}

// The factor for one reading stays within |k| of 1: with k = 0.01 it runs from 0.99 to 1.01 over a
// turn.
double DistanceFactor(const MeasurementVector& distanceVector, double k, double theta) {
    double e = NormalizeRadians(distanceVector.Phase + theta - HALF_PI);
    return 1 - std::sin(e) * k;
}

// Must run before any FillAngles on the same object, on the calling thread, since resizing may
// move the storage. DistanceFactor is left as it was, so factors have to be computed again after
// new angles.
void PrepareAngles(const UnitMeasurementsSoA& measurements, UnitAngles& angles) {
    // The loops read the slots unchecked: a short array raises its error here, as a checked read would.
    const int32_t count = measurements.Count();
    if (count > 0) {
        (void)measurements.Cos[count - 1];
        (void)measurements.Sin[count - 1];
    }
    const auto n = static_cast<size_t>(count);
    angles.Theta.resize(n);
    angles.Sin.resize(n);
    angles.Cos.resize(n);
}

// Scales each reading's distance from the given shift, not the reading itself, so a value equal to
// the shift is unaffected. The angles must come from these same measurements, as both are read by
// the same index.
AOResult<MeasurementVector> Fit(const UnitMeasurementsSoA& measurements, const UnitAngles& angles,
                                const MeasurementVector& distanceVector, double shift) {
    const int32_t n = measurements.Count();
    // Three unknowns need at least three equations.
    if (n < 3) return MakeFailure("FitSineSOA", "Need at least three points.", FailureType::Warning);

    const double k = DistanceChange(distanceVector);
    const double* laser = measurements.LaserValues.Data();
    const double* theta = angles.Theta.data();
    const double* si = angles.Sin.data();
    const double* co = angles.Cos.data();
    NormalSums sums;
    // In floating point, subtracting and adding the shift can change the last bits, so this is not
    // interchangeable with the bare laser value.
    if (k == 0) {
        // The distance factor is exactly 1 then: (y - shift) * 1 + shift, without its sine.
        for (int32_t i = 0; i < n; ++i) sums.Add(si[i], co[i], (laser[i] - shift) + shift);
    } else if (!angles.DistanceFactor.empty() && angles.DistanceVector == distanceVector) {
        // The stored factors serve only when all three fields of their vector equal the one asked
        // for; otherwise the loop below computes the same factors one by one.
        const double* factor = angles.DistanceFactor.data();
        for (int32_t i = 0; i < n; ++i) sums.Add(si[i], co[i], (laser[i] - shift) * factor[i] + shift);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            sums.Add(si[i], co[i], (laser[i] - shift) * DistanceFactor(distanceVector, k, theta[i]) + shift);
        }
    }
    return SolveSine(sums);
}

}  // namespace

UnitAngles ComputeUnitAngles(const UnitMeasurementsSoA& measurements) {
    UnitAngles angles;
    PrepareAngles(measurements, angles);
    const int32_t n = measurements.Count();
    // Neighbouring parts share their boundary, so every sample is filled exactly once: 5000
    // samples in 8 parts give 0 to 625, 625 to 1250 and so on.
    RunInParts(n, [&](int32_t p, int32_t parts) {
        auto [from, to] = PartRange(n, p, parts);
        FillAngles(measurements, angles, from, to);
    });
    return angles;
}

std::pair<UnitAngles, UnitAngles> ComputeUnitAngles(const UnitMeasurementsSoA& first, const UnitMeasurementsSoA& second) {
    std::pair<UnitAngles, UnitAngles> angles;
    ComputeUnitAngles(first, second, angles);
    return angles;
}

// Writes into the caller's arrays, so their capacity can be reused from one calculation to the
// next.
void ComputeUnitAngles(const UnitMeasurementsSoA& first, const UnitMeasurementsSoA& second,
                       std::pair<UnitAngles, UnitAngles>& angles) {
    PrepareAngles(first, angles.first);
    PrepareAngles(second, angles.second);
    const int32_t n1 = first.Count(), n2 = second.Count();
    // Both units count towards the threshold: 1500 samples each make 3000 and may be split, though
    // neither would be alone. Each part takes its share of both units.
    RunInParts(n1 + n2, [&](int32_t p, int32_t parts) {
        auto [from1, to1] = PartRange(n1, p, parts);
        FillAngles(first, angles.first, from1, to1);
        auto [from2, to2] = PartRange(n2, p, parts);
        FillAngles(second, angles.second, from2, to2);
    });
}

void ComputeDistanceFactors(std::pair<UnitAngles, UnitAngles>& angles, const MeasurementVector& distanceVector) {
    const double k = DistanceChange(distanceVector);
    // Fit does not look at the stored factors when k is 0, so whatever is there can stay.
    if (k == 0) return;
    UnitAngles* units[2] = {&angles.first, &angles.second};
    for (UnitAngles* unit : units) {
        // Sizes are set before the parts start, because the workers write through these vectors
        // and none may be reallocated meanwhile.
        unit->DistanceFactor.resize(unit->Theta.size());
        unit->DistanceVector = distanceVector;
    }
    const auto n1 = static_cast<int32_t>(angles.first.Theta.size());
    const auto n2 = static_cast<int32_t>(angles.second.Theta.size());
    RunInParts(n1 + n2, [&](int32_t p, int32_t parts) {
        const int32_t counts[2] = {n1, n2};
        for (int u = 0; u < 2; ++u) {
            auto [from, to] = PartRange(counts[u], p, parts);
            for (int32_t i = from; i < to; ++i) {
                units[u]->DistanceFactor[static_cast<size_t>(i)] =
                    DistanceFactor(distanceVector, k, units[u]->Theta[static_cast<size_t>(i)]);
            }
        }
    });
}

// Inverts by cofactors, without pivoting. Readings all at one angle make the sine and cosine
// columns multiples of the constant one, so the determinant vanishes and no sine can be told from
// the shift.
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
    // Checked before the angles are computed, so a set too small to fit costs nothing.
    if (measurements.Count() < 3) return MakeFailure("FitSineSOA", "Need at least three points.", FailureType::Warning);
    return Fit(measurements, ComputeUnitAngles(measurements), distanceVector, shift);
}

AOResult<MeasurementVector> FitSineSOACorrected(const UnitMeasurementsSoA& measurements,
                                                const std::optional<MeasurementVector>& distanceVector) {
    if (measurements.Count() < 3) return MakeFailure("FitSineSOA", "Need at least three points.", FailureType::Warning);
    return FitSineSOACorrected(measurements, ComputeUnitAngles(measurements), distanceVector);
}

// The correction needs a shift to scale about, and that shift is itself a result of the fit. The
// first fit therefore runs uncorrected, and its shift feeds the second.
AOResult<MeasurementVector> FitSineSOACorrected(const UnitMeasurementsSoA& measurements, const UnitAngles& angles,
                                                const std::optional<MeasurementVector>& distanceVector) {
    MeasurementVector r0, r1, r2;
    FailurePtr error;
    if (!Fit(measurements, angles, MeasurementVector(), 0).TryPick(r0, error)) return error;
    if (!distanceVector) return r0;
    if (!Fit(measurements, angles, *distanceVector, r0.Shift).TryPick(r1, error)) return error;
    // Shifts of 1.000 and then 1.004 stop here; 1.000 and then 1.030 lead to one more fit about
    // 1.030. There is no further repeat, even if the shift moves again.
    if (std::fabs(r0.Shift - r1.Shift) <= SECOND_REFIT_SHIFT_CHANGE) return r1;
    if (!Fit(measurements, angles, *distanceVector, r1.Shift).TryPick(r2, error)) return error;
    Libraries::Log::Info(LOG_CATEGORY, "Corrected shift 2: " + Libraries::StringUtils::FormatRoundTrip(r2.Shift));
    return r2;
}

AOResult<MeasurementVector> FitSineSOADistance(const UnitMeasurementsSoA& measurements) {
    return FitSineSOADistance(measurements, ComputeUnitAngles(measurements));
}

AOResult<MeasurementVector> FitSineSOADistance(const UnitMeasurementsSoA& measurements, const UnitAngles& angles) {
    NormalSums sums;
    // One checked read of the last slot covers the unchecked pointer reads in the loop.
    if (measurements.Count() > 0) (void)measurements.Distance[measurements.Count() - 1];
    const double* distances = measurements.Distance.Data();
    for (int32_t i = 0; i < measurements.Count(); ++i) {
        double distance = distances[i];
        // A zero distance is left out, as it would drag the sine towards 0. Angles are still taken
        // by sample index, so skipping keeps them matched.
        if (distance == 0) continue;
        sums.Add(angles.Sin[static_cast<size_t>(i)], angles.Cos[static_cast<size_t>(i)], distance);
    }
    // Tested after the loop because only nonzero distances count: 100 samples with two of them
    // nonzero fail.
    if (sums.n < 3) return MakeFailure("FitSineSOADistance", "Need at least three points.", FailureType::Warning);
    return SolveSine(sums);
}

AOResult<MeasurementVector> CalculateDistanceVector(const BothUnitsMeasurementsSoA& measurements,
                                                    const ArvixOpticDevice& aom, const ArvixOpticDevice& /*aos*/) {
    auto missing = [] {
        return MakeFailure("CalculateDistanceProjections",
                           "Distances where not measured and will not affect the result!", FailureType::Warning);
    };
    // Both units must have distances, although only the AOM unit's are fitted.
    if (measurements.DistanceM.Count() < 1 || measurements.DistanceS.Count() < 1) return missing();
    auto view = measurements.GetUnitMeasurementsRef(aom);
    if (!view) return missing();
    return FitSineSOADistance(*view);
}

// Same rule as above, but takes angles already computed for aomView and so avoids converting them
// again.
AOResult<MeasurementVector> CalculateDistanceVector(const BothUnitsMeasurementsSoA& measurements,
                                                    const UnitMeasurementsSoA& aomView, const UnitAngles& aomAngles) {
    if (measurements.DistanceM.Count() < 1 || measurements.DistanceS.Count() < 1) {
        return MakeFailure("CalculateDistanceProjections",
                           "Distances where not measured and will not affect the result!", FailureType::Warning);
    }
    return FitSineSOADistance(aomView, aomAngles);
}

}  // namespace ArvixOpticAlgorithms
