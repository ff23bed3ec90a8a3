/*
 * Decodes the state reply of a continuous measurement, and builds the same record for a simulated
 * unit.
 */
#include "device/link/intermediate_measure_data.h"

#include <string>

#include "device/link/byte_order.h"
#include "device/vocab/unit_angle.h"

namespace DeviceLink {

Libraries::AOResult<IntermediateMeasureData, BluetoothError> IntermediateMeasureData::FromBytes(
    const std::vector<uint8_t>& bytes) {
    if (bytes.size() != static_cast<size_t>(BYTES)) {
        return std::make_shared<BluetoothError>(
            "DeviceCommand: Measure state struct can only be made from 15 bytes. Bytes received " +
                std::to_string(bytes.size()),
            Libraries::FailureType::Error);
    }
    IntermediateMeasureData d;
    // Bytes 0 to 11 are the reading, 12 and 13 the count and 14 the sub-opcode: 12 + 2 + 1 = 15,
    // the length tested above.
    d.LastMeasure = SingleMeasureData::FromBytes(bytes.data(), 12);
    d.PointsCount = ByteOrder::I16LE(bytes.data() + 12);
    d.CmdCode = bytes[14];
    return d;
}

IntermediateMeasureData IntermediateMeasureData::FromMock(const ArvixOpticDevice& device, int32_t laserValue,
                                                          double angle, int16_t pointsCount) {
    IntermediateMeasureData d;
    d.LastMeasure.Status.IsCentralPointInZone = true;
    d.LastMeasure.Status.IsMarkerNormal = true;
    const auto [cos, sin] = ArvixOpticAlgorithms::ConvertDegreesToCosSin(device, angle);
    d.LastMeasure.X = cos;
    d.LastMeasure.Y = sin;
    // Narrowed by a plain cast, without the saturation MeasureData applies, so laserValue must
    // already fit 16 bits. CmdCode keeps its default 0.
    d.LastMeasure.Center = static_cast<int16_t>(laserValue);
    d.PointsCount = pointsCount;
    return d;
}

}  // namespace DeviceLink
