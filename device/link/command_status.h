#pragma once
// The status byte at the head of every unit reply.
#include <cstdint>
#include <string>

#include "device/vocab/measure_status.h"

namespace DeviceLink {

struct CommandStatus {
    static constexpr uint8_t Done = 1;
    static constexpr uint8_t Error = 2;
    static constexpr uint8_t LaserOn = 4;
    static constexpr uint8_t CentralPositionInZone = 8;
    static constexpr uint8_t RedLedOn = 16;
    static constexpr uint8_t GreenLedOn = 32;
    static constexpr uint8_t Overflow = 64;
    static constexpr uint8_t MarkerNormal = 128;

    CommandStatus() = default;
    CommandStatus(uint8_t cmdStatus, bool isUnit);

    // The status of every simulated reply.
    static CommandStatus MockStatus();

    void SetType(bool isUnit) { _isUnit = isUnit; }
    bool IsUnit() const { return _isUnit; }
    MeasureStatus ToMeasureStatus() const;
    std::string ToString() const;

    bool operator==(const CommandStatus&) const = default;

private:
    // Built from a unit reply: selects the long text form.
    bool _isUnit = false;

public:
    bool IsDone = false;
    bool IsError = false;
    bool IsLaserOn = false;
    bool IsCentralPointInZone = false;
    bool IsRedLedOn = false;
    bool IsGreenLedOn = false;
    bool IsOverflow = false;
    bool IsMarkerNormal = false;
    uint8_t status = 0;
};

}  // namespace DeviceLink
