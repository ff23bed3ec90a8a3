/*
 * Plain records that carry the job's results between ResultsMeasurement and its repository. Saving
 * fills them from the live model and loading turns them back; no value is checked here, so the
 * loading side decides what to keep.
 */
#pragma once
// The stored form of the results of the job (file "results"); keys are the field names.
#include <cstdint>
#include <string>
#include <vector>

#include "alignment/models/measurement_info.h"
#include "core/storage/fields.h"
#include "core/storage/i_persistent_memory_dto.h"

// Filled and read by position in results_measurement.cpp. All three fields are doubles, so a
// changed order would still compile and swap the values.
struct MeasurementVectorDto {
    double Amplitude = 0.0;
    double Phase = 0.0;
    double Shift = 0.0;

    bool operator==(const MeasurementVectorDto&) const = default;

    AO_FIELDS(Amplitude, Phase, Shift)
};

struct ResultMeasurementDto {
    std::string Id;
    float VerticalOffset = 0.0f;
    float HorizontalOffset = 0.0f;
    float VerticalFissure = 0.0f;
    float HorizontalFissure = 0.0f;
    float VerticalFissureSpacerShaft = 0.0f;
    float HorizontalFissureSpacerShaft = 0.0f;
    // The first vector of the record's pair; MeasurementVectorS is the second.
    MeasurementVectorDto MeasurementVectorM;
    MeasurementVectorDto MeasurementVectorS;
    // All zeros when there is no info.
    MeasurementInfo Info;
    // Tells a missing info from one whose values happen to be zero.
    bool InfoHasValue = false;
    float Quality = 0.0f;
    int32_t TimeStamp = 0;
    bool HasThermalGrowth = false;

    bool operator==(const ResultMeasurementDto&) const = default;

    AO_FIELDS(Id, VerticalOffset, HorizontalOffset, VerticalFissure, HorizontalFissure, VerticalFissureSpacerShaft,
              HorizontalFissureSpacerShaft, MeasurementVectorM, MeasurementVectorS, Info, InfoHasValue, Quality,
              TimeStamp, HasThermalGrowth)
};

struct ResultMeasurementsDto : Libraries::IPersistentMemoryDto {
    // Each set in the order its results were added.
    std::vector<ResultMeasurementDto> Results;
    // May name no stored record; the model's readers then fall back.
    std::string SelectedResultId;
    std::vector<ResultMeasurementDto> ControlResults;
    std::string SelectedControlResultId;
    // Loading accepts exactly four finite numbers and otherwise starts from zeros.
    std::vector<double> LiveAlignmentShift{0.0, 0.0, 0.0, 0.0};
    // ResultsMeasurement::PhaseType.
    int32_t Phase = 0;

    bool operator==(const ResultMeasurementsDto&) const = default;

    AO_FIELDS(Results, SelectedResultId, ControlResults, SelectedControlResultId, LiveAlignmentShift, Phase)
};
