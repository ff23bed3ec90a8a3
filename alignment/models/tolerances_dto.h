#pragma once
// The stored form of the tolerance choice (file "tolerance"); keys are the field names.
#include <cstdint>
#include <string>
#include <vector>

#include "alignment/models/tolerance.h"
#include "alignment/models/tolerance_gost.h"
#include "core/storage/fields.h"
#include "core/storage/i_persistent_memory_dto.h"

namespace Models {
// Built-in table and own tolerances (Standard), or limits calculated from the speed (GOST).
enum class ToleranceType : int32_t { Standard = 0, GOST = 1 };
}  // namespace Models

struct TolerancesDto : Libraries::IPersistentMemoryDto {
    std::vector<Models::Tolerance> Personalized;
    std::string SelectedToleranceId;
    ToleranceGOST::Accuracy SelectedAccuracyGOST = ToleranceGOST::DEFAULT_ACCURACY;
    Models::ToleranceType SelectedToleranceType = Models::ToleranceType::GOST;

    AO_FIELDS(Personalized, SelectedToleranceId, SelectedAccuracyGOST, SelectedToleranceType)
};
