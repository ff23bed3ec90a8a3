#pragma once
// Moves at the machine feet that bring the movable shaft onto the stationary one (or both machines
// onto the line through the two locked feet).
//
// Feet order of a train: the stationary machine's feet from the one farthest from the coupling to
// the nearest, then the movable machine's feet from the nearest outwards. With s stationary and m
// movable feet, index 0 is the far S foot, s - 1 the near S foot, s the near M foot and s + m - 1
// the far M foot; the locked-feet indices of EquipmentParameters refer to this order.
#include <vector>

#include "alignment/math/equipment_parameters.h"
#include "alignment/math/measurement_result.h"
#include "core/ao_result.h"

// The move of one foot, in the length unit of the result.
struct FootCorrections {
    double Vertical = 0.0;
    double Horizontal = 0.0;

    bool operator==(const FootCorrections&) const = default;
};

// The moves of the movable machine's foot nearest the coupling (Left) and of its last foot (Right).
struct FeetCorrections {
    double VerticalLeft = 0.0;
    double VerticalRight = 0.0;
    double HorizontalLeft = 0.0;
    double HorizontalRight = 0.0;

    bool operator==(const FeetCorrections&) const = default;
};

namespace ArvixOpticAlgorithms {

inline constexpr const char* FEET_CORRECTIONS_FAILURE_NAME = "FeetCorrections";

// The two movable feet relative to the stationary shaft. Fails (Warning) when the movable machine
// has no foot dimension or when a value is not finite (a zero coupling, for one).
Libraries::AOResult<FeetCorrections> CalculateFeetCorrections(const MeasurementResult& result,
                                                              const EquipmentParameters& equipment);

// Every foot of both machines relative to the line through the two locked feet, in feet order.
// Fails (Warning) when a locked foot is not set or names no foot of the train, when the two locked
// feet stand at one position, or when a value is not finite. Each call returns its own array.
Libraries::AOResult<std::vector<FootCorrections>> CalculateAllFeetCorrections(const MeasurementResult& result,
                                                                             const EquipmentParameters& equipment);

// The position of every foot along the train, foot 0 at 0.
std::vector<double> FeetPositions(const EquipmentParameters& equipment);
// Where the movable shaft line lies at every foot (0 for the stationary feet, the reference).
std::vector<FootCorrections> FeetDisplacements(const MeasurementResult& result, const EquipmentParameters& equipment);

}  // namespace ArvixOpticAlgorithms
