#pragma once
// The measure command's settings byte and its 9-byte reply.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/ao_result.h"
#include "device/link/bluetooth_error.h"
#include "device/vocab/arvix_optic_device.h"
#include "device/vocab/unit_measurement.h"

namespace DeviceLink {

struct MeasureSettings {
    static constexpr uint8_t CalibrateValuesBit = 1;
    static constexpr uint8_t AverageAngleBit = 2;
    static constexpr uint8_t AverageLaserValueBit = 4;

    bool CalibrateValues = false;
    bool AverageAngle = false;
    bool AverageLaserValue = false;

    uint8_t AsByte() const {
        return static_cast<uint8_t>((CalibrateValues ? 1 : 0) | (AverageAngle ? 1 : 0) << 1 |
                                    (AverageLaserValue ? 1 : 0) << 2);
    }
};

// One reading: inclinometer components, the signal level reached and the laser-spot position.
struct MeasureData {
    static constexpr int32_t LASER_MAX_VALUE = 28672;
    static constexpr int32_t CMD_RESPONSE_LENGTH = 9;

    MeasureData() = default;
    MeasureData(int16_t x, int16_t y, int16_t z, uint8_t mLevel, int16_t center)
        : _x(x), _y(y), _z(z), MLevel(mLevel), Center(center) {}

    // Layout: level, raw position (u16), x, y, z (i16), little-endian; Center = 28672 - raw.
    // A raw value far beyond the detector (up to 65535) would wrap to a positive Center in 16
    // bits, a spot on the other side; it saturates at -32768 instead.
    static Libraries::AOResult<MeasureData, BluetoothError> FromBytes(const std::vector<uint8_t>& bytes);
    // A reading of a simulated unit at the given rotation and laser value (mm).
    static MeasureData FromMock(const ArvixOpticDevice& device, double laserValue, double angle);

    int16_t X() const { return _x; }
    int16_t Y() const { return _y; }
    int16_t Z() const { return _z; }
    std::pair<int16_t, int16_t> CosSin() const { return {_x, _y}; }
    double Angle(const ArvixOpticDevice& device) const;
    UnitMeasurement ToUnitMeasurement(const ArvixOpticDevice& device) const;

    MeasureData With(std::optional<int16_t> x = {}, std::optional<int16_t> y = {}, std::optional<int16_t> z = {},
                     std::optional<uint8_t> mLevel = {}, std::optional<int16_t> center = {}) const;

    bool operator==(const MeasureData&) const = default;

    // A spot position worked out in 32 bits, held in the record's 16 without wrapping round.
    static int16_t SaturatedCenter(int32_t center);

private:
    int16_t _x = 0;
    int16_t _y = 0;
    int16_t _z = 0;

public:
    // Signal level; 255 means the detector is saturated.
    uint8_t MLevel = 0;
    // Spot position in micrometres.
    int16_t Center = 0;
};

}  // namespace DeviceLink
