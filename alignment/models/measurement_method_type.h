/*
 * Numbers the measurement methods; MeasurementInfo keeps one as its Type.
 */
#pragma once
#include <cstdint>

enum class MeasurementMethodType : int32_t {
    Oclock = 0,
    MirelAngle = 1,
    MirelPoints = 2,
    MirelSpin = 3,
    MirelSector = 4,
    LiveAlignment = 99,
};
