#pragma once
// Constants and the length unit the alignment mathematics shares. The unit-angle conversions it
// rests on sit below the link, in device/vocab/unit_angle.h.
#include <cstdint>

namespace ArvixOpticAlgorithms {

// Clock positions of a projection set.
inline constexpr uint8_t PROJECTIONS_COUNT = 4;
// Offset of the detector inside a unit, mm.
inline constexpr double SENSOR_POSITION_CORRECTION = 15.0;
inline constexpr double MM_TO_INCH_COEFFICIENT = 25.4;

// Length unit of every length of a calculation.
enum class Units : int32_t { Mm = 0, Inch = 1 };

}  // namespace ArvixOpticAlgorithms
