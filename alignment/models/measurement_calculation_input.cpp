/*
 * Gathers what a result calculation needs from the live settings and setup into one value, then
 * runs the calculation from that value alone. Only the gathering step reads the models.
 */
#include "alignment/models/measurement_calculation_input.h"

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"

namespace Models {

MeasurementCalculationInput MakeMeasurementCalculationInput(std::shared_ptr<const BothUnitsMeasurementsSoA> measurements,
                                                            const ArvixOpticDevice& aom, const ArvixOpticDevice& aos,
                                                            bool hasDistanceCheck) {
    MeasurementCalculationInput input;
    auto& p = input.Parameters;
    const auto* settings = Settings::Instance();
    p.units = settings ? settings->UnitType() : Settings::Units::Mm;
    if (settings) input.ValuesPrecision = static_cast<int>(settings->ValuesPrecision());
    // The units must be set by now, because the coupling divisor used when no diameter is given
    // depends on them. Without a setup the equipment keeps its defaults.
    if (auto* setup = MeasurementSetup::Instance()) p.equipment = setup->ToEquipmentParameters(p.units);
    p.measurements = std::move(measurements);
    p.aom = aom;
    p.aos = aos;
    p.HasDistanceCheck = hasDistanceCheck;
    return input;
}

Libraries::AOResult<ArvixOpticAlgorithms::MeasurementCalculation> CalculateMeasurementResult(
    const MeasurementCalculationInput& input) {
    return ArvixOpticAlgorithms::CalculateMeasurementResult(input.Parameters, input.ValuesPrecision);
}

}  // namespace Models
