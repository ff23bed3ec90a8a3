/*
 * Turns a unit type into fixed text, with a fallback after the switch.
 */
#include "device/vocab/ao_device_type.h"

const char* AoDeviceTypeName(AoDeviceType type) {
    switch (type) {
        case AoDeviceType::Aom: return "Aom";
        case AoDeviceType::Aos: return "Aos";
        case AoDeviceType::Both: return "Both";
    }
    return "Unknown";
}
