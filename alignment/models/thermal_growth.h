#pragma once
// Thermal growth to compensate: offsets in the job's length unit, angles in the angularity unit of
// the results. Every setter reports a change, also of an equal value, so the setup saves it.
#include <tuple>
#include <vector>

#include "platform/core/event.h"

class ThermalGrowth {
public:
    using Tuple = std::tuple<double, double, double, double>;

    ThermalGrowth() = default;
    ThermalGrowth(const ThermalGrowth&) = delete;
    ThermalGrowth& operator=(const ThermalGrowth&) = delete;

    double VerticalOffset() const { return _verticalOffset; }
    double VerticalAngle() const { return _verticalAngle; }
    double HorizontalOffset() const { return _horizontalOffset; }
    double HorizontalAngle() const { return _horizontalAngle; }
    void SetVerticalOffset(double value);
    void SetVerticalAngle(double value);
    void SetHorizontalOffset(double value);
    void SetHorizontalAngle(double value);

    // Entries 0 to 3 in the order of ToTuple, without an event; missing entries read as 0.
    void Initialize(const std::vector<double>& values);
    // (vertical offset, vertical angle, horizontal offset, horizontal angle).
    Tuple ToTuple() const { return {_verticalOffset, _verticalAngle, _horizontalOffset, _horizontalAngle}; }

    platform::Event<> OnChanged;

private:
    double _verticalOffset = 0.0;
    double _verticalAngle = 0.0;
    double _horizontalOffset = 0.0;
    double _horizontalAngle = 0.0;
};
