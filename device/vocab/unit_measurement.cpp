/*
 * Links a raw inclinometer pair to unit angles through ArvixOpticAlgorithms. A pair means an angle
 * only together with a device's corrections, so both directions need the same device.
 */
#include "device/vocab/unit_measurement.h"

#include "device/vocab/unit_angle.h"

double UnitMeasurement::Angle(const ArvixOpticDevice& device) const {
    return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(device, Cos, Sin);
}

double UnitMeasurement::AngleRad(const ArvixOpticDevice& device) const {
    return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToRadians(device, Cos, Sin);
}

UnitMeasurement UnitMeasurement::FromDegrees(const ArvixOpticDevice& device, double angle, double laserValue) {
    auto [c, s] = ArvixOpticAlgorithms::ConvertDegreesToCosSin(device, angle);
    return UnitMeasurement{c, s, laserValue};
}
