#pragma once
#include <cstdint>

#include "device/vocab/arvix_optic_device.h"

// One reading of one unit. The zero reading stands for a missing filtered reading.
struct UnitMeasurement {
    // Raw inclinometer pair as the unit reports it, scaled by 1000.
    int32_t Cos = 0;
    int32_t Sin = 0;
    // Where the other unit's laser spot falls on this unit's detector, mm.
    double LaserValue = 0.0;

    double Angle(const ArvixOpticDevice& device) const;
    double AngleRad(const ArvixOpticDevice& device) const;

    // The reading a unit of this descriptor reports at the given angle (degrees).
    static UnitMeasurement FromDegrees(const ArvixOpticDevice& device, double angle, double laserValue);

    bool operator==(const UnitMeasurement&) const = default;
};
