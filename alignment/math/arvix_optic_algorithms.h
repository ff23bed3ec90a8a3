#pragma once
// The alignment mathematics: pure functions over small value records, safe on any thread.
#include <cstdint>
#include <utility>

#include "alignment/math/arvix_optic_device.h"

namespace ArvixOpticAlgorithms {

// Clock positions of a projection set.
inline constexpr uint8_t PROJECTIONS_COUNT = 4;
// Offset of the detector inside a unit, mm.
inline constexpr double SENSOR_POSITION_CORRECTION = 15.0;
inline constexpr double MM_TO_INCH_COEFFICIENT = 25.4;

// Length unit of every length of a calculation.
enum class Units : int32_t { Mm = 0, Inch = 1 };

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

// Next accumulation time from the light level of the last reading: the time itself scaled by
// 170 / level, integer arithmetic. Result 1 to 65000.
uint32_t CalculateAccumulationTimeNew(uint8_t mLevel, uint32_t prevAccumulationTime);
// Next accumulation time: the exposure 1.4 t + 11.7 scaled by 170 / level, in double. Result 1 to 65000.
uint16_t CalculateAccumulationTimeOld(uint8_t mLevel, uint32_t prevAccumulationTime);

}  // namespace ArvixOpticAlgorithms
