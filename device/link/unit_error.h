#pragma once
// A unit reply in which the unit itself reports an error.
#include <string>

#include "core/failure.h"
#include "device/vocab/ao_device_type.h"

namespace DeviceLink {

class UnitError : public Libraries::Failure {
public:
    static constexpr const char* NAME = "Unit";
    UnitError(std::string message, Libraries::FailureType type) : Failure(NAME, std::move(message), type) {}

    // Puts the unit's type name in front of the name: "AomUnit".
    void AttachUnitType(AoDeviceType unit) { Name = std::string(AoDeviceTypeName(unit)) + Name; }
};

}  // namespace DeviceLink
