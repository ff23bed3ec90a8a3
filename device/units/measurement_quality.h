#pragma once
#include <cstdint>

// Quality of a unit's last laser reading.
enum class MeasurementQuality : int32_t {
    Normal = 0,      // the spot lies in the detector's central zone
    Caution = 1,     // read normally, outside the central zone
    Alert = 2,       // the detector is overloaded
    Unreliable = 3,  // no normal marker found
};
