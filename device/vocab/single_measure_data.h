#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "device/vocab/arvix_optic_device.h"
#include "device/vocab/measure_status.h"

// One 12-byte reading of a unit's continuous recording.
struct SingleMeasureData {
    static constexpr int32_t LASER_MAX_VALUE = 28672;
    static constexpr int32_t BYTES = 12;

    MeasureStatus Status;
    // Inclinometer components, scaled by 1000.
    int16_t X = 0;
    int16_t Y = 0;
    int16_t Z = 0;
    // Laser spot position, micrometres: LASER_MAX_VALUE minus the raw position the unit sends.
    // A raw value far beyond the detector stops at -32768 rather than wrapping round to a
    // positive Center, a spot on the other side.
    int16_t Center = 0;
    uint8_t MLevel = 0;
    uint16_t Distance = 0;

    // Decodes the little-endian wire layout from the first BYTES bytes.
    // Throws std::invalid_argument when fewer than BYTES bytes are given.
    static SingleMeasureData FromBytes(const uint8_t* data, size_t length);
    // A spot position worked out in 32 bits, held in 16 without wrapping round.
    static int16_t SaturatedCenter(int32_t center);

    std::pair<int16_t, int16_t> CosSin() const { return {X, Y}; }
    double Angle(const ArvixOpticDevice& device) const;
    std::pair<double, double> RealCosSin(const ArvixOpticDevice& device) const;

    bool operator==(const SingleMeasureData&) const = default;
};
