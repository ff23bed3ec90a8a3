#pragma once
// What a unit's display shows: the 14-byte payload of the display command.
#include <cstdint>
#include <vector>

namespace DeviceLink {

enum class LCDScreenType : uint8_t { Info = 0, Result = 1, Charts = 2 };
enum class LCDTolerance : uint8_t { Good = 0, Normal = 1, Bad = 2 };

struct LCDConfig {
    // The four values go as value x 100 in single precision, truncated, high byte first.
    std::vector<uint8_t> AsBytes() const;

    bool operator==(const LCDConfig&) const = default;

    LCDScreenType ScreenType = LCDScreenType::Info;
    uint8_t Reserved = 0;
    float HorizontalOffset = 0.0f;
    float HorizontalAngle = 0.0f;
    float VerticalOffset = 0.0f;
    float VerticalAngle = 0.0f;
    LCDTolerance HorizontalOffsetTolerance = LCDTolerance::Good;
    LCDTolerance HorizontalAngleTolerance = LCDTolerance::Good;
    LCDTolerance VerticalOffsetTolerance = LCDTolerance::Good;
    LCDTolerance VerticalAngleTolerance = LCDTolerance::Good;
};

}  // namespace DeviceLink
