#pragma once
// The stored soft-foot readings (file "soft_foot"): one number per foot, 0 for a foot not measured.
#include <vector>

#include "core/storage/fields.h"
#include "core/storage/i_persistent_memory_dto.h"

struct SoftFootDto : Libraries::IPersistentMemoryDto {
    std::vector<float> Feet;

    AO_FIELDS(Feet)
};
