/*
 * Stores four compensation values and reports edits to them. Each setter assigns before it invokes
 * OnChanged, so a listener reading the object sees the new value, while Initialize fills all four
 * silently and loading does not count as an edit.
 */
#include "alignment/models/thermal_growth.h"

void ThermalGrowth::SetVerticalOffset(double value) {
    _verticalOffset = value;
    OnChanged.Invoke();
}

void ThermalGrowth::SetVerticalAngle(double value) {
    _verticalAngle = value;
    OnChanged.Invoke();
}

void ThermalGrowth::SetHorizontalOffset(double value) {
    _horizontalOffset = value;
    OnChanged.Invoke();
}

void ThermalGrowth::SetHorizontalAngle(double value) {
    _horizontalAngle = value;
    OnChanged.Invoke();
}

void ThermalGrowth::Initialize(const std::vector<double>& values) {
    const auto at = [&values](size_t i) { return i < values.size() ? values[i] : 0.0; };
    _verticalOffset = at(0);
    _verticalAngle = at(1);
    _horizontalOffset = at(2);
    _horizontalAngle = at(3);
}
