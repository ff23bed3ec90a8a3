#pragma once
// How the measure command re-tunes a unit's accumulation time (its exposure) from the light level
// of the last reading, aiming at the level 170. Pure functions, safe on any thread.
#include <cstdint>

namespace ArvixOpticAlgorithms {

// Next accumulation time from the light level of the last reading: the time itself scaled by
// 170 / level, integer arithmetic. Result 1 to 65000.
uint32_t CalculateAccumulationTimeNew(uint8_t mLevel, uint32_t prevAccumulationTime);
// Next accumulation time: the exposure 1.4 t + 11.7 scaled by 170 / level, in double. Result 1 to 65000.
uint16_t CalculateAccumulationTimeOld(uint8_t mLevel, uint32_t prevAccumulationTime);

}  // namespace ArvixOpticAlgorithms
