#pragma once
// The progress of a measurement method, and the summary stored with a result.
#include "alignment/models/measurement_method_type.h"
#include "core/storage/fields.h"

struct MeasurementInfo {
    MeasurementMethodType Type = MeasurementMethodType::Oclock;
    float PointsCount = 0.0f;
    float Quality = 0.0f;
    // Degrees of shaft rotation covered.
    float ArcAngle = 0.0f;

    bool operator==(const MeasurementInfo&) const = default;

    AO_FIELDS(Type, PointsCount, Quality, ArcAngle)
};
