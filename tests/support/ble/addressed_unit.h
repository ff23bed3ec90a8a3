#pragma once
// A newer unit of one type at a fixed link address, with a neutral calibration: what the command
// set needs of a unit to talk to one of the emulated central's.
#include <optional>
#include <string>
#include <utility>

#include "device/link/i_unit_device.h"

namespace BleEmulation {

class AddressedUnit : public DeviceLink::IUnitDevice {
public:
    AddressedUnit(AoDeviceType type, std::string address) : _type(type), _address(std::move(address)) {}
    AoDeviceType Type() const override { return _type; }
    std::optional<std::string> Address() const override { return _address; }
    bool IsNewUnit() const override { return true; }
    ArvixOpticDevice ToAODevice() const override { return ArvixOpticDevice{_type, 0.0f, 0.0f}; }

private:
    AoDeviceType _type;
    std::string _address;
};

}  // namespace BleEmulation
