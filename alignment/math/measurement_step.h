#pragma once
#include <utility>

#include "device/vocab/arvix_optic_device.h"
#include "device/vocab/unit_measurement.h"

// One completed step of a point method. Unlike every other pair of the maths these are (AOS, AOM).
struct MeasurementStep {
    std::pair<double, double> Rotations;    // (AOS angle, AOM angle), degrees
    std::pair<double, double> LaserValues;  // (AOS, AOM), mm

    MeasurementStep() = default;
    MeasurementStep(std::pair<double, double> rotations, std::pair<double, double> laserValues)
        : Rotations(rotations), LaserValues(laserValues) {}

    // Back to readings (AOM, AOS) with the given unit descriptors.
    std::pair<UnitMeasurement, UnitMeasurement> SeparateUnits(const ArvixOpticDevice& aom,
                                                              const ArvixOpticDevice& aos) const {
        return {UnitMeasurement::FromDegrees(aom, Rotations.second, LaserValues.second),
                UnitMeasurement::FromDegrees(aos, Rotations.first, LaserValues.first)};
    }

    bool operator==(const MeasurementStep&) const = default;
};
