#pragma once
// Least-squares fits of a sine to one unit's samples over its rotation angle, and the correction
// of the laser values by the variation of the distance between the units.
#include <array>
#include <optional>
#include <vector>

#include "alignment/math/both_units_measurements_soa.h"
#include "alignment/math/measurement_vector.h"
#include "alignment/math/unit_measurements_soa.h"
#include "core/ao_result.h"

namespace ArvixOpticAlgorithms {

using Matrix3x3 = std::array<std::array<double, 3>, 3>;
using Vector3 = std::array<double, 3>;

// The rotation angle of each sample of one unit, with its sine and cosine: worked out once and
// shared by every fit of a calculation (they are the costly part of a fit). Large stores are
// worked out on several threads; each value is the same as one worked out alone.
struct UnitAngles {
    std::vector<double> Theta, Sin, Cos;
    // The distance correction's factor of each sample, 1 - sin(e) k, for DistanceVector; empty
    // until ComputeDistanceFactors has run (the fits then work it out themselves).
    std::vector<double> DistanceFactor;
    MeasurementVector DistanceVector;
};
UnitAngles ComputeUnitAngles(const UnitMeasurementsSoA& measurements);
// Both units' angles at once, on the threads of one batch.
std::pair<UnitAngles, UnitAngles> ComputeUnitAngles(const UnitMeasurementsSoA& first, const UnitMeasurementsSoA& second);
// The same into buffers the caller keeps (their capacity is reused).
void ComputeUnitAngles(const UnitMeasurementsSoA& first, const UnitMeasurementsSoA& second,
                       std::pair<UnitAngles, UnitAngles>& angles);
// Both units' distance factors for a distance vector, on the threads of one batch; nothing when the
// vector gives no correction (its factor is exactly 1).
void ComputeDistanceFactors(std::pair<UnitAngles, UnitAngles>& angles, const MeasurementVector& distanceVector);

// Fits laser(theta) = p sin theta + q cos theta + z. With a distance vector whose shift is not 0,
// each laser value is first scaled about `shift` by the relative distance change at its angle.
Libraries::AOResult<MeasurementVector> FitSineSOA(const UnitMeasurementsSoA& measurements,
                                                  const MeasurementVector& distanceVector, double shift);

// The plain fit, then (with a distance vector) one corrected refit about the plain shift, and a
// second one when the first moved the shift by more than 0.01.
Libraries::AOResult<MeasurementVector> FitSineSOACorrected(const UnitMeasurementsSoA& measurements,
                                                           const std::optional<MeasurementVector>& distanceVector);
Libraries::AOResult<MeasurementVector> FitSineSOACorrected(const UnitMeasurementsSoA& measurements,
                                                           const UnitAngles& angles,
                                                           const std::optional<MeasurementVector>& distanceVector);

// The same fit of the distance readings, over the samples that carry one (non-zero).
Libraries::AOResult<MeasurementVector> FitSineSOADistance(const UnitMeasurementsSoA& measurements);
Libraries::AOResult<MeasurementVector> FitSineSOADistance(const UnitMeasurementsSoA& measurements,
                                                          const UnitAngles& angles);

// The distance sine of the AOM unit, when both units' distance arrays hold a value.
Libraries::AOResult<MeasurementVector> CalculateDistanceVector(const BothUnitsMeasurementsSoA& measurements,
                                                               const ArvixOpticDevice& aom,
                                                               const ArvixOpticDevice& aos);
// The same from the AOM unit's angles at hand.
Libraries::AOResult<MeasurementVector> CalculateDistanceVector(const BothUnitsMeasurementsSoA& measurements,
                                                               const UnitMeasurementsSoA& aomView,
                                                               const UnitAngles& aomAngles);

// Cramer's rule; |det| < 1e-12 is a singular matrix.
Libraries::AOResult<Vector3> Solve3x3(const Matrix3x3& a, const Vector3& b);

}  // namespace ArvixOpticAlgorithms
