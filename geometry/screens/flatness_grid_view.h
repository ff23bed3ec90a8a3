#pragma once
// The 3D grid view and the measuring head as the screens use them, and the taps on the view
// routed to the screens.
#include <map>
#include <memory>

#include "geometry/screens/grid_view.h"
#include "geometry/views/flatness_view.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/scene.h"

namespace Geometry {

class ScreenManager;

class FlatnessGridView : public IGridView {
public:
    explicit FlatnessGridView(FlatnessView& view);
    ~FlatnessGridView() override;

    void SetSize(int horizontal, int vertical) override { _view.SetSize(horizontal, vertical); }
    void SetActiveDimensionFields(bool isActive) override { _view.SetActiveDimensionFields(isActive); }
    void SetActiveOrbitCamera(bool isActive) override { _view.SetActiveOrbitCamera(isActive); }
    IDimensionField* GetDimensionField(DimensionAxisType axis, int id) override;
    std::vector<IDimensionField*> GetDimensionFields(DimensionAxisType axis) override;
    Vec3 GetPointPosition(GridPoint point) override;

    // The screens' side of a 3D field (pooled fields keep their objects, so one wrapper each).
    IDimensionField* Wrap(DimensionField* field);

    // Taps on spacing fields open the spacing screen on them; taps on points outside the result
    // screen open the measurement screen on them.
    static void ConnectTaps(FlatnessView& view, FlatnessGridView& grid, ScreenManager& screens);

private:
    class Field;
    FlatnessView& _view;
    std::map<DimensionField*, std::unique_ptr<Field>> _fields;
};

class FlatnessHead : public IMeasuringHead {
public:
    static constexpr int MOVE_MS = 300;
    static constexpr int SHOW_MS = 500;
    static constexpr int HIDE_MS = 400;

    // camera: the measuring view's virtual camera (may be null).
    FlatnessHead(platform::scene3d::Node& head, platform::scene3d::VirtualCamera* camera);
    ~FlatnessHead() override;

    bool IsActive() const override { return _head.ActiveInHierarchy(); }
    void MoveTo(Vec3 target, bool animate) override;
    void Show() override;
    void Hide() override;
    void SetCameraPriority(int priority) override;

private:
    platform::scene3d::Node& _head;
    platform::scene3d::VirtualCamera* _camera;
    platform::scene3d::Vec3 _defaultHeadScale;
    platform::tween::Tween _move;
    platform::tween::Tween _scale;
};

}  // namespace Geometry
