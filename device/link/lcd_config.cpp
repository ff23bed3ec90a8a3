/*
 * Serialises the display contents into the payload of the display command: two single bytes, four
 * scaled values, then four tolerance bytes.
 */
#include "device/link/lcd_config.h"

#include <cmath>

#include "core/utils/truncation.h"
#include "device/link/byte_order.h"

namespace DeviceLink {

namespace {
// The units take 16 bits; a value beyond them keeps only its low 16 bits of the 32-bit integer.
void PutScaled(std::vector<uint8_t>& out, float value) {
    // For example 1.5 becomes 150 and goes out as 00 96; -1.5 becomes -150 and goes out as FF 6A.
    const float scaled = value * 100.0f;
    int32_t whole = 0;
    // Positive infinity is sent as 0 and does not reach the truncation.
    if (!(std::isinf(scaled) && scaled > 0)) whole = Libraries::TruncateToInt32(scaled);
    ByteOrder::PutU16BE(out, static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFF));
}
}  // namespace

std::vector<uint8_t> LCDConfig::AsBytes() const {
    std::vector<uint8_t> out;
    // 2 + 4 x 2 + 4 = 14 bytes.
    out.reserve(14);
    out.push_back(static_cast<uint8_t>(ScreenType));
    out.push_back(Reserved);
    PutScaled(out, HorizontalOffset);
    PutScaled(out, HorizontalAngle);
    PutScaled(out, VerticalOffset);
    PutScaled(out, VerticalAngle);
    out.push_back(static_cast<uint8_t>(HorizontalOffsetTolerance));
    out.push_back(static_cast<uint8_t>(HorizontalAngleTolerance));
    out.push_back(static_cast<uint8_t>(VerticalOffsetTolerance));
    out.push_back(static_cast<uint8_t>(VerticalAngleTolerance));
    return out;
}

}  // namespace DeviceLink
