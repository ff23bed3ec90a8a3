/*
 * Lengthens the time after a reading darker than 170 and shortens it after a brighter one; a level
 * of 255 or an out-of-range previous time restarts from 1.
 */
#include "device/link/accumulation_time.h"

namespace ArvixOpticAlgorithms {

uint32_t CalculateAccumulationTimeNew(uint8_t mLevel, uint32_t prevAccumulationTime) {
    if (mLevel == 255 || prevAccumulationTime == 0 || prevAccumulationTime > 64999) return 1;
    // The guard keeps the product within 32 bits. Time 100 at level 85 gives 200; level 0 ends as
    // 1.
    uint32_t t = mLevel == 0 ? 0u : prevAccumulationTime * 170u / mLevel;
    if (t >= 65535u) return 65000;
    if (t <= 1u) return 1;
    return t;
}

uint16_t CalculateAccumulationTimeOld(uint8_t mLevel, uint32_t prevAccumulationTime) {
    if (mLevel == 255 || prevAccumulationTime == 0 || prevAccumulationTime >= 65000) return 1;
    double x = ((static_cast<double>(prevAccumulationTime) * 1.4 + 1.7 + 10.0) / static_cast<double>(mLevel) * 170.0 -
                10.0 - 1.7) /
               1.4;
    // Level 0 divides to infinity, which lands here and gives 65000.
    if (!(x < 65535.0)) x = 65000.0;
    if (x < 1.0) x = 1.0;
    return static_cast<uint16_t>(x);
}

}  // namespace ArvixOpticAlgorithms
