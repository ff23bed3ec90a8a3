#pragma once
#include <optional>
#include <string>

#include "core/ao_array.h"
#include "device/vocab/arvix_optic_device.h"
#include "device/vocab/measure_status.h"
#include "device/vocab/unit_measurement.h"

// One unit's view over a sample store: references to that unit's five arrays, not copies, so it
// must not outlive the store it was taken from.
class UnitMeasurementsSoA {
public:
    UnitMeasurementsSoA(const ArvixOpticDevice& device, const Libraries::AOArray<MeasureStatus>& statuses,
                        const Libraries::AOArray<double>& cos, const Libraries::AOArray<double>& sin,
                        const Libraries::AOArray<double>& laserValues, const Libraries::AOArray<double>& distance)
        : Device(device), Statuses(statuses), Cos(cos), Sin(sin), LaserValues(laserValues), Distance(distance) {}

    ArvixOpticDevice Device;
    const Libraries::AOArray<MeasureStatus>& Statuses;
    const Libraries::AOArray<double>& Cos;
    const Libraries::AOArray<double>& Sin;
    const Libraries::AOArray<double>& LaserValues;
    const Libraries::AOArray<double>& Distance;

    int32_t Count() const { return LaserValues.Count(); }
    // Unit angle of sample i; an index at or past the count raises the array's error.
    double Angle(int32_t i) const;
    double AngleRad(int32_t i) const;
    // Nothing when i is not a sample index; the raw pair truncated toward zero.
    std::optional<UnitMeasurement> GetUnitMeasurement(int32_t i) const;
    // "Aom: (A:12.3,L:0.46)(A:90.0,L:-1.20)\n" for the developer log.
    std::string ToString() const;
};
