#pragma once
#include <cstdint>

namespace DeviceLink {

// Link state of one unit; commands are written to a unit only while it is Subscribed.
enum class BleDeviceState : int32_t {
    None = 0,
    Initializing = 1,
    Scanning = 2,
    Connecting = 3,
    RequestingMtu = 4,
    Subscribing = 5,
    Subscribed = 6,
    Disconnected = 7,
    Reconnecting = 8,
    ReceivingData = 9,
};

}  // namespace DeviceLink
