#pragma once
// From a measurement's samples to the six alignment values: one fitted sine per unit, their values
// at the four clock positions, and the offsets and angularities of both planes.
#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "alignment/math/arvix_optic_algorithms.h"
#include "alignment/math/both_units_measurements_soa.h"
#include "alignment/math/equipment_parameters.h"
#include "alignment/math/measurement_result.h"
#include "alignment/math/measurement_vector.h"
#include "alignment/math/projection_of_measurement.h"
#include "core/ao_result.h"
#include "device/vocab/arvix_optic_device.h"

namespace ArvixOpticAlgorithms {

// Decimals of a result when the caller has no settings to hand.
inline constexpr int DEFAULT_VALUES_PRECISION = 2;

struct CalculateMeasurementResultParams {
    // Read by reference: nothing may write it until the calculation returns.
    std::shared_ptr<const BothUnitsMeasurementsSoA> measurements;
    EquipmentParameters equipment;
    ArvixOpticDevice aom;
    ArvixOpticDevice aos;
    Units units = Units::Mm;
    // The AOM unit has a distance meter.
    bool HasDistanceCheck = false;
};

using VectorPair = std::pair<MeasurementVector, MeasurementVector>;  // (AOM, AOS)
using Projections = std::array<ProjectionOfMeasurement, PROJECTIONS_COUNT>;
// The rounded result, the fitted sines, and the distance sine when one was computed.
using MeasurementCalculation = std::tuple<MeasurementResult, VectorPair, std::optional<MeasurementVector>>;

// The whole calculation, run to completion on the calling (worker) thread. Fit failures are
// returned; dimensions that would make a value infinite or not a number are returned as a
// failure instead of that value. Throws for an unsupported unit system or a Both descriptor.
Libraries::AOResult<MeasurementCalculation> CalculateMeasurementResult(
    const CalculateMeasurementResultParams& parameters, int valuesPrecision = DEFAULT_VALUES_PRECISION);

// A missing distance vector becomes the zero vector, which leaves the fits unchanged.
Libraries::AOResult<std::pair<Projections, VectorPair>> PrepareMeasurements(
    const BothUnitsMeasurementsSoA& measurements, const ArvixOpticDevice& aom, const ArvixOpticDevice& aos,
    const std::optional<MeasurementVector>& distanceVector);

Libraries::AOResult<std::pair<Projections, VectorPair>> PrepareMeasurementsMulti(
    const BothUnitsMeasurementsSoA& measurements, const ArvixOpticDevice& aom, const ArvixOpticDevice& aos,
    const std::optional<MeasurementVector>& distanceVector);

// Projections at Twelve, Three, Six, Nine, in that order.
Projections ConvertVectorsToProjections(const MeasurementVector& aom, const MeasurementVector& aos);

// The six values from the projections, compensated for thermal growth, not rounded. Dimensions are
// taken as they are (a zero divisor gives infinities). Throws std::out_of_range for an unsupported
// unit system and std::invalid_argument when the base dimensions lack an entry it reads.
MeasurementResult CalculateMeasurementProjections(const Projections& measurements, const EquipmentParameters& setup,
                                                  Units units);

}  // namespace ArvixOpticAlgorithms
