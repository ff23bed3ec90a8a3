#pragma once
// A unit's rotation from its raw inclinometer pair and back, with the unit's own corrections.
// Every reading goes through these: the link's replies, the unit model, the simulated units and
// the mathematics. Pure functions, safe on any thread.
#include <cstdint>
#include <utility>

#include "device/vocab/arvix_optic_device.h"

namespace ArvixOpticAlgorithms {

// Wraps into [0, 360): the remainder that keeps the sign of angle, plus 360 when negative.
double NormalizeAngle(double angle);
// Wraps into [0, 2 pi) the same way.
double NormalizeRadians(double angle);

// Corrects the sine for the non-orthogonal inclinometer axes; the cosine is unchanged.
std::pair<double, double> CalculateRealCosSin(const ArvixOpticDevice& device, double cos, double sin);

// Unit angle of a raw inclinometer pair, degrees in [0, 360).
double ConvertDeviceInclinometerDataToDegrees(const ArvixOpticDevice& device, double cos, double sin);
// Unit angle of a raw inclinometer pair, radians in [0, 2 pi).
double ConvertDeviceInclinometerDataToRadians(const ArvixOpticDevice& device, double cos, double sin);
// The raw pair a unit of this descriptor reports at the given angle (degrees).
std::pair<int16_t, int16_t> ConvertDegreesToCosSin(const ArvixOpticDevice& device, double angle);

}  // namespace ArvixOpticAlgorithms
