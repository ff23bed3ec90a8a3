#pragma once
#include <cstdint>

#include "alignment/math/measurement_vector.h"

// The unit angles 0, 90, 180 and 270 degrees.
enum class ClockPositions : int32_t { Twelve = 0, Three = 1, Six = 2, Nine = 3 };

// Both fitted sines at one clock position, without their shifts.
struct ProjectionOfMeasurement {
    ClockPositions Position = ClockPositions::Twelve;
    double AomLaserValue = 0.0;
    double AosLaserValue = 0.0;

    // Throws std::out_of_range naming "position" for a value outside the four positions.
    static ProjectionOfMeasurement CreateFromVectors(ClockPositions position, const MeasurementVector& m,
                                                     const MeasurementVector& s);

    bool operator==(const ProjectionOfMeasurement&) const = default;
};
