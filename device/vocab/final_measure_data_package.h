#pragma once
#include <cstdint>
#include <vector>

#include "core/ao_result.h"
#include "device/vocab/single_measure_data.h"

// One downloaded block of up to 50 records of a unit's continuous recording.
struct FinalMeasureDataPackage {
    static constexpr int32_t SIZE_OF = 604;
    static constexpr int32_t MAX_DATA_COUNT = 50;
    static constexpr int32_t MEASURE_DATA_OFFSET = 2;

    uint8_t PackageId = 0;
    // Readings the unit counts in this block; which records are valid is the caller's to decide.
    uint8_t DataCount = 0;
    std::vector<SingleMeasureData> Data;

    // Decodes the reply data of a block (package id, count, then 12-byte records). Stops at the
    // last whole record; fewer than the two header bytes is a failure.
    static Libraries::AOResult<FinalMeasureDataPackage> FromBytes(const std::vector<uint8_t>& data);
};
