#pragma once
// What the command set reads of a unit when it talks to it. The unit model implements it; the
// command set keeps a reference for the length of one call, so the unit must outlive the call.
#include <optional>
#include <string>

#include "device/vocab/ao_device_type.h"
#include "device/vocab/arvix_optic_device.h"

namespace DeviceLink {

class IUnitDevice {
public:
    virtual ~IUnitDevice() = default;
    // Selects the unit byte and the unit's notification channel.
    virtual AoDeviceType Type() const = 0;
    // The link address; empty or absent before the unit has connected.
    virtual std::optional<std::string> Address() const = 0;
    // Firmware major version above 4: the newer command forms and replies.
    virtual bool IsNewUnit() const = 0;
    // The unit's calibration as the mathematics takes it.
    virtual ArvixOpticDevice ToAODevice() const = 0;
};

}  // namespace DeviceLink
