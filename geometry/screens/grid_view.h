#pragma once
// What the screens need of the 3D grid view and of the measuring head standing over it: the grid
// follows the setup, shows its spacing fields on the setup screens, gives point positions, and
// turns its camera by touch. The 3D layer implements these and installs the instances.
#include <QString>
#include <vector>

#include "geometry/model/dimension_axis_type.h"
#include "geometry/model/grid_point.h"

namespace Geometry {

struct Vec3 {
    float X = 0;
    float Y = 0;
    float Z = 0;
    bool operator==(const Vec3&) const = default;
};

// One spacing field of the grid: the gap Id on its axis, with the text it shows.
class IDimensionField {
public:
    virtual ~IDimensionField() = default;
    virtual int Id() const = 0;
    virtual DimensionAxisType Axis() const = 0;
    virtual QString Value() const = 0;
    virtual void SetValue(const QString& text) = 0;
    // Highlights the field and moves the view to it (or lets go of it).
    virtual void SetActiveField(bool active) = 0;
};

class IGridView {
public:
    virtual ~IGridView() = default;
    static IGridView* Instance() { return _instance; }
    static IGridView* SetInstance(IGridView* view) {
        auto* old = _instance;
        _instance = view;
        return old;
    }

    virtual void SetSize(int horizontal, int vertical) = 0;
    virtual void SetActiveDimensionFields(bool isActive) = 0;
    virtual void SetActiveOrbitCamera(bool isActive) = 0;
    // Null outside the laid-out fields.
    virtual IDimensionField* GetDimensionField(DimensionAxisType axis, int id) = 0;
    virtual std::vector<IDimensionField*> GetDimensionFields(DimensionAxisType axis) = 0;
    // The point must lie inside the grid.
    virtual Vec3 GetPointPosition(GridPoint point) = 0;

private:
    static inline IGridView* _instance = nullptr;
};

// The 3D head of the measuring unit over the current point.
class IMeasuringHead {
public:
    virtual ~IMeasuringHead() = default;
    virtual bool IsActive() const = 0;
    // Glides there (0.3 s, in-out sine) when animate, else jumps.
    virtual void MoveTo(Vec3 target, bool animate) = 0;
    // Activates and scales in (0.5 s, in-out back).
    virtual void Show() = 0;
    // Scales out (0.4 s, in-out back), then deactivates.
    virtual void Hide() = 0;
    // The camera of the measuring view: priority 2 makes it live, 0 lets go.
    virtual void SetCameraPriority(int priority) = 0;
};

}  // namespace Geometry
