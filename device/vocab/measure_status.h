#pragma once
#include <cstdint>
#include <string>

// The status byte at the head of every continuous-measurement record. Bits 2, 4 and 5 are not decoded.
struct MeasureStatus {
    static constexpr uint8_t MaxPoints = 1;
    static constexpr uint8_t Timeout = 2;
    static constexpr uint8_t CentralPositionInZone = 8;
    static constexpr uint8_t Overflow = 64;
    static constexpr uint8_t MarkerNormal = 128;

    bool IsMaxPoints = false;
    bool IsTimeout = false;
    bool IsCentralPointInZone = false;
    bool IsOverflow = false;
    bool IsMarkerNormal = false;
    // The raw byte.
    uint8_t status = 0;

    MeasureStatus() = default;
    explicit MeasureStatus(uint8_t cmdStatus);

    static MeasureStatus MockStatus(bool isMax, bool isTimeout);

    // "MEAS_STS: {binary} -> MAX_POINTS: {b}, TIMEOUT: {b}, CENTRAL_POSITION: {b}, OVERFLOW: {b}, MARKER_NORMAL: {b}"
    std::string ToString() const;

    bool operator==(const MeasureStatus&) const = default;
};
