#pragma once
// Turns the stream of one unit's laser readings, taken while a foot bolt is loosened and
// tightened, into that foot's soft-foot value: the spread of the readings scaled to where the
// foot stands.
#include <limits>

#include "alignment/math/equipment_parameters.h"
#include "core/ao_result.h"

namespace ArvixOpticAlgorithms {

class SoftFootAlgorithm {
public:
    static constexpr const char* FAILURE_NAME = "SoftFootAlgorithm";

    // Throws std::invalid_argument when the movable machine has no foot distance or the base
    // lacks the coupling-to-unit distance.
    explicit SoftFootAlgorithm(const EquipmentParameters& parameters);

    // The spread so far times the coefficient, in the unit of the readings. A value that is not a
    // finite number (dimensions that put the foot under the unit) is a warning, never a value.
    Libraries::AOResult<double> AddLaserValueAndRecalculate(double laserValue);

    double Coefficient() const { return _softFootCoefficient; }

private:
    double _minValue = std::numeric_limits<double>::max();
    double _maxValue = -std::numeric_limits<double>::max();
    double _softFootCoefficient = 0.0;
};

}  // namespace ArvixOpticAlgorithms
