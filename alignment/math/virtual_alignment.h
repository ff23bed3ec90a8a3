#pragma once
// Virtual alignment: from the moves the user applies in imagination at the feet back to the
// alignment result that would remain.
#include <vector>

#include "alignment/math/equipment_parameters.h"
#include "alignment/math/foot_corrections.h"
#include "alignment/math/measurement_result.h"
#include "core/ao_result.h"

namespace ArvixOpticAlgorithms {

inline constexpr const char* VIRTUAL_ALIGNMENT_FAILURE_NAME = "VirtualAlignment";

// baseCorrectionRef: the corrections of the measured result in feet order; virtualCorrection: the
// moves applied. Works on a train of two stationary and two movable feet, or of two movable feet
// alone (then the stationary shaft is the reference and stays put). Moves equal to the base
// corrections leave the zero result. Fails (Warning) for any other shape of train or arrays, and
// when a value is not finite (a zero coupling, foot distance or spacer-shaft length).
Libraries::AOResult<MeasurementResult> InvertMeasurementResultFromFeetCorrectionsOriginal(
    const std::vector<FootCorrections>& baseCorrectionRef, const std::vector<FootCorrections>& virtualCorrection,
    const EquipmentParameters& equipment);

}  // namespace ArvixOpticAlgorithms
