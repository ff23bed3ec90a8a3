#pragma once
#include <cstdint>

namespace DeviceLink {

// Link quality from the unit's signal strength.
enum class BluetoothConnectionQulaity : int32_t { None = 0, Weak = 1, Fair = 2, Good = 3, Excellent = 4 };

}  // namespace DeviceLink
