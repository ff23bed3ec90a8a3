#pragma once
// A found unit as the streaming scan queues it.
#include <string>

#include "device/vocab/ao_device_type.h"

namespace DeviceLink {

struct ScannedDeviceInfo {
    AoDeviceType Type = AoDeviceType::Aos;
    std::string Address;

    // The same record: both fields equal.
    bool Equals(const ScannedDeviceInfo& other) const { return Type == other.Type && Address == other.Address; }
};

// The operators compare the address only.
inline bool operator==(const ScannedDeviceInfo& a, const ScannedDeviceInfo& b) { return a.Address == b.Address; }
inline bool operator!=(const ScannedDeviceInfo& a, const ScannedDeviceInfo& b) { return !(a == b); }

}  // namespace DeviceLink
