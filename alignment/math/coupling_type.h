#pragma once
#include <cstdint>

namespace Models {

// Decides the dimension fields in use, the spacer-shaft angularity and how results are graded.
enum class CouplingType : int32_t { Standard = 0, SpacerShaft = 1 };

}  // namespace Models
