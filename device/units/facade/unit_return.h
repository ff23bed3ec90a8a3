#pragma once
// One unit's answer inside a two-unit operation: the unit that answered and its value.
#include <utility>

#include "alignment/math/ao_device_type.h"

namespace DeviceUnits {

template <class T>
struct UnitReturn {
    AoDeviceType UnitType = AoDeviceType::Aom;
    T Return{};

    UnitReturn() = default;
    UnitReturn(AoDeviceType unitType, T value) : UnitType(unitType), Return(std::move(value)) {}
};

}  // namespace DeviceUnits
