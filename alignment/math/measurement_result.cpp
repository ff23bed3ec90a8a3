/*
 * Rounds the six values of a result in decimal and stores them at single precision. Round passes
 * each field through RoundResultValue, which scales by a power of ten, rounds the whole part and
 * scales back.
 */
#include "alignment/math/measurement_result.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Beyond this a double has no fractional digits left to round.
constexpr double ROUND_LIMIT = 1e16;

}  // namespace

float MeasurementResult::RoundResultValue(double value, int digits) {
    // The check also guards the index into the table of 16 powers.
    if (digits < 0 || digits > 15) throw std::out_of_range("digits");
    // Infinity and not-a-number fail this comparison and pass through unrounded.
    if (std::fabs(value) < ROUND_LIMIT) {
        double power = POWERS_OF_TEN[digits];
        double scaled = value * power;
        double whole = 0.0;
        double fraction = std::modf(scaled, &whole);
        // The fraction carries the sign of the value: 0.125 at 2 digits scales to 12.5 and becomes
        // 0.13, -0.125 becomes -0.13.
        if (std::fabs(fraction) >= 0.5) whole += fraction > 0.0 ? 1.0 : -1.0;
        value = whole / power;
    }
    return static_cast<float>(value);
}

void MeasurementResult::Round(int digits) {
    VerticalFissure = RoundResultValue(VerticalFissure, digits);
    VerticalFissureSpacerShaft = RoundResultValue(VerticalFissureSpacerShaft, digits);
    VerticalOffset = RoundResultValue(VerticalOffset, digits);
    HorizontalFissure = RoundResultValue(HorizontalFissure, digits);
    HorizontalFissureSpacerShaft = RoundResultValue(HorizontalFissureSpacerShaft, digits);
    HorizontalOffset = RoundResultValue(HorizontalOffset, digits);
}
