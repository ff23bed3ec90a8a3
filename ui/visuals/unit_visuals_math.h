#pragma once
// Small numeric rules shared by the unit widgets: float setters that ignore a value equal within
// rounding noise, and the shortest signed turn between two angles.
#include <QColor>

namespace Visuals {

// |a - b| < max(1e-6 * max(|a|, |b|), 8 * the smallest positive float).
bool ApproximatelyEqual(float a, float b);
// Squared RGBA distance (channels 0..1) below 1e-10.
bool ColorsEqual(const QColor& a, const QColor& b);
// The signed turn from `from` to `to` in degrees, in (-180, 180].
float ShortestTurn(float from, float to);
// The angle reduced into [0, 360).
float WrapDegrees(float angle);

}  // namespace Visuals
