/*
 * The tolerance tests compare strictly, and the angle helpers fold out whole turns before settling
 * the ends of their ranges.
 */
#include "ui/visuals/unit_visuals_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Visuals {

bool ApproximatelyEqual(float a, float b) {
    const float tolerance =
        std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8.0f * std::numeric_limits<float>::min());
    return std::abs(a - b) < tolerance;
}

bool ColorsEqual(const QColor& a, const QColor& b) {
    const float dr = a.redF() - b.redF();
    const float dg = a.greenF() - b.greenF();
    const float db = a.blueF() - b.blueF();
    const float da = a.alphaF() - b.alphaF();
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

float ShortestTurn(float from, float to) {
    float d = to - from;
    // Floor also lifts negative differences: 350 to 10 gives -340, which becomes 20.
    d = std::clamp(d - 360.0f * std::floor(d / 360.0f), 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float WrapDegrees(float angle) {
    float a = std::fmod(angle, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, outside the range.
    return a >= 360.0f ? 0.0f : a;
}

}  // namespace Visuals
