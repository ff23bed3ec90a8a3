/*
 * Calculates alignment limits from speed and accuracy class, and finds the class that a result
 * reaches. Calc picks the formula by units and coupling; CreateTolerance turns its limits into a
 * tolerance, and CalcAchievedAccuracy compares a result with them. These two check the speed
 * first, and the formulas themselves expect a finite speed above 0.
 */
#include "alignment/models/tolerance_gost.h"

#include "alignment/models/argument_errors.h"

size_t ToleranceGOST::IndexOf(Accuracy accuracy) {
    const auto index = static_cast<int32_t>(accuracy);
    // The value indexes the coefficient tables directly, so a number cast from outside must be
    // stopped here.
    if (index < 0 || index >= static_cast<int32_t>(Accuracies.size())) throw ArgumentError("accuracy", "Unknown accuracy");
    return static_cast<size_t>(index);
}

float ToleranceGOST::RoundToTwoDecimals(float value) {
    if (!std::isfinite(value)) return value;
    const double scaled = static_cast<double>(value) * 100.0;
    return static_cast<float>(std::round(scaled) / 100.0);
}

ToleranceGOST::Limits ToleranceGOST::CalcGost(Accuracy accuracy, float rpm) {
    const auto [c1, c2] = COEFFICIENTS[IndexOf(accuracy)];
    // The factor is 1 at 3600 rpm and 2 at 900 rpm, where Standard gives 0.1524 and 0.10, rounded
    // to 0.15 and 0.10.
    const float f = std::sqrt(3600.0f / rpm);
    return {RoundToTwoDecimals(f * c1), RoundToTwoDecimals(f * c2)};
}

float ToleranceGOST::CalcSpacerShaft(Accuracy accuracy, Units units, float rpm) {
    const size_t i = IndexOf(accuracy);
    const float c = units == Units::Mm ? SPACER_SHAFT_COEFFICIENTS[i] : ANSI_AL[i];
    return RoundToTwoDecimals(c / std::sqrt(rpm / 1000.0f + 1.0f));
}

ToleranceGOST::Limits ToleranceGOST::CalcAnsi(Accuracy accuracy, bool isSpacerShaft, float rpm) {
    const size_t i = IndexOf(accuracy);
    float v = ANSI_AL[i] / std::sqrt(rpm / 1000.0f + 1.0f);
    if (!isSpacerShaft) v *= ANSI_K[i];
    // Both limits are rounded from the unrounded value. At 3000 rpm Standard gives 2.2 / 2 *
    // 0.5012381 = 0.5514, so the offset is 2.76; five times the rounded 0.55 would give 2.75.
    return {RoundToTwoDecimals(isSpacerShaft ? v : 5.0f * v), RoundToTwoDecimals(v)};
}

ToleranceGOST::Limits ToleranceGOST::Calc(Accuracy accuracy, Units units, bool isSpacerShaft, float rpm) {
    switch (units) {
        case Units::Mm:
            if (isSpacerShaft) {
                const float v = CalcSpacerShaft(accuracy, Units::Mm, rpm);
                return {v, v};
            }
            return CalcGost(accuracy, rpm);
        case Units::Inch: return CalcAnsi(accuracy, isSpacerShaft, rpm);
    }
    throw ArgumentOutOfRangeError("units", "Unsupported units");
}

std::optional<Models::Tolerance> ToleranceGOST::CreateTolerance(Accuracy accuracy, float rpm, Units units,
                                                                bool isSpacerShaft) {
    if (!IsValidRpm(rpm)) return std::nullopt;
    const auto [o, a] = Calc(accuracy, units, isSpacerShaft, rpm);
    // The factor applies to limits already rounded, and the products are not rounded again: 0.15
    // gives 0.225.
    return Models::Tolerance("GOST", rpm, 1.5f * o, 1.5f * a, o, a, "", 0, 0);
}

std::pair<bool, ToleranceGOST::Accuracy> ToleranceGOST::CalcAchievedAccuracy(float maxOffset, float maxAngle,
                                                                             float maxSpacer, Accuracy targetAccuracy,
                                                                             float rpm, Units units,
                                                                             bool isSpacerShaft) {
    if (!IsValidRpm(rpm)) return {false, Accuracy::Minimal};
    // Goes from the strictest class down, so the first match is the best one. In mm at 3600 rpm,
    // offset 0.06 and angle 0.04 miss High (0.05, 0.03) but meet Standard (0.08, 0.05); with High
    // as the target the answer is (false, Standard).
    for (auto it = Accuracies.rbegin(); it != Accuracies.rend(); ++it) {
        const Accuracy accuracy = *it;
        bool met;
        if (isSpacerShaft) {
            const float v = CalcSpacerShaft(accuracy, units, rpm);
            // With a spacer shaft the offset plays no part; both angles share one limit.
            met = maxAngle <= v && maxSpacer <= v;
        } else {
            const auto [o, a] = Calc(accuracy, units, false, rpm);
            met = maxOffset <= o && maxAngle <= a;
        }
        if (met) return {accuracy >= targetAccuracy, accuracy};
    }
    return {false, Accuracy::Minimal};
}
