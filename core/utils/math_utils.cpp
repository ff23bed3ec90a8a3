/*
 * Wraps angles into one turn and derives closeness scores, scaled ratios and running sums from its
 * arguments alone, with no state kept. Both proximity functions measure the shorter way round the
 * circle through Distance, which normalizes its inputs, so angles may be negative or span several
 * turns.
 */
#include "core/utils/math_utils.h"

#include <algorithm>
#include <cmath>

namespace Libraries {

namespace {
template <class T>
T Normalize(T angle) {
    // fmod keeps the sign of the angle: -30 stays -30 and becomes 330 below.
    T r = std::fmod(angle, T(360));
    if (r < 0) r += T(360);
    // fmod of a tiny negative number plus 360 can round to 360 itself.
    if (r >= T(360)) r = 0;
    return r;
}
float Distance(float a, float b) {
    float d = std::fabs(Normalize(a) - Normalize(b));
    // 350 and 10 differ by 340, but the shorter way round is 20.
    if (d > 180.0f) d = 360.0f - d;
    return d;
}
}  // namespace

float MathUtils::NormalizeAngle(float angle) { return Normalize(angle); }
double MathUtils::NormalizeAngle(double angle) { return Normalize(angle); }

float MathUtils::CalculateRotationProximity(float currentRotation, float targetRotation, float boundary,
                                            float accuracy) {
    float d = Distance(currentRotation, targetRotation);
    // Inside the accuracy band the score is full. Outside it falls linearly with distance:
    // boundary 45 and distance 9 give 0.8, and 45 or more gives 0.
    if (d <= accuracy) return 1.0f;
    return std::clamp(1.0f - d / boundary, 0.0f, 1.0f);
}

std::pair<float, float> MathUtils::CalculateRotationProximityTwoPoints(float currentRotation, float targetRotation,
                                                                       float boundary, float accuracy) {
    float c = Normalize(currentRotation);
    float t = Normalize(targetRotation);
    float o = std::fmod(t + 180.0f, 360.0f);
    float dT = Distance(c, t);
    // The target is tested before its opposite, so it wins if the accuracy is wide enough to cover
    // both. A hit on either one forces the other score to 0.
    if (dT <= accuracy) return {1.0f, 0.0f};
    float dO = Distance(c, o);
    if (dO <= accuracy) return {0.0f, 1.0f};
    // Both scores can be positive when the boundary exceeds 90: distances 60 and 120 with boundary
    // 180 give about 0.67 and 0.33.
    return {std::clamp(1.0f - dT / boundary, 0.0f, 1.0f), std::clamp(1.0f - dO / boundary, 0.0f, 1.0f)};
}

float MathUtils::NormalizeToRange(float currentNumber, float maximumLimit, bool limit) {
    float v = currentNumber / maximumLimit;
    return limit ? std::clamp(v, -1.0f, 1.0f) : v;
}

double MathUtils::NormalizeToRange(double currentNumber, double maximumLimit, bool limit) {
    double v = currentNumber / maximumLimit;
    return limit ? std::clamp(v, -1.0, 1.0) : v;
}

namespace {
template <class T>
std::vector<T> CumSumImpl(const std::vector<T>& delta, int len) {
    std::vector<T> out(static_cast<size_t>(std::max(len, 0)), T(0));
    // Reads delta up to index len - 2, so delta needs at least len - 1 elements. {2, 3, 4} with
    // len 4 gives {0, 2, 5, 9}.
    for (int i = 1; i < len; ++i) out[static_cast<size_t>(i)] = out[static_cast<size_t>(i - 1)] + delta[static_cast<size_t>(i - 1)];
    return out;
}
}  // namespace

std::vector<float> MathUtils::CumSum(const std::vector<float>& delta, int len) { return CumSumImpl(delta, len); }
std::vector<double> MathUtils::CumSum(const std::vector<double>& delta, int len) { return CumSumImpl(delta, len); }

float MathUtils::MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
double MathUtils::MaxAbs(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

std::pair<float, float> MathUtils::AngleToVector(float angleDeg) {
    // The quarter-turn shift makes 0 degrees point to (0, -1) and 90 degrees to (1, 0), within
    // rounding.
    float rad = (angleDeg - 90.0f) * (3.14159265f / 180.0f);
    return {std::cos(rad), std::sin(rad)};
}

int MathUtils::FindFirstPositive(const std::vector<float>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] > 0) return static_cast<int>(i);
    // No element is above zero; zeros do not count, and an empty list ends here too.
    return -1;
}

}  // namespace Libraries
