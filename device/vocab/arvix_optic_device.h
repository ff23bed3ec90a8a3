#pragma once
#include "device/vocab/ao_device_type.h"

// One measuring unit as the link and the mathematics see it: its type and the inclinometer
// calibration read from the unit.
struct ArvixOpticDevice {
    AoDeviceType Type = AoDeviceType::Aom;
    // Non-orthogonality of the two inclinometer axes.
    float OrthogonalAxesCorrection = 0.0f;
    // Angular offset of the inclinometer, tenths of a degree.
    float AxesShift = 0.0f;
};
