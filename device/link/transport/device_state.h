#pragma once
// The link record of one unit kept by the transport.
#include <string>

#include "device/link/ble_device_state.h"

namespace DeviceLink {

class DeviceState {
public:
    DeviceState(std::string address, BleDeviceState state) : Address(std::move(address)), State(state) {}

    // Empty until the unit has connected once.
    std::string Address;
    BleDeviceState State;
};

}  // namespace DeviceLink
