#pragma once
// What the discovery needs of the home screen: a place to put each found unit.
#include <string>

#include "device/vocab/ao_device_type.h"

namespace DeviceLink {

class IHomeUI {
public:
    virtual ~IHomeUI() = default;
    // Appends the unit to the AOS list for Aos and to the AOM list otherwise.
    virtual void AddDevice(AoDeviceType deviceType, std::string address) = 0;
};

}  // namespace DeviceLink
