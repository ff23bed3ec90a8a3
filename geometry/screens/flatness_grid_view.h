#pragma once
// The screens' view of the 3D grid and head, served by the geometry 3D layer: the grid view's
// operations and spacing fields over FlatnessView, and the measuring head over the grid. The head
// keeps the grid point it was sent to: a point the view's grid does not hold yet is not moved
// to, and after every rebuild of the view the head is placed again over that point.
#include <map>
#include <memory>

#include "geometry/screens/grid_view.h"
#include "geometry/views/flatness_view.h"
#include "geometry/views/measuring_head_placement.h"
#include "platform/qt/tween.h"

namespace Geometry {

class FlatnessDimensionField : public IDimensionField {
public:
    explicit FlatnessDimensionField(DimensionField& field) : _field(field) {}
    int Id() const override { return _field.Id(); }
    DimensionAxisType Axis() const override { return _field.Axis(); }
    QString Value() const override { return QString::fromStdString(_field.Value()); }
    void SetValue(const QString& text) override { _field.SetValue(text.toStdString()); }
    void SetActiveField(bool active) override { _field.SetActiveField(active); }
    DimensionField& Field() const { return _field; }

private:
    DimensionField& _field;
};

class FlatnessGridView : public IGridView {
public:
    explicit FlatnessGridView(FlatnessView& view) : _view(view) {}

    void SetSize(int horizontal, int vertical) override { _view.SetSize(horizontal, vertical); }
    void SetActiveDimensionFields(bool isActive) override { _view.SetActiveDimensionFields(isActive); }
    void SetActiveOrbitCamera(bool isActive) override { _view.SetActiveOrbitCamera(isActive); }
    IDimensionField* GetDimensionField(DimensionAxisType axis, int id) override;
    std::vector<IDimensionField*> GetDimensionFields(DimensionAxisType axis) override;
    // A point the view does not hold yet (the setup ran ahead of the view) answers the nearest
    // laid-out point; the head is placed again once the view has rebuilt.
    Vec3 GetPointPosition(GridPoint point) override;

    // The screens' handle of a field of the view.
    IDimensionField* Adapter(DimensionField* field);
    FlatnessView& View() const { return _view; }
    // The point whose position was asked for last (the head's target).
    GridPoint LastAskedPoint() const { return _lastAsked; }

private:
    FlatnessView& _view;
    std::map<const DimensionField*, std::unique_ptr<FlatnessDimensionField>> _adapters;
    GridPoint _lastAsked;
};

class MeasuringHead3D : public IMeasuringHead {
public:
    static constexpr int SHOW_MS = 500;
    static constexpr int HIDE_MS = 400;

    // The head model: a body and a lens in the movable unit's colour, under parent, inactive.
    static platform::scene3d::Node& MakeHeadModel(platform::scene3d::Scene& scene, platform::scene3d::Node& parent);

    MeasuringHead3D(FlatnessGridView& grid, platform::scene3d::Node& head, platform::scene3d::VirtualCamera* camera);
    ~MeasuringHead3D() override;

    bool IsActive() const override { return _head.ActiveSelf(); }
    void MoveTo(Vec3 target, bool animate) override;
    void Show() override;
    void Hide() override;
    void SetCameraPriority(int priority) override;

    platform::scene3d::Node& Head() const { return _head; }
    const MeasuringHeadPlacement& Placement() const { return _placement; }

private:
    FlatnessGridView& _grid;
    platform::scene3d::Node& _head;
    platform::scene3d::VirtualCamera* _camera;
    platform::scene3d::Vec3 _defaultScale;
    MeasuringHeadPlacement _placement;
    platform::tween::Tween _scaleTween;
    platform::tween::Tween _moveTween;
};

}  // namespace Geometry
