/*
 * Turns a measured misalignment into moves for the machine feet. The offset, together with the
 * fissure divided by the coupling dimension, describes the movable shaft as a straight line, and a
 * foot's move is the height of a reference line minus the height of that shaft line where the foot
 * stands. The reference is either the stationary shaft, at zero, or the line through the two
 * locked feet. Positions and displacements share one feet order and are combined index by index,
 * so the two must keep the same length and order. Nothing is kept between calls.
 */
#include "alignment/math/foot_corrections.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace ArvixOpticAlgorithms {

using Libraries::FailureType;
using Libraries::MakeFailure;

namespace {

const std::vector<double>& BaseOf(const EquipmentParameters& e) { return std::get<0>(e.Dimensions); }
const std::vector<double>& MOf(const EquipmentParameters& e) { return std::get<1>(e.Dimensions); }
const std::vector<double>& SOf(const EquipmentParameters& e) { return std::get<2>(e.Dimensions); }

// The third base dimension is optional; without it the two feet nearest the coupling stand s[0] +
// m[0] apart.
double Spacer(const EquipmentParameters& e) {
    const auto& base = BaseOf(e);
    return base.size() > 2 ? base[2] : 0.0;
}

bool IsFinite(const FootCorrections& c) { return std::isfinite(c.Vertical) && std::isfinite(c.Horizontal); }

Libraries::FailurePtr Warning(const std::string& message) {
    return MakeFailure(FEET_CORRECTIONS_FAILURE_NAME, message, FailureType::Warning);
}

Libraries::FailurePtr NotFinite() {
    return Warning("The feet corrections are not finite numbers; check the machine dimensions and the coupling.");
}

// The line through the locked feet at every foot, or a failure.
Libraries::AOResult<std::vector<FootCorrections>> CalcualteRedLine(const MeasurementResult& result,
                                                                  const EquipmentParameters& equipment) {
    const auto& [first, second] = equipment.Locked;
    if (!first || !second) return Warning("Two locked feet are needed for the feet corrections.");
    const auto& s = SOf(equipment);
    const size_t count = s.size() + MOf(equipment).size();
    const int32_t f = *first;
    const int32_t g = *second;
    // Past this check both indices fit p and d, which hold count entries in the same order,
    // stationary feet first.
    if (f < 0 || g < 0 || static_cast<size_t>(f) >= count || static_cast<size_t>(g) >= count) {
        return Warning("A locked foot is not a foot of the machine train.");
    }
    // Without the stationary machine's dimensions its shaft is the reference line itself.
    if (s.empty() || s[0] == 0.0) return std::vector<FootCorrections>(count);

    const std::vector<double> p = FeetPositions(equipment);
    const std::vector<FootCorrections> d = FeetDisplacements(result, equipment);
    // Negative when the second locked foot comes earlier in the train; the displacement difference
    // changes sign with it, so the slope stays the same.
    const double run = p[static_cast<size_t>(g)] - p[static_cast<size_t>(f)];
    if (run == 0.0) return Warning("The two locked feet stand at one position; no reference line passes through them.");
    const FootCorrections& df = d[static_cast<size_t>(f)];
    const FootCorrections& dg = d[static_cast<size_t>(g)];
    const double slopeV = (dg.Vertical - df.Vertical) / run;
    const double slopeH = (dg.Horizontal - df.Horizontal) / run;
    std::vector<FootCorrections> line(count);
    for (size_t i = 0; i < count; ++i) {
        // Measured from the first locked foot, so the line equals df there. With locked feet at 0
        // and 500 displaced by 0 and 0.10, the slope is 0.0002 and a foot at 800 gets 0.16.
        const double along = p[i] - p[static_cast<size_t>(f)];
        line[i] = {df.Vertical + slopeV * along, df.Horizontal + slopeH * along};
    }
    return line;
}

}  // namespace

Libraries::AOResult<FeetCorrections> CalculateFeetCorrections(const MeasurementResult& result,
                                                              const EquipmentParameters& equipment) {
    const auto& m = MOf(equipment);
    if (m.empty()) return Warning("The movable machine has no foot dimensions.");
    const double c = equipment.Coupling;
    const double f = result.VerticalFissure + result.VerticalFissureSpacerShaft;
    const double g = result.HorizontalFissure + result.HorizontalFissureSpacerShaft;
    FeetCorrections out;
    // With offset 0.10, f 0.05, m[0] 200 and coupling 100, the shaft lies at 0.10 + 0.05 * 200 /
    // 100 = 0.20 over the near foot, so the move is -0.20.
    out.VerticalLeft = -(result.VerticalOffset + f * m[0] / c);
    out.VerticalRight = -(result.VerticalOffset + f * (m[0] + m.back()) / c);
    out.HorizontalLeft = -(result.HorizontalOffset + m[0] * g / c);
    out.HorizontalRight = -(result.HorizontalOffset + (m[0] + m.back()) * g / c);
    // The coupling is not tested before the divisions: a zero there gives an infinity or a NaN,
    // which is caught here.
    if (!std::isfinite(out.VerticalLeft) || !std::isfinite(out.VerticalRight) || !std::isfinite(out.HorizontalLeft) ||
        !std::isfinite(out.HorizontalRight)) {
        return NotFinite();
    }
    return out;
}

// Walks s backwards, because s[0] is the distance from the near foot to the coupling and later
// entries lead outwards. With s = {100, 200, 300}, m = {150, 400} and no spacer, the feet stand at
// 0, 300, 500, 750 and 1150.
std::vector<double> FeetPositions(const EquipmentParameters& equipment) {
    const auto& s = SOf(equipment);
    const auto& m = MOf(equipment);
    std::vector<double> p;
    p.reserve(s.size() + m.size());
    double at = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i > 0) at += s[s.size() - i];
        p.push_back(at);
    }
    for (size_t k = 0; k < m.size(); ++k) {
        if (k == 0) {
            // Without stationary feet the near movable foot is foot 0 itself, so m[0] is not
            // added.
            if (!s.empty()) at += s[0] + Spacer(equipment) + m[0];
        } else {
            at += m[k];
        }
        p.push_back(at);
    }
    return p;
}

std::vector<FootCorrections> FeetDisplacements(const MeasurementResult& result, const EquipmentParameters& equipment) {
    const auto& m = MOf(equipment);
    std::vector<FootCorrections> d(SOf(equipment).size());
    const double c = equipment.Coupling;
    const double f = result.VerticalFissure + result.VerticalFissureSpacerShaft;
    const double g = result.HorizontalFissure + result.HorizontalFissureSpacerShaft;
    double x = 0.0;
    for (double step : m) {
        // x is the distance from the coupling, not from foot 0: m = {150, 400} gives 150 and 550.
        x += step;
        d.push_back({result.VerticalOffset + x * f / c, result.HorizontalOffset + x * g / c});
    }
    return d;
}

Libraries::AOResult<std::vector<FootCorrections>> CalculateAllFeetCorrections(const MeasurementResult& result,
                                                                             const EquipmentParameters& equipment) {
    auto lineResult = CalcualteRedLine(result, equipment);
    std::vector<FootCorrections> line;
    Libraries::FailurePtr error;
    if (!lineResult.TryPick(line, error)) return error;
    const std::vector<FootCorrections> d = FeetDisplacements(result, equipment);
    std::vector<FootCorrections> out(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        // At a locked foot the line passes through the foot's own displacement, so its move is
        // zero up to rounding. Where the line is zero throughout, the move is simply minus the
        // displacement, the same sign as in CalculateFeetCorrections.
        out[i] = {line[i].Vertical - d[i].Vertical, line[i].Horizontal - d[i].Horizontal};
        // Also stops a NaN distance between the locked feet, which passes the comparison with zero
        // in CalcualteRedLine.
        if (!IsFinite(out[i])) return NotFinite();
    }
    return out;
}

}  // namespace ArvixOpticAlgorithms
