/*
 * Decodes a gyroscope reply by fixed offsets, or returns an error naming the size received when it
 * is not 15 bytes.
 */
#include "device/link/gyroscope_data.h"

#include <string>

#include "device/link/byte_order.h"

namespace DeviceLink {

Libraries::AOResult<GyroscopeData, BluetoothError> GyroscopeData::FromBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != static_cast<size_t>(BYTES)) {
        return std::make_shared<BluetoothError>(
            "DeviceCommand: Gyroscope data struct can only be made from 15 bytes. Bytes received " +
                std::to_string(bytes.size()),
            Libraries::FailureType::Error);
    }
    // The last field ends at 13 + 2 = 15, so the length test above covers every read below.
    const uint8_t* p = bytes.data();
    GyroscopeData d;
    d.Status = p[0];
    d.Xsum = ByteOrder::I32LE(p + 1);
    d.Ysum = ByteOrder::I32LE(p + 5);
    d.Zsum = ByteOrder::I32LE(p + 9);
    d.DataCount = ByteOrder::U16LE(p + 13);
    return d;
}

}  // namespace DeviceLink
