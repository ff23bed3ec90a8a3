#pragma once
// One stored alignment result and its grades against a tolerance.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "alignment/math/both_units_measurements_soa.h"
#include "alignment/math/measurement_result.h"
#include "alignment/math/measurement_vector.h"
#include "alignment/models/measurement_info.h"

// The six values are the calculation's, narrowed to single precision. Copies are independent; the
// sample store is shared and never saved.
struct ResultMeasurement {
    // (AOM, AOS).
    using VectorPair = std::pair<MeasurementVector, MeasurementVector>;

    std::string Id;
    float VerticalOffset = 0.0f;
    float HorizontalOffset = 0.0f;
    float VerticalFissure = 0.0f;
    float HorizontalFissure = 0.0f;
    float VerticalFissureSpacerShaft = 0.0f;
    float HorizontalFissureSpacerShaft = 0.0f;
    std::optional<MeasurementInfo> Info;
    std::shared_ptr<const BothUnitsMeasurementsSoA> Measurements;
    VectorPair MeasurementVectors;
    float Quality = 0.0f;
    // Unix seconds, universal time, of the moment the record was made.
    int32_t TimeStamp = 0;
    bool HasThermalGrowth = false;

    ResultMeasurement() = default;
    ResultMeasurement(float verticalOffset, float horizontalOffset, float verticalFissure, float horizontalFissure,
                      float verticalFissureSpacerShaft, float horizontalFissureSpacerShaft,
                      std::optional<MeasurementInfo> info, std::shared_ptr<const BothUnitsMeasurementsSoA> measurements,
                      std::optional<VectorPair> measurementVectors, bool hasThermalGrowth);

    bool HasValue() const { return Info.has_value(); }

    // Id: a new identifier when generateId is set, else "". Quality 0, no info, stamped now.
    static ResultMeasurement FromMeasurementResult(const MeasurementResult& result, bool generateId,
                                                   const VectorPair& measurementVectors, bool hasThermalGrowth);
    MeasurementResult ToMeasurementResult() const;
    static std::string GenerateId();

    // All six values are finite numbers (a value beyond single precision narrows to infinity).
    bool IsFinite() const;

    bool operator==(const ResultMeasurement&) const = default;
};

// A larger value is a worse grade.
enum class EvaluationValueResultMeasurement : int32_t { Excellent = 0, Acceptable = 1, Bad = 2 };

struct EvaluationResultMeasurement {
    using Grade = EvaluationValueResultMeasurement;

    Grade VerticalOffset = Grade::Excellent;
    Grade VerticalFissure = Grade::Excellent;
    Grade VerticalFissureSpacerShaft = Grade::Excellent;
    Grade Vertical = Grade::Excellent;
    Grade HorizontalOffset = Grade::Excellent;
    Grade HorizontalFissure = Grade::Excellent;
    Grade HorizontalFissureSpacerShaft = Grade::Excellent;
    Grade Horizontal = Grade::Excellent;

    bool operator==(const EvaluationResultMeasurement&) const = default;
};
