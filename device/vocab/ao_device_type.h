#pragma once
#include <cstdint>

// Which measuring unit: the movable one (AOM), the stationary one (AOS), or both at once.
enum class AoDeviceType : int32_t { Aom = 0, Aos = 1, Both = 2 };

// The member name ("Aom", "Aos", "Both"); any other value reads "Unknown".
const char* AoDeviceTypeName(AoDeviceType type);
