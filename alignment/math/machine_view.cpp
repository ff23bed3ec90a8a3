/*
 * Turns the corrections of all feet into one tilt per machine and plane, scaled against the angle
 * that the tolerance allows. CalculateMachineViewResult drives it: it picks the first and last
 * foot of each machine from one shared list, CalculateMachineRotation2 turns their moves into two
 * angles over the length between them, and Clamped scales these to the limit. Lengths and moves
 * are not checked beforehand; IsFinite tests the finished view instead.
 */
#include "alignment/math/machine_view.h"

#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

#include "core/utils/math_utils.h"

namespace ArvixOpticAlgorithms {

using Libraries::MathUtils;

namespace {

constexpr double HALF_PI = 1.5707963267948966;

double Clamped(double value, double limit) { return MathUtils::NormalizeToRange(value, limit, true); }

bool IsFinite(const MeasurementResult& r) {
    return std::isfinite(r.VerticalFissure) && std::isfinite(r.VerticalFissureSpacerShaft) &&
           std::isfinite(r.VerticalOffset) && std::isfinite(r.HorizontalFissure) &&
           std::isfinite(r.HorizontalFissureSpacerShaft) && std::isfinite(r.HorizontalOffset);
}

// Length between a machine's first and last foot: all its foot distances but the coupling one.
double MachineLength(const std::vector<double>& distances) {
    if (distances.empty()) return 0.0;
    // The first entry is the coupling distance, so {100, 300, 200} gives 500. A single foot gives
    // 0; it is then both first and last foot, and its equal moves end in a rotation of 0 before
    // the length is used.
    return std::accumulate(distances.begin(), distances.end(), 0.0) - distances[0];
}

}  // namespace

double CalculateMachineRotation(double p, double q, double length) {
    double delta = 0.0;
    double sign = 1.0;
    // Both branches yield the size and the sign of q - p: p = -1 and q = 2 give 3 with sign 1, p =
    // 5 and q = 2 give 3 with sign -1.
    if ((p < 0 && q > 0) || (p > 0 && q < 0)) {
        delta = std::abs(p) + std::abs(q);
        sign = q < 0 ? -1.0 : 1.0;
    } else {
        delta = std::abs(q - p);
        sign = p <= q ? 1.0 : -1.0;
    }
    if (delta == 0.0) return 0.0;
    // HALF_PI - acos(x) is asin(x), so a difference of 3 over a length of 100 gives about 0.03
    // rad.
    return sign * (HALF_PI - std::acos(delta / length));
}

std::pair<double, double> CalculateMachineRotation2(const FootCorrections& first, const FootCorrections& second,
                                                    double length) {
    // The moves are negated, so the rotation is positive when the first foot needs the larger
    // move.
    return {CalculateMachineRotation(-first.Horizontal, -second.Horizontal, length),
            CalculateMachineRotation(-first.Vertical, -second.Vertical, length)};
}

MeasurementResult NormalizeBasedTolerance(const MeasurementResult& result, const AcceptableLimits& tolerance) {
    const double ao = tolerance.AcceptableOffset;
    const double af = tolerance.AcceptableFissure;
    MeasurementResult n;
    n.VerticalOffset = Clamped(result.VerticalOffset, ao);
    n.HorizontalOffset = Clamped(result.HorizontalOffset, ao);
    // CalculateMeasurementProjections takes the spacer-shaft share off the angularity; adding it
    // back compares the whole angle with the limit.
    n.VerticalFissure = Clamped(result.VerticalFissure + result.VerticalFissureSpacerShaft, af);
    n.HorizontalFissure = Clamped(result.HorizontalFissure + result.HorizontalFissureSpacerShaft, af);
    n.VerticalFissureSpacerShaft = Clamped(result.VerticalFissureSpacerShaft, af);
    n.HorizontalFissureSpacerShaft = Clamped(result.HorizontalFissureSpacerShaft, af);
    return n;
}

Libraries::AOResult<std::pair<MeasurementResult, MeasurementResult>> CalculateMachineViewResult(
    const MeasurementResult& result, const EquipmentParameters& setup, const AcceptableLimits& tolerance) {
    auto all = CalculateAllFeetCorrections(result, setup);
    std::vector<FootCorrections> c;
    Libraries::FailurePtr error;
    if (!all.TryPick(c, error)) return error;

    const auto& m = std::get<1>(setup.Dimensions);
    const auto& s = std::get<2>(setup.Dimensions);
    const size_t sCount = s.size();
    const size_t mCount = m.size();
    // A machine without feet in the train has nothing to tilt.
    std::pair<double, double> sRotation{0.0, 0.0};
    std::pair<double, double> mRotation{0.0, 0.0};
    // The corrections list holds the stationary feet first and the movable ones after them, so the
    // movable machine starts at index sCount.
    if (sCount > 0) sRotation = CalculateMachineRotation2(c[0], c[sCount - 1], MachineLength(s));
    if (mCount > 0) mRotation = CalculateMachineRotation2(c[sCount], c[sCount + mCount - 1], MachineLength(m));

    // The acceptable gap over the coupling diameter as an angle, to match the rotations: 0.05 over
    // 100 gives 0.0005 rad.
    const double limit = std::atan2(tolerance.AcceptableFissure, setup.Coupling);
    MeasurementResult mView = NormalizeBasedTolerance(result, tolerance);
    mView.VerticalFissure = Clamped(mRotation.second, limit);
    mView.HorizontalFissure = Clamped(mRotation.first, limit);
    MeasurementResult sView;
    sView.VerticalFissure = Clamped(sRotation.second, limit);
    sView.HorizontalFissure = Clamped(sRotation.first, limit);
    if (!IsFinite(mView) || !IsFinite(sView)) {
        return Libraries::MakeFailure(MACHINE_VIEW_FAILURE_NAME,
                                      "The machine view is not a finite number; check the machine dimensions and the "
                                      "tolerance.",
                                      Libraries::FailureType::Warning);
    }
    return std::pair{mView, sView};
}

}  // namespace ArvixOpticAlgorithms
