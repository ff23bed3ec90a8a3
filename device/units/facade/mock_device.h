#pragma once
// The parameters of one simulated unit, given by the scene; rotation, laser value and distance
// are also written by the simulation.
#include "device/link/bluetooth_connection_qulaity.h"

namespace DeviceUnits {

struct MockDevice {
    float battery = 100.0f;
    DeviceLink::BluetoothConnectionQulaity connectionQaulity = DeviceLink::BluetoothConnectionQulaity::Excellent;
    // Degrees.
    float rotation = 0.0f;
    // Offset of the laser reading, mm.
    float laserValue = 1.25f;
    float distance = 100.0f;
    // Sine of the laser reading over the rotation: amplitude in mm, phase in degrees.
    float amplitude = 0.0f;
    float phase = 0.0f;
    // Half-widths of the uniform noise on the amplitude (mm) and of the jitter on the angle (degrees).
    float rndAmplitudeFactor = 0.0f;
    float rndPhaseFactor = 0.0f;
    // Handed to the unit model as its axes shift and orthogonality on every angle query.
    float inclinometerCorrection = 0.0f;
    float orthogonalCorrection = 0.0f;
};

}  // namespace DeviceUnits
