#pragma once
// One unit's answer inside a two-unit operation: the unit that answered and its value.
#include <cstdint>
#include <tuple>
#include <utility>

#include "core/ao_result.h"
#include "device/link/command_status.h"
#include "device/link/measure_data.h"
#include "device/vocab/ao_device_type.h"

namespace DeviceUnits {

template <class T>
struct UnitReturn {
    AoDeviceType UnitType = AoDeviceType::Aom;
    T Return{};

    UnitReturn() = default;
    UnitReturn(AoDeviceType unitType, T value) : UnitType(unitType), Return(std::move(value)) {}
};

// What every one-unit operation of the facade hands back.
template <class T>
using UnitResult = Libraries::AOResult<UnitReturn<T>>;

// A measure reply as the facade hands it back: the reading with x and y replaced by the bound
// pair, the accumulation time used, whether it was recalculated, and the reply's status.
using MeasureValue = std::tuple<DeviceLink::MeasureData, uint32_t, bool, DeviceLink::CommandStatus>;

}  // namespace DeviceUnits
