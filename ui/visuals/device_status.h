#pragma once
// Status of a unit card and the style class of each status.
#include <cstdint>

enum class DeviceStatus : int32_t { OK = 0, WARNING = 1, ERROR = 2, UNCONNECTED = 3 };

// The status's class ("device-monitor--ok", ...); null for a value outside the enumeration.
const char* DeviceStatusClass(DeviceStatus status);
