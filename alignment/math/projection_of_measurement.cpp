/*
 * Evaluates Amplitude * cos(theta - Phase) at the four clock positions for both units, leaving out
 * the shift. An amplitude of 2 with phase 0 gives 2, 0, -2, 0.
 */
#include "alignment/math/projection_of_measurement.h"

#include <cmath>
#include <stdexcept>

namespace {

double ProjectAt(ClockPositions position, const MeasurementVector& v) {
    switch (position) {
        case ClockPositions::Twelve: return v.Amplitude * std::cos(v.Phase);
        // At 90 degrees cos(theta - Phase) turns into sin(Phase); Six and Nine are Twelve and
        // Three negated.
        case ClockPositions::Three: return v.Amplitude * std::sin(v.Phase);
        case ClockPositions::Six: return -v.Amplitude * std::cos(v.Phase);
        case ClockPositions::Nine: return -v.Amplitude * std::sin(v.Phase);
    }
    throw std::out_of_range("position");
}

}  // namespace

ProjectionOfMeasurement ProjectionOfMeasurement::CreateFromVectors(ClockPositions position, const MeasurementVector& m,
                                                                   const MeasurementVector& s) {
    return ProjectionOfMeasurement{position, ProjectAt(position, m), ProjectAt(position, s)};
}
