#pragma once

// An alignment result. Angularities ("fissures") are given as the gap they open over the coupling
// diameter, so all six values are lengths.
struct MeasurementResult {
    double VerticalFissure = 0.0;
    double VerticalFissureSpacerShaft = 0.0;
    double VerticalOffset = 0.0;
    double HorizontalFissure = 0.0;
    double HorizontalFissureSpacerShaft = 0.0;
    double HorizontalOffset = 0.0;

    // Replaces every field by RoundResultValue(field, digits) widened back to double, so a rounded
    // result carries the single-precision approximation of the decimal.
    void Round(int digits);

    // Rounds to digits decimals (0 to 15), midpoints away from zero, and narrows to float.
    // Throws std::out_of_range for digits outside 0..15.
    static float RoundResultValue(double value, int digits);

    bool operator==(const MeasurementResult&) const = default;
};
