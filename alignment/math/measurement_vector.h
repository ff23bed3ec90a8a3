#pragma once

// The sine fitted to one unit's readings over its rotation:
// value(theta) = Shift + Amplitude * cos(theta - Phase), theta and Phase in radians.
struct MeasurementVector {
    double Amplitude = 0.0;
    double Phase = 0.0;
    double Shift = 0.0;

    MeasurementVector() = default;
    MeasurementVector(double amplitude, double phase, double shift) : Amplitude(amplitude), Phase(phase), Shift(shift) {}

    bool operator==(const MeasurementVector&) const = default;
};
