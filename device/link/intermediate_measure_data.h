#pragma once
// The 15-byte reply of the continuous-measurement state and stop commands: the last reading,
// the number of readings so far and the sub-opcode answered.
#include <cstdint>
#include <vector>

#include "core/ao_result.h"
#include "device/link/bluetooth_error.h"
#include "device/vocab/arvix_optic_device.h"
#include "device/vocab/single_measure_data.h"

namespace DeviceLink {

struct IntermediateMeasureData {
    static constexpr int32_t BYTES = 15;

    static Libraries::AOResult<IntermediateMeasureData, BluetoothError> FromBytes(const std::vector<uint8_t>& bytes);
    static IntermediateMeasureData FromMock(const ArvixOpticDevice& device, int32_t laserValue, double angle,
                                            int16_t pointsCount);

    bool operator==(const IntermediateMeasureData&) const = default;

    SingleMeasureData LastMeasure;
    int16_t PointsCount = 0;
    uint8_t CmdCode = 0;
};

}  // namespace DeviceLink
