#pragma once
// The rotation of each machine for the 3D machine view, normalised to the tolerance so that the
// view can exaggerate a small misalignment up to its full tilt at the acceptable limit.
#include <utility>

#include "alignment/math/equipment_parameters.h"
#include "alignment/math/foot_corrections.h"
#include "alignment/math/measurement_result.h"
#include "core/ao_result.h"

namespace ArvixOpticAlgorithms {

inline constexpr const char* MACHINE_VIEW_FAILURE_NAME = "MachineView";

// The acceptable limits of the tolerance in force; the angularity already scaled to the coupling.
struct AcceptableLimits {
    double AcceptableOffset = 0.0;
    double AcceptableFissure = 0.0;
};

// Rotation in radians of a machine whose two end feet need the moves p and q over length L.
// Moves of 0 and 0 give 0 whatever L (so a machine without dimensions stands still); otherwise
// a zero L or moves wider than L give a value that is not a number.
double CalculateMachineRotation(double p, double q, double length);

// (horizontal, vertical) rotation from the corrections of a machine's first and last foot.
std::pair<double, double> CalculateMachineRotation2(const FootCorrections& first, const FootCorrections& second,
                                                    double length);

// Every value divided by its acceptable limit and clamped to [-1, 1]; the angularities with the
// spacer-shaft angularity of their axis added. A zero limit with a zero value gives not-a-number.
MeasurementResult NormalizeBasedTolerance(const MeasurementResult& result, const AcceptableLimits& tolerance);

// (M result, S result): the M result is the normalised result with its angularities replaced by
// the movable machine's normalised rotations, the S result holds only the stationary machine's
// normalised rotations. Fails (Warning) when the feet corrections fail (no two locked feet, for
// one) or when a value of the view is not finite.
Libraries::AOResult<std::pair<MeasurementResult, MeasurementResult>> CalculateMachineViewResult(
    const MeasurementResult& result, const EquipmentParameters& setup, const AcceptableLimits& tolerance);

}  // namespace ArvixOpticAlgorithms
