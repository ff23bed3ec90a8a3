#pragma once
// The stored form of the machine setup (file "measurement_setup"); keys are the field names, in this order.
#include <cstdint>
#include <vector>

#include "core/storage/fields.h"
#include "core/storage/i_persistent_memory_dto.h"

struct SetupDto : Libraries::IPersistentMemoryDto {
    std::vector<double> dimensionsShaft{0.0, 0.0, 0.0};
    std::vector<double> dimensionsM{0.0, 0.0};
    std::vector<double> dimensionsS{0.0, 0.0};
    int32_t lengthS = 0;
    double coupling = 0.0;
    float rpm = 1500.0f;
    bool baseBoundCustomizationEnabled = false;
    // Feet 0 and 1: the stationary machine.
    int32_t baseBoundBits = 3;
    int32_t feetCount = 4;
    std::vector<uint32_t> accumulationTime{1, 1};
    bool isRecalculated = false;
    std::vector<double> thermalGrowth{0.0, 0.0, 0.0, 0.0};

    AO_FIELDS(dimensionsShaft, dimensionsM, dimensionsS, lengthS, coupling, rpm, baseBoundCustomizationEnabled,
              baseBoundBits, feetCount, accumulationTime, isRecalculated, thermalGrowth)
};
