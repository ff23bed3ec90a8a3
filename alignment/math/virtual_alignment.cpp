/*
 * Works out the alignment that remains after imagined foot moves. The base corrections are
 * subtracted from the moves, foot by foot, and InvertPlane then lays a line through each machine's
 * two feet and compares the lines at the coupling. The vertical and horizontal planes go through
 * the same arithmetic independently. Zero divisors are mostly left to run through as infinities or
 * NaN, which the finite check at the end turns into a failure.
 */
#include "alignment/math/virtual_alignment.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace ArvixOpticAlgorithms {

using Libraries::FailureType;
using Libraries::MakeFailure;

namespace {

struct Plane {
    double Offset = 0.0;
    double Fissure = 0.0;
    double FissureSpacerShaft = 0.0;
};

// p: the remaining moves of the far and near S foot and the near and far M foot.
Plane InvertPlane(const std::array<double, 4>& p, double s0, double s1, double m0, double m1, double c, double spacer,
                  bool hasSpacer) {
    // The slope of the stationary line, scaled to the coupling size c. Without stationary feet
    // both moves and s1 are 0, and the test keeps 0 / 0 from turning the result into NaN.
    const double a = s1 == 0.0 ? 0.0 : c * ((p[0] - p[1]) / s1);
    const double k = c * ((p[2] - p[3]) / m1);
    Plane plane;
    // Both lines are taken at the movable machine's coupling end, where the offset is measured:
    // with a spacer shaft that lies its length beyond the stationary machine's coupling end.
    const double toMovableEnd = s1 + s0 + (hasSpacer ? spacer : 0.0);
    // Each line starts at its far foot and runs to the coupling end; dividing by c turns the
    // scaled slope back into one per unit of length. With p = {0, 0, 0.2, 0.4}, m0 = 100, m1 = 200
    // and c = 100, k is -0.1 and the offset is 0.4 - 0.1 * 300 / 100 = 0.1.
    plane.Offset = (p[3] + k * (m1 + m0) / c) - (p[0] - a * toMovableEnd / c);
    plane.Fissure = a - k;
    if (hasSpacer) {
        // Needs the offset from above. The total a - k is split in two: an offset of 0.1 over a
        // spacer of 500 with c = 100 gives 0.02 here, and a total of 0.1 leaves 0.08 in Fissure.
        plane.FissureSpacerShaft = c * (plane.Offset / spacer);
        plane.Fissure -= plane.FissureSpacerShaft;
    }
    return plane;
}

}  // namespace

Libraries::AOResult<MeasurementResult> InvertMeasurementResultFromFeetCorrectionsOriginal(
    const std::vector<FootCorrections>& baseCorrectionRef, const std::vector<FootCorrections>& virtualCorrection,
    const EquipmentParameters& equipment) {
    const auto& base = std::get<0>(equipment.Dimensions);
    const auto& m = std::get<1>(equipment.Dimensions);
    const auto& s = std::get<2>(equipment.Dimensions);
    const bool withS = s.size() == 2;
    const size_t feet = withS ? 4 : 2;
    if ((!withS && !s.empty()) || m.size() != 2 || baseCorrectionRef.size() != feet ||
        virtualCorrection.size() != feet) {
        return MakeFailure(VIRTUAL_ALIGNMENT_FAILURE_NAME,
                           "Virtual alignment needs two movable feet, and two stationary feet or none, with one "
                           "correction per foot.",
                           FailureType::Warning);
    }
    const double s0 = withS ? s[0] : 0.0;
    const double s1 = withS ? s[1] : 0.0;
    const double spacer = base.size() > 2 ? base[2] : 0.0;
    const bool hasSpacer = equipment.CouplingType == Models::CouplingType::SpacerShaft;

    std::array<double, 4> vertical{};
    std::array<double, 4> horizontal{};
    // Without stationary feet in the arrays the stationary shaft does not move.
    const size_t first = withS ? 0 : 2;
    // With two feet the corrections land in places 2 and 3, where InvertPlane expects the movable
    // machine, and places 0 and 1 keep their zeros.
    for (size_t i = 0; i < feet; ++i) {
        vertical[first + i] = virtualCorrection[i].Vertical - baseCorrectionRef[i].Vertical;
        horizontal[first + i] = virtualCorrection[i].Horizontal - baseCorrectionRef[i].Horizontal;
    }
    const Plane v = InvertPlane(vertical, s0, s1, m[0], m[1], equipment.Coupling, spacer, hasSpacer);
    const Plane h = InvertPlane(horizontal, s0, s1, m[0], m[1], equipment.Coupling, spacer, hasSpacer);

    MeasurementResult r;
    r.VerticalOffset = v.Offset;
    r.VerticalFissure = v.Fissure;
    r.VerticalFissureSpacerShaft = v.FissureSpacerShaft;
    r.HorizontalOffset = h.Offset;
    r.HorizontalFissure = h.Fissure;
    r.HorizontalFissureSpacerShaft = h.FissureSpacerShaft;
    if (!std::isfinite(r.VerticalOffset) || !std::isfinite(r.VerticalFissure) ||
        !std::isfinite(r.VerticalFissureSpacerShaft) || !std::isfinite(r.HorizontalOffset) ||
        !std::isfinite(r.HorizontalFissure) || !std::isfinite(r.HorizontalFissureSpacerShaft)) {
        return MakeFailure(VIRTUAL_ALIGNMENT_FAILURE_NAME,
                           "The virtual result is not a finite number; check the coupling, the foot distances and "
                           "the spacer-shaft length.",
                           FailureType::Warning);
    }
    return r;
}

}  // namespace ArvixOpticAlgorithms
