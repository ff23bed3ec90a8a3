/*
 * Puts the grid view's fields and points, and the measuring head, behind the interfaces the
 * screens use. A screen first asks GetPointPosition for a point, which is remembered, and then
 * calls MoveTo on the head. The head takes the remembered point from the grid rather than the
 * position it is given, so the two calls belong together in that order. Show and Hide share one
 * scale tween, while free moves have their own.
 */
#include "geometry/screens/flatness_grid_view.h"

#include <algorithm>

#include "platform/qt/view3d/tween3d.h"

namespace Geometry {

namespace s3 = platform::scene3d;
namespace tween3d = platform::view3d::tween3d;

IDimensionField* FlatnessGridView::Adapter(DimensionField* field) {
    if (!field) return nullptr;
    // One handle is kept per field, so asking twice for the same field gives the same pointer and
    // callers may compare them. The map owns the handles.
    auto& slot = _adapters[field];
    if (!slot) slot = std::make_unique<FlatnessDimensionField>(*field);
    return slot.get();
}

IDimensionField* FlatnessGridView::GetDimensionField(DimensionAxisType axis, int id) {
    return Adapter(_view.GetDimensionField(axis, id));
}

std::vector<IDimensionField*> FlatnessGridView::GetDimensionFields(DimensionAxisType axis) {
    std::vector<IDimensionField*> out;
    for (DimensionField* f : _view.GetDimensionFields(axis)) {
        if (IDimensionField* a = Adapter(f)) out.push_back(a);
    }
    return out;
}

Vec3 FlatnessGridView::GetPointPosition(GridPoint point) {
    _lastAsked = point;
    std::optional<s3::Vec3> p = _view.FindPointPosition(point);
    if (!p) {
        // On a grid 4 columns wide, column 6 becomes 3. The inner max keeps the upper bound from
        // falling below 0 on an empty grid.
        const GridPoint nearest{std::clamp(point.Column, 0, std::max(0, _view.HorizontalSize() - 1)),
                                std::clamp(point.Row, 0, std::max(0, _view.VerticalSize() - 1))};
        p = _view.FindPointPosition(nearest);
    }
    if (!p) return {};
    return {p->x, p->y, p->z};
}

s3::Node& MeasuringHead3D::MakeHeadModel(s3::Scene& scene, s3::Node& parent) {
    s3::Node& head = parent.CreateChild("MeasuringHead", false);
    s3::Material& body = scene.CreateMaterial("HeadBody", s3::Color::FromRgba8(38, 38, 38));
    body.SetFloat("_Smoothness", 0.5f);
    s3::Material& accent = scene.CreateMaterial("HeadAccent", s3::Color::FromRgba8(90, 219, 255));
    s3::Node& case_ = head.CreateChild("Body");
    // Half of the 0.09 height, so the body's base sits at the head's origin.
    case_.SetLocalPosition({0, 0.045f, 0});
    case_.AddMeshRenderer(s3::Mesh::Box({0.07f, 0.09f, 0.05f}), &body);
    s3::Node& lens = head.CreateChild("Lens");
    lens.SetLocalPosition({0, 0.006f, 0});
    lens.AddMeshRenderer(s3::Mesh::Cylinder(0.018f, 0.012f), &accent);
    return head;
}

MeasuringHead3D::MeasuringHead3D(FlatnessGridView& grid, s3::Node& head, s3::VirtualCamera* camera)
    : _grid(grid), _head(head), _camera(camera), _defaultScale(head.LocalScale()), _placement(grid.View(), head) {}

MeasuringHead3D::~MeasuringHead3D() {
    _scaleTween.Kill();
    _moveTween.Kill();
}

void MeasuringHead3D::MoveTo(Vec3 target, bool animate) {
    // The target position serves only while the last asked point has a negative column or row.
    const GridPoint point = _grid.LastAskedPoint();
    if (point.Column >= 0 && point.Row >= 0) {
        // Placed by its grid point, so that a rebuild of the view can place it again.
        _placement.MoveHeadToPoint(point);
        return;
    }
    const s3::Vec3 to{target.X, target.Y, target.Z};
    _moveTween.Kill();
    if (animate) {
        _moveTween = tween3d::WorldPosition(_head, to, MeasuringHeadPlacement::MOVE_MS).SetEase(QEasingCurve::InOutSine);
    } else {
        _head.SetWorldPosition(to);
    }
}

void MeasuringHead3D::Show() {
    // A Hide still running would switch the head off at its end, after this Show.
    _scaleTween.Kill();
    _head.SetActive(true);
    _head.SetLocalScale({0, 0, 0});
    _scaleTween = tween3d::LocalScale(_head, _defaultScale, SHOW_MS).SetEase(QEasingCurve::InOutBack);
}

void MeasuringHead3D::Hide() {
    _scaleTween.Kill();
    // The node is captured rather than this, so the completion needs nothing from the head object.
    s3::Node* head = &_head;
    _scaleTween = tween3d::LocalScale(_head, {0, 0, 0}, HIDE_MS).SetEase(QEasingCurve::InOutBack).OnComplete([head] {
        s3::GOUtils::Disable(head);
    });
}

void MeasuringHead3D::SetCameraPriority(int priority) {
    if (_camera) _camera->SetPriority(priority);
}

}  // namespace Geometry
