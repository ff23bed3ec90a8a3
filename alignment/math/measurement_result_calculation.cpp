/*
 * Computes offsets and angularities from the samples of two units. CalculateMeasurementResult
 * works out the angles of both units once, tries to fit a distance sine, fits one laser sine per
 * unit and reads both at four clock positions; CalculateMeasurementProjections then turns these
 * readings into lengths at the coupling. PrepareMeasurements and PrepareMeasurementsMulti run just
 * the fits and projections, for a distance vector given by the caller. The angle buffers are
 * shared by successive calculations on a thread, so their old distance factors are dropped before
 * use.
 */
#include "alignment/math/measurement_result_calculation.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "alignment/math/sine_fitting.h"

namespace ArvixOpticAlgorithms {
namespace {

using Libraries::AOResult;
using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;

const char* const RESULT_FAILURE_NAME = "CalculateMeasurementResult";

// The constant is in millimetres and is converted for inches, because it is subtracted from
// dimensions given in the chosen unit. A value outside the enum matches no case and reaches the
// throw.
double SensorPositionCorrection(Units units) {
    switch (units) {
        case Units::Mm: return SENSOR_POSITION_CORRECTION;
        case Units::Inch: return SENSOR_POSITION_CORRECTION / MM_TO_INCH_COEFFICIENT;
    }
    throw std::out_of_range("units: No case for " + std::to_string(static_cast<int32_t>(units)) + " value");
}

AOResult<MeasurementVector> FitUnit(const BothUnitsMeasurementsSoA& measurements, const ArvixOpticDevice& device,
                                    const std::optional<MeasurementVector>& distanceVector) {
    auto view = measurements.GetUnitMeasurementsRef(device);
    // A store that was never allocated holds no samples.
    if (!view) return MakeFailure("FitSineSOA", "Need at least three points.", FailureType::Warning);
    return FitSineSOACorrected(*view, distanceVector);
}

// The dimensions that the projection formulas divide by, checked before they make a value
// infinite or not a number.
FailurePtr CheckDimensions(const EquipmentParameters& equipment, Units units) {
    const auto& base = std::get<0>(equipment.Dimensions);
    const bool spacer = equipment.CouplingType == Models::CouplingType::SpacerShaft;
    // The spacer-shaft length is the third base entry and is read for that coupling type alone, so
    // other couplings need just two.
    if (base.size() < (spacer ? 3u : 2u)) {
        return MakeFailure(RESULT_FAILURE_NAME, "The base dimensions of the machine are missing.",
                           FailureType::Warning);
    }
    double a = SensorPositionCorrection(units);
    // The same divisor as d in CalculateMeasurementProjections. The comparison is exact: a tiny
    // difference passes and gives large values.
    if (base[0] - (a + a) == 0) {
        return MakeFailure(RESULT_FAILURE_NAME,
                           "The distance between the units equals twice the sensor offset; no result can be computed.",
                           FailureType::Warning);
    }
    if (spacer && base[2] == 0) {
        return MakeFailure(RESULT_FAILURE_NAME,
                           "The spacer shaft length is 0; no spacer-shaft angularity can be computed.",
                           FailureType::Warning);
    }
    return nullptr;
}

bool IsFinite(const MeasurementResult& r) {
    return std::isfinite(r.VerticalFissure) && std::isfinite(r.VerticalFissureSpacerShaft) &&
           std::isfinite(r.VerticalOffset) && std::isfinite(r.HorizontalFissure) &&
           std::isfinite(r.HorizontalFissureSpacerShaft) && std::isfinite(r.HorizontalOffset);
}

}  // namespace

AOResult<MeasurementCalculation> CalculateMeasurementResult(const CalculateMeasurementResultParams& parameters,
                                                            int valuesPrecision) {
    // A missing store is a caller's error and is thrown, unlike bad samples or dimensions, which
    // come back as a failure.
    if (!parameters.measurements) throw std::invalid_argument("CalculateMeasurementResult: no sample store");
    const BothUnitsMeasurementsSoA& measurements = *parameters.measurements;

    // Every fit of a unit runs over the same angles: they are worked out once, both units together.
    auto aomView = measurements.GetUnitMeasurementsRef(parameters.aom);
    auto aosView = measurements.GetUnitMeasurementsRef(parameters.aos);
    // Kept per thread between calculations: fresh buffers of this size cost page faults each time.
    thread_local std::pair<UnitAngles, UnitAngles> angles;
    // Emptying keeps the allocated memory but drops the factors of the previous calculation. Fit
    // accepts stored factors when their distance vector equals the current one, so old factors
    // could otherwise be applied to new samples.
    angles.first.DistanceFactor.clear();
    angles.second.DistanceFactor.clear();
    if (aomView && aosView) ComputeUnitAngles(*aomView, *aosView, angles);

    std::optional<MeasurementVector> distanceVector;
    if (parameters.HasDistanceCheck && aomView) {
        // Without a usable distance vector the calculation goes on uncorrected, silently.
        CalculateDistanceVector(measurements, *aomView, angles.first)
            .Switch([&](const MeasurementVector& v) { distanceVector = v; }, [](const FailurePtr&) {});
    }

    // A missing distance vector becomes the zero vector, which leaves the fits unchanged.
    const std::optional<MeasurementVector> correction = distanceVector.value_or(MeasurementVector());
    // Needs the angles from ComputeUnitAngles and must run before the fits, which then read the
    // factors instead of computing a sine per sample in each refit.
    if (aomView && aosView) ComputeDistanceFactors(angles, *correction);
    MeasurementVector aomVector, aosVector;
    FailurePtr error;
    // The AOM unit is handled first, so its failure is the one reported when both units fail.
    if (!aomView) return MakeFailure("FitSineSOA", "Need at least three points.", FailureType::Warning);
    if (!FitSineSOACorrected(*aomView, angles.first, correction).TryPick(aomVector, error)) return error;
    if (!aosView) return MakeFailure("FitSineSOA", "Need at least three points.", FailureType::Warning);
    if (!FitSineSOACorrected(*aosView, angles.second, correction).TryPick(aosVector, error)) return error;
    std::pair<Projections, VectorPair> prepared{ConvertVectorsToProjections(aomVector, aosVector),
                                                VectorPair{aomVector, aosVector}};
    // Checked after the fits, so a fit failure is reported before a dimension failure, but before
    // the projections, which throw on missing base dimensions.
    if (FailurePtr dimensions = CheckDimensions(parameters.equipment, parameters.units)) return dimensions;

    MeasurementResult result = CalculateMeasurementProjections(prepared.first, parameters.equipment, parameters.units);
    // Checked after rounding: a value past the single-precision range turns infinite there.
    result.Round(valuesPrecision);
    if (!IsFinite(result)) {
        return MakeFailure(RESULT_FAILURE_NAME, "The result is not a finite number; check the readings and dimensions.",
                           FailureType::Warning);
    }
    // The fitted sines are returned unrounded. The distance vector stays empty when none was
    // computed, although the fits then used a zero vector.
    return MeasurementCalculation{result, prepared.second, distanceVector};
}

AOResult<std::pair<Projections, VectorPair>> PrepareMeasurements(const BothUnitsMeasurementsSoA& measurements,
                                                                 const ArvixOpticDevice& aom,
                                                                 const ArvixOpticDevice& aos,
                                                                 const std::optional<MeasurementVector>& distanceVector) {
    return PrepareMeasurementsMulti(measurements, aom, aos, distanceVector.value_or(MeasurementVector()));
}

AOResult<std::pair<Projections, VectorPair>> PrepareMeasurementsMulti(
    const BothUnitsMeasurementsSoA& measurements, const ArvixOpticDevice& aom, const ArvixOpticDevice& aos,
    const std::optional<MeasurementVector>& distanceVector) {
    MeasurementVector aomVector, aosVector;
    FailurePtr error;
    // FitUnit works out the angles of its unit anew on each call. Here an empty distance vector
    // stops after the uncorrected fit, whereas PrepareMeasurements passes a zero vector and so
    // takes the refit path.
    if (!FitUnit(measurements, aom, distanceVector).TryPick(aomVector, error)) return error;
    if (!FitUnit(measurements, aos, distanceVector).TryPick(aosVector, error)) return error;
    return std::pair<Projections, VectorPair>{ConvertVectorsToProjections(aomVector, aosVector),
                                              VectorPair{aomVector, aosVector}};
}

Projections ConvertVectorsToProjections(const MeasurementVector& aom, const MeasurementVector& aos) {
    // CalculateMeasurementProjections reads these by index: 0 and 2 form the vertical plane, 1 and
    // 3 the horizontal one. Changing the order would mix the planes.
    return Projections{ProjectionOfMeasurement::CreateFromVectors(ClockPositions::Twelve, aom, aos),
                       ProjectionOfMeasurement::CreateFromVectors(ClockPositions::Three, aom, aos),
                       ProjectionOfMeasurement::CreateFromVectors(ClockPositions::Six, aom, aos),
                       ProjectionOfMeasurement::CreateFromVectors(ClockPositions::Nine, aom, aos)};
}

MeasurementResult CalculateMeasurementProjections(const Projections& measurements, const EquipmentParameters& setup,
                                                  Units units) {
    const double a = SensorPositionCorrection(units);
    const auto& base = std::get<0>(setup.Dimensions);
    const bool spacer = setup.CouplingType == Models::CouplingType::SpacerShaft;
    if (base.size() < (spacer ? 3u : 2u)) {
        throw std::invalid_argument("CalculateMeasurementProjections: base dimensions missing");
    }
    const double B = base[0];
    const double E = base[1];
    const double C = setup.Coupling;
    // The first two thermal values are the offset and angularity of the vertical plane, the last
    // two those of the horizontal plane.
    const auto [T1, T2, T3, T4] = setup.Thermal;
    const auto& P0 = measurements[0];
    const auto& P1 = measurements[1];
    const auto& P2 = measurements[2];
    const auto& P3 = measurements[3];

    // Each sensor sits a inside its end of the distance B, so the two measuring points are d
    // apart.
    const double d = B - (a + a);
    MeasurementResult r;

    // Half the difference of two opposite positions gives the unit's displacement in this plane;
    // hf is how much the AOM displacement exceeds the AOS one.
    double hm = (P3.AomLaserValue - P1.AomLaserValue) * 0.5;
    double hf = hm - (P3.AosLaserValue - P1.AosLaserValue) * 0.5;
    // A straight line through both measuring points, read at E - a from the AOM point. With d =
    // 200, E - a = 100, C = 100, hm = 0.3 and an AOS half difference of 0.1, hf is 0.2: the offset
    // is 0.3 - 0.1 = 0.2 and the gap 100 * 0.2 / 200 = 0.1, both before the thermal values.
    r.HorizontalOffset = hm - (hf * (E - a)) / d - T3;
    r.HorizontalFissure = C * (hf / d) - T4;

    double vm = (P2.AomLaserValue - P0.AomLaserValue) * 0.5;
    double vf = vm - (P2.AosLaserValue - P0.AosLaserValue) * 0.5;
    r.VerticalOffset = vm - (vf * (E - a)) / d - T1;
    r.VerticalFissure = C * (vf / d) - T2;

    // The offset spread over the spacer length is an angle of its own and is taken out of the
    // angularity. An offset of 0.2 over L = 500 with C = 100 gives 0.04, so an angularity of 0.1
    // becomes 0.06. The offsets must already be final, thermal values included.
    if (spacer) {
        const double L = base[2];
        r.HorizontalFissureSpacerShaft = C * (r.HorizontalOffset / L);
        r.VerticalFissureSpacerShaft = C * (r.VerticalOffset / L);
        r.HorizontalFissure = r.HorizontalFissure - r.HorizontalFissureSpacerShaft;
        r.VerticalFissure = r.VerticalFissure - r.VerticalFissureSpacerShaft;
    }
    return r;
}

}  // namespace ArvixOpticAlgorithms
