/*
 * Turns raw unit replies into model values and writes them to the observable state of one unit.
 * The angle is not stored: it is computed from the inclinometer pair and the unit's corrections,
 * so SetAngle works backwards and writes the pair that gives the wanted rotation. The static rules
 * for quality, battery, identifier and firmware keep no state, and BindUnitInfo combines the last
 * two into the texts the app shows.
 */
#include "device/units/device.h"

#include <algorithm>
#include <cmath>

#include "device/link/measure_data.h"

#include "device/units/devices.h"
#include "device/vocab/unit_angle.h"

namespace Models {

namespace {
// The upper case of the character with code `code` (Latin-1), by the simple Unicode mapping.
char32_t UpperLatin1(uint8_t code) {
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    // 0xF7 is the division sign; taking 0x20 from it would give 0xD7, the multiplication sign,
    // which is no upper case of it.
    if (code >= 0xE0 && code <= 0xFE && code != 0xF7) return code - 0x20;
    if (code == 0xFF) return 0x178;  // y with diaeresis
    if (code == 0xB5) return 0x39C;  // micro sign -> Greek capital mu
    return code;
}

// Written as UTF-8 (every code here is below 0x800).
void AppendCodePoint(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
        return;
    }
    // Two bytes carry the upper five and the lower six bits: 0x39C becomes 0xCE 0x9C.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}
}  // namespace

Device::Device(platform::Lifetime* lifetime, AoDeviceType type)
    : _lifetime(lifetime), _type(type), _angle([this] {
          const int16_t cos = _cos.Get();
          const int16_t sin = _sin.Get();
          return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(ToAODevice(), cos, sin);
      }) {
    XCorrectionsBuffer.reserve(GYROSCOPE_BUFFER_CAPACITY);
    YCorrectionsBuffer.reserve(GYROSCOPE_BUFFER_CAPACITY);
    ZCorrectionsBuffer.reserve(GYROSCOPE_BUFFER_CAPACITY);
}

std::string Device::FormattedType() const {
    switch (_type) {
        case AoDeviceType::Aom: return "AOM";
        case AoDeviceType::Aos: return "AOS";
        case AoDeviceType::Both: return "BOTH";
    }
    return "UNKNOWN";
}

std::string Device::FormattedAddress() const {
    const auto address = _address.Get();
    if (!address || address->size() <= 2) return "";
    std::string out;
    for (size_t i = 2; i < address->size(); ++i) {
        if ((*address)[i] != ':') out.push_back((*address)[i]);
    }
    return out;
}

void Device::SetAngle(float angle) {
    const auto pair = ArvixOpticAlgorithms::ConvertDegreesToCosSin(ToAODevice(), angle);
    const auto cos = pair.first;
    const auto sin = pair.second;
    // Batched so that readers see both halves change together and never compute an angle from a
    // new Cos with an old Sin.
    platform::Batch([&] {
        SetCos(cos);
        SetSin(sin);
    });
}

// The order ranks the flags: an overflow gives Alert even when the marker is normal and the
// central point is in its zone.
MeasurementQuality Device::LaserQualityFromStatus(const DeviceLink::CommandStatus& status) {
    if (status.IsOverflow) return MeasurementQuality::Alert;
    if (!status.IsMarkerNormal) return MeasurementQuality::Unreliable;
    if (status.IsCentralPointInZone) return MeasurementQuality::Normal;
    return MeasurementQuality::Caution;
}

MeasurementQuality Device::LaserQualityOf(const DeviceLink::CommandStatus& status, int16_t center) {
    if (center < 0 || center > DeviceLink::MeasureData::LASER_MAX_VALUE) return MeasurementQuality::Unreliable;
    return LaserQualityFromStatus(status);
}

float Device::BatteryLevel(float reply, int32_t firmwareMajor) {
    // NaN is caught first because clamp would pass it through; it becomes -1, the value of a
    // battery not yet read.
    if (firmwareMajor >= 5) return std::isnan(reply) ? -1.0f : std::clamp(reply / 100.0f, 0.0f, 1.0f);
    // A word of 50000 gives about 370.8, which is above 365 but not above 380, so the level is
    // 0.75.
    const float v = reply * Devices::BATTERY_CHARGE_CONVERTION_FACTOR;
    if (v > 380.0f) return 1.0f;
    if (v > 365.0f) return 0.75f;
    if (v > 345.0f) return 0.5f;
    if (v > 320.0f) return 0.25f;
    return 0.1f;
}

std::string Device::IdentifierText(const std::vector<uint8_t>& identifier) {
    std::string out;
    for (size_t i = 2; i < identifier.size() && i < 12; ++i) {
        uint8_t c = identifier[i];
        if (c >= 10 && c <= 15) c = static_cast<uint8_t>('A' + (c - 10));
        AppendCodePoint(out, UpperLatin1(c));
    }
    return out;
}

Device::FirmwareVersion Device::ParseFirmware(uint8_t b0, uint8_t b1) {
    // The first byte packs major and minor in decimal: 62 reads as 6.2, while 103 is split by 100
    // and reads as 1.3.
    const int32_t divisor = b0 < 100 ? 10 : 100;
    FirmwareVersion v;
    v.Major = b0 / divisor;
    v.Minor = b0 % divisor;
    v.Patch = b1;
    v.Text = std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Patch);
    return v;
}

std::pair<std::string, std::string> Device::BindUnitInfo(std::pair<uint8_t, uint8_t> firmware,
                                                         const std::vector<uint8_t>& identifier) {
    const std::string id = IdentifierText(identifier);
    const FirmwareVersion version = ParseFirmware(firmware.first, firmware.second);
    SetFirmware(version.Text);
    SetFirmwareMajor(version.Major);
    SetFormattedIDAndFirmware(id + " (ver. " + version.Text + ")");
    // Read untracked, so that a reactive computation calling this does not come to depend on the
    // address that it may itself write here.
    const auto address = platform::Untracked([this] { return _address.Get(); });
    if (address && address->empty()) SetAddress(version.Text);
    return {id, version.Text};
}

}  // namespace Models
