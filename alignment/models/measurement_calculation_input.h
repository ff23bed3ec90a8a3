#pragma once
// The job models' share of a measurement's result calculation: the machine geometry, the unit
// system and the result precision, read on the main loop so that the worker thread running the
// calculation reads no model.
#include <memory>

#include "alignment/math/both_units_measurements_soa.h"
#include "alignment/math/measurement_result_calculation.h"
#include "core/ao_result.h"

namespace Models {

struct MeasurementCalculationInput {
    ArvixOpticAlgorithms::CalculateMeasurementResultParams Parameters;
    // Decimals of the result (Models::Settings::ValuesPrecision).
    int ValuesPrecision = ArvixOpticAlgorithms::DEFAULT_VALUES_PRECISION;
};

// The geometry from the live machine setup (ToEquipmentParameters in the settings' unit system)
// and the precision of the live settings; their defaults when a model is missing.
MeasurementCalculationInput MakeMeasurementCalculationInput(std::shared_ptr<const BothUnitsMeasurementsSoA> measurements,
                                                            const ArvixOpticDevice& aom, const ArvixOpticDevice& aos,
                                                            bool hasDistanceCheck);

// Safe on a worker thread: reads only the input.
Libraries::AOResult<ArvixOpticAlgorithms::MeasurementCalculation> CalculateMeasurementResult(
    const MeasurementCalculationInput& input);

}  // namespace Models
