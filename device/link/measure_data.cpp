/*
 * Converts between the measure reply, the reading record and the values the mathematics takes, and
 * makes readings for a simulated unit. Both ways of building a reading pass the spot position
 * through SaturatedCenter.
 */
#include "device/link/measure_data.h"

#include <cmath>
#include <string>

#include "core/utils/truncation.h"
#include "device/link/byte_order.h"
#include "device/vocab/single_measure_data.h"
#include "device/vocab/unit_angle.h"

namespace DeviceLink {

int16_t MeasureData::SaturatedCenter(int32_t center) { return SingleMeasureData::SaturatedCenter(center); }

Libraries::AOResult<MeasureData, BluetoothError> MeasureData::FromBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != static_cast<size_t>(CMD_RESPONSE_LENGTH)) {
        return std::make_shared<BluetoothError>(
            "DeviceCommand: Measure result struct can only be made from 9 bytes. Bytes received " +
                std::to_string(bytes.size()),
            Libraries::FailureType::Error);
    }
    const uint8_t* p = bytes.data();
    // A raw 14672 gives 28672 - 14672 = 14000; a raw 65535 gives -36863, which is held at -32768.
    const auto center = SaturatedCenter(LASER_MAX_VALUE - static_cast<int32_t>(ByteOrder::U16LE(p + 1)));
    return MeasureData(ByteOrder::I16LE(p + 3), ByteOrder::I16LE(p + 5), ByteOrder::I16LE(p + 7), p[0], center);
}

MeasureData MeasureData::FromMock(const ArvixOpticDevice& device, double laserValue, double angle) {
    const auto [cos, sin] = ArvixOpticAlgorithms::ConvertDegreesToCosSin(device, angle);
    // Millimetres to micrometres with a 14 mm shift: 0 gives 14000 and 1.5 gives 15500. The floor
    // rounds towards minus infinity for negative values too.
    const double scaled = std::floor((laserValue + 14.0) * 1000.0);
    // NaN and infinity become 0 before the integer conversion.
    const int32_t center = std::isfinite(scaled) ? Libraries::TruncateToInt32(scaled) : 0;
    return MeasureData(cos, sin, 0, 170, SaturatedCenter(center));
}

double MeasureData::Angle(const ArvixOpticDevice& device) const {
    return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(device, _x, _y);
}

UnitMeasurement MeasureData::ToUnitMeasurement(const ArvixOpticDevice&) const {
    UnitMeasurement m;
    m.Cos = _x;
    m.Sin = _y;
    // Micrometres to millimetres, so 14000 gives 14.0; the device argument plays no part.
    m.LaserValue = Center / 1000.0;
    return m;
}

// Copies the reading; an argument left empty keeps the present value.
MeasureData MeasureData::With(std::optional<int16_t> x, std::optional<int16_t> y, std::optional<int16_t> z,
                              std::optional<uint8_t> mLevel, std::optional<int16_t> center) const {
    return MeasureData(x.value_or(_x), y.value_or(_y), z.value_or(_z), mLevel.value_or(MLevel),
                       center.value_or(Center));
}

}  // namespace DeviceLink
