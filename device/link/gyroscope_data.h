#pragma once
// The 15-byte gyroscope reply: status, the three rate sums (i32) and the number of samples (u16).
#include <cstdint>
#include <vector>

#include "core/ao_result.h"
#include "device/link/bluetooth_error.h"

namespace DeviceLink {

struct GyroscopeData {
    static constexpr int32_t BYTES = 15;

    static Libraries::AOResult<GyroscopeData, BluetoothError> FromBytes(const std::vector<uint8_t>& bytes);

    bool operator==(const GyroscopeData&) const = default;

    uint8_t Status = 0;
    int32_t Xsum = 0;
    int32_t Ysum = 0;
    int32_t Zsum = 0;
    uint16_t DataCount = 0;
};

}  // namespace DeviceLink
