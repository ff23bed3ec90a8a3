#pragma once
// Tolerances calculated from the machine speed and an accuracy class: the metric formulas, the
// inch (ANSI) ones and the spacer-shaft one. All arithmetic is single precision.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "alignment/math/arvix_optic_algorithms.h"
#include "alignment/models/tolerance.h"
#include "core/utils/math_utils.h"

class ToleranceGOST {
public:
    enum class Accuracy : int32_t { Minimal = 0, Standard = 1, High = 2 };
    static constexpr std::array<Accuracy, 3> Accuracies{Accuracy::Minimal, Accuracy::Standard, Accuracy::High};
    static constexpr Accuracy DEFAULT_ACCURACY = Accuracy::Standard;

    using Units = ArvixOpticAlgorithms::Units;
    // (offset, angularity) limits.
    using Limits = std::pair<float, float>;

    // Offset and angularity coefficients by accuracy, Minimal first.
    static constexpr std::array<Limits, 3> COEFFICIENTS{{{0.1016f, 0.08f}, {0.0762f, 0.05f}, {0.0508f, 0.03f}}};
    static constexpr std::array<float, 3> SPACER_SHAFT_COEFFICIENTS{0.45f, 0.22f, 0.12f};
    static constexpr std::array<float, 3> ANSI_AL{4.5f, 2.2f, 1.2f};
    static constexpr std::array<float, 3> ANSI_K{0.4594683f, 0.5012381f, 0.4594683f};

    // The formulas divide by the speed or take a root of it: only a finite speed above 0 gives
    // finite limits. Without one there is no calculated tolerance.
    static bool IsValidRpm(float rpm) { return std::isfinite(rpm) && rpm > 0.0f; }

    // Excellent limits from the formulas, acceptable ones 1.5 times them, a new id each time;
    // none without a valid speed.
    static std::optional<Models::Tolerance> CreateTolerance(Accuracy accuracy, float rpm, Units units,
                                                            bool isSpacerShaft);

    static Limits Calc(Accuracy accuracy, Units units, bool isSpacerShaft, float rpm);
    static Limits CalcGost(Accuracy accuracy, float rpm);
    static Limits CalcAnsi(Accuracy accuracy, bool isSpacerShaft, float rpm);
    static float CalcSpacerShaft(Accuracy accuracy, Units units, float rpm);

    // Half away from zero to two decimals, as a 32-bit float.
    static float RoundToTwoDecimals(float value);

    // The highest accuracy whose (unscaled) formula limits the result meets, and whether it is at
    // least the target; (false, Minimal) when none is met or the speed is not valid. Works on any
    // record with the six result values.
    template <class Result>
    static std::pair<bool, Accuracy> CalcAchievedAccuracy(const Result& result, Accuracy targetAccuracy, float rpm,
                                                          Units units, bool isSpacerShaft) {
        using Libraries::MathUtils;
        const float maxOffset = MathUtils::MaxAbs(static_cast<float>(result.VerticalOffset),
                                                  static_cast<float>(result.HorizontalOffset));
        const float maxAngle = MathUtils::MaxAbs(static_cast<float>(result.VerticalFissure),
                                                 static_cast<float>(result.HorizontalFissure));
        const float maxSpacer = isSpacerShaft
                                    ? MathUtils::MaxAbs(static_cast<float>(result.VerticalFissureSpacerShaft),
                                                        static_cast<float>(result.HorizontalFissureSpacerShaft))
                                    : 0.0f;
        return CalcAchievedAccuracy(maxOffset, maxAngle, maxSpacer, targetAccuracy, rpm, units, isSpacerShaft);
    }

    static std::pair<bool, Accuracy> CalcAchievedAccuracy(float maxOffset, float maxAngle, float maxSpacer,
                                                          Accuracy targetAccuracy, float rpm, Units units,
                                                          bool isSpacerShaft);

private:
    static size_t IndexOf(Accuracy accuracy);
};
