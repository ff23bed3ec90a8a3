/*
 * Defines the record that the settings are saved in, with a default for each field. A default-made
 * record is also the fallback handed to the repository and the data shown in demo mode, so these
 * defaults should agree with the initial values in Settings.
 */
#pragma once
// The stored form of the settings (file "settings"); keys are the field names, in this order.
#include <cstdint>
#include <string>
#include <vector>

#include "alignment/math/arvix_optic_algorithms.h"
#include "alignment/math/coupling_type.h"
#include "alignment/models/measurement_method_type.h"
#include "alignment/models/method_settings.h"
#include "core/storage/fields.h"
#include "core/storage/i_persistent_memory_dto.h"

// Number of decimals of shown results.
enum class ValuePrecision : int32_t { One = 1, Two = 2, Three = 3 };

// Kept in the file for compatibility; nothing reads it.
enum class MeasuringType : int32_t { Plates = 0, AdjustableSupport = 1 };

struct SettingsDto : Libraries::IPersistentMemoryDto {
    ArvixOpticAlgorithms::Units unitType = ArvixOpticAlgorithms::Units::Mm;
    // Settings neither reads this field nor fills it when saving, so the switch does not survive a
    // restart.
    bool useDevLog = false;
    uint32_t filterVibrationLevel = 1;
    MeasuringType measuringType = MeasuringType::Plates;
    Models::CouplingType couplingType = Models::CouplingType::Standard;
    std::vector<std::string> savedAddresses{"", ""};
    std::string lastAlignmentDate;
    uint8_t mirelSpinDataFilter = 1;
    MeasurementMethodType methodSettingsMethodType = MeasurementMethodType::MirelSpin;
    // This type and the three values after it form one group equal to the Standard preset. For a
    // preset type the table overrules the three; they matter only for Custom.
    MethodSettingsPresetType methodSettingsPresetType = MethodSettingsPresetType::Standard;
    float methodSettingsPollingIntervalSeconds = 1.0f;
    bool methodSettingsIsDataFilterEnabled = false;
    bool methodSettingsIsDistanceMeterEnabled = true;
    ValuePrecision valuePrecision = ValuePrecision::Two;

    AO_FIELDS(unitType, useDevLog, filterVibrationLevel, measuringType, couplingType, savedAddresses, lastAlignmentDate,
              mirelSpinDataFilter, methodSettingsMethodType, methodSettingsPresetType,
              methodSettingsPollingIntervalSeconds, methodSettingsIsDataFilterEnabled,
              methodSettingsIsDistanceMeterEnabled, valuePrecision)
};
