/*
 * Creates measurement results and converts them to and from the MeasurementResult of the
 * calculation. Both ways of creating one stamp it with the current time. The offsets and fissures
 * are narrowed to float on the way in, so a round trip can lose digits.
 */
#include "alignment/models/result_measurement.h"

#include <chrono>
#include <cmath>

#include "alignment/models/guid.h"

namespace {

// Fractions of a second are dropped, so two results made within the same second can carry the same
// time stamp.
int32_t NowUnixSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

// Each result built this way gets a new Id. An absent vector pair is stored as a default one, so
// MeasurementVectors does not show whether it was given. The measurements are shared through the
// pointer, not copied.
ResultMeasurement::ResultMeasurement(float verticalOffset, float horizontalOffset, float verticalFissure,
                                     float horizontalFissure, float verticalFissureSpacerShaft,
                                     float horizontalFissureSpacerShaft, std::optional<MeasurementInfo> info,
                                     std::shared_ptr<const BothUnitsMeasurementsSoA> measurements,
                                     std::optional<VectorPair> measurementVectors, bool hasThermalGrowth)
    : Id(GenerateId()),
      VerticalOffset(verticalOffset),
      HorizontalOffset(horizontalOffset),
      VerticalFissure(verticalFissure),
      HorizontalFissure(horizontalFissure),
      VerticalFissureSpacerShaft(verticalFissureSpacerShaft),
      HorizontalFissureSpacerShaft(horizontalFissureSpacerShaft),
      Info(std::move(info)),
      Measurements(std::move(measurements)),
      MeasurementVectors(measurementVectors.value_or(VectorPair{})),
      TimeStamp(NowUnixSeconds()),
      HasThermalGrowth(hasThermalGrowth) {}

ResultMeasurement ResultMeasurement::FromMeasurementResult(const MeasurementResult& result, bool generateId,
                                                           const VectorPair& measurementVectors,
                                                           bool hasThermalGrowth) {
    // Info and Measurements are not filled in here and stay as the default constructor leaves
    // them.
    ResultMeasurement r;
    // Without generateId the Id is empty, so such a result cannot be told from others by it.
    r.Id = generateId ? GenerateId() : std::string();
    r.VerticalOffset = static_cast<float>(result.VerticalOffset);
    r.HorizontalOffset = static_cast<float>(result.HorizontalOffset);
    r.VerticalFissure = static_cast<float>(result.VerticalFissure);
    r.HorizontalFissure = static_cast<float>(result.HorizontalFissure);
    r.VerticalFissureSpacerShaft = static_cast<float>(result.VerticalFissureSpacerShaft);
    r.HorizontalFissureSpacerShaft = static_cast<float>(result.HorizontalFissureSpacerShaft);
    r.MeasurementVectors = measurementVectors;
    r.HasThermalGrowth = hasThermalGrowth;
    r.TimeStamp = NowUnixSeconds();
    return r;
}

// Carries over only the six offsets and fissures; the Id, time stamp, vectors and thermal growth
// flag are left behind.
MeasurementResult ResultMeasurement::ToMeasurementResult() const {
    MeasurementResult r;
    r.VerticalOffset = VerticalOffset;
    r.HorizontalOffset = HorizontalOffset;
    r.VerticalFissure = VerticalFissure;
    r.HorizontalFissure = HorizontalFissure;
    r.VerticalFissureSpacerShaft = VerticalFissureSpacerShaft;
    r.HorizontalFissureSpacerShaft = HorizontalFissureSpacerShaft;
    return r;
}

std::string ResultMeasurement::GenerateId() { return Models::NewGuidText(); }

// One NaN or infinity among the six values is enough for false. The measurement vectors are not
// looked at.
bool ResultMeasurement::IsFinite() const {
    return std::isfinite(VerticalOffset) && std::isfinite(HorizontalOffset) && std::isfinite(VerticalFissure) &&
           std::isfinite(HorizontalFissure) && std::isfinite(VerticalFissureSpacerShaft) &&
           std::isfinite(HorizontalFissureSpacerShaft);
}
