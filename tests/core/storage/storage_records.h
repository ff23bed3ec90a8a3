/*
 * Defines the sample records that the storage tests save, load and compare. Types stored as a file
 * of their own derive from IPersistentMemoryDto, while the measurement types without that base are
 * stored nested inside another record. AO_FIELDS lists the members that go to JSON, under their
 * own names and in the listed order.
 */
#pragma once
// Records shaped like the job models' ones, for the storage tests (this test links no model).
#include <cstdint>
#include <string>
#include <vector>

#include "core/storage/fields.h"
#include "core/storage/i_persistent_memory_dto.h"

// Stored as its number, so Inch appears in a file as 1; changing the values changes what the tests
// expect on disk.
enum class TestUnits { Mm = 0, Inch = 1 };

struct SettingsDto : Libraries::IPersistentMemoryDto {
    TestUnits unitType = TestUnits::Mm;
    bool useDevLog = false;
    uint32_t filterVibrationLevel = 1;
    // Not empty by default, so a load that appended to the list instead of replacing it would fail
    // the equality checks.
    std::vector<std::string> savedAddresses{"", ""};
    std::string lastAlignmentDate;
    uint8_t mirelSpinDataFilter = 1;
    float methodSettingsPollingIntervalSeconds = 1.0f;
    int64_t stamp = 0;
    // Equality covers every member, listed here or not, so a member left out would lose its value
    // on a round trip and compare unequal.
    AO_FIELDS(unitType, useDevLog, filterVibrationLevel, savedAddresses, lastAlignmentDate, mirelSpinDataFilter,
              methodSettingsPollingIntervalSeconds, stamp)
    bool operator==(const SettingsDto&) const = default;
};

struct MeasurementVectorDto {
    double Amplitude = 0;
    double Phase = 0;
    double Shift = 0;
    AO_FIELDS(Amplitude, Phase, Shift)
    bool operator==(const MeasurementVectorDto&) const = default;
};

// A test fills this by position, so the order of the members matters.
struct ResultMeasurementDto {
    std::string Id;
    float VerticalOffset = 0;
    float HorizontalOffset = 0;
    MeasurementVectorDto MeasurementVectorM;
    bool InfoHasValue = false;
    int64_t TimeStamp = 0;
    AO_FIELDS(Id, VerticalOffset, HorizontalOffset, MeasurementVectorM, InfoHasValue, TimeStamp)
    bool operator==(const ResultMeasurementDto&) const = default;
};

struct ResultMeasurementsDto : Libraries::IPersistentMemoryDto {
    std::vector<ResultMeasurementDto> Results;
    std::string SelectedResultId;
    std::vector<double> LiveAlignmentShift{0, 0, 0, 0};
    int32_t Phase = 0;
    AO_FIELDS(Results, SelectedResultId, LiveAlignmentShift, Phase)
    bool operator==(const ResultMeasurementsDto&) const = default;
};

struct SoftFootDto : Libraries::IPersistentMemoryDto {
    std::vector<float> Feet;
    AO_FIELDS(Feet)
    bool operator==(const SoftFootDto&) const = default;
};

struct SetupDto : Libraries::IPersistentMemoryDto {
    std::vector<double> dimensionsShaft{0, 0, 0};
    float rpm = 1500;
    AO_FIELDS(dimensionsShaft, rpm)
    bool operator==(const SetupDto&) const = default;
};

// Has no equality operator: the tests only ask for its file name.
struct TolerancesDto : Libraries::IPersistentMemoryDto {
    std::string SelectedToleranceId;
    AO_FIELDS(SelectedToleranceId)
};

struct AgreementDto : Libraries::IPersistentMemoryDto {
    bool userAgreementAccepted = false;
    std::string dateUserAgreementAccepted;
    AO_FIELDS(userAgreementAccepted, dateUserAgreementAccepted)
};

// A record type derived from a row's type takes that row.
struct ExtendedSetupDto : SetupDto {};

// A record outside the file table.
struct UnknownDto : Libraries::IPersistentMemoryDto {
    int value = 0;
    AO_FIELDS(value)
};
