#include "geometry/screens/flatness_grid_view.h"

#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/measurement_screen.h"
#include "geometry/screens/setup_screens.h"
#include "platform/qt/view3d/tween3d.h"

namespace Geometry {

namespace s3 = platform::scene3d;

class FlatnessGridView::Field : public IDimensionField {
public:
    explicit Field(DimensionField& field) : _field(field) {}
    int Id() const override { return _field.Id(); }
    DimensionAxisType Axis() const override { return _field.Axis(); }
    QString Value() const override { return QString::fromStdString(_field.Value()); }
    void SetValue(const QString& text) override { _field.SetValue(text.toStdString()); }
    void SetActiveField(bool active) override { _field.SetActiveField(active); }

private:
    DimensionField& _field;
};

FlatnessGridView::FlatnessGridView(FlatnessView& view) : _view(view) {}
FlatnessGridView::~FlatnessGridView() = default;

IDimensionField* FlatnessGridView::Wrap(DimensionField* field) {
    if (!field) return nullptr;
    auto& slot = _fields[field];
    if (!slot) slot = std::make_unique<Field>(*field);
    return slot.get();
}

IDimensionField* FlatnessGridView::GetDimensionField(DimensionAxisType axis, int id) {
    return Wrap(_view.GetDimensionField(axis, id));
}

std::vector<IDimensionField*> FlatnessGridView::GetDimensionFields(DimensionAxisType axis) {
    std::vector<IDimensionField*> out;
    for (auto* field : _view.GetDimensionFields(axis)) out.push_back(Wrap(field));
    return out;
}

Vec3 FlatnessGridView::GetPointPosition(GridPoint point) {
    const s3::Vec3 p = _view.GetPointPosition(point);
    return {p.x, p.y, p.z};
}

void FlatnessGridView::ConnectTaps(FlatnessView& view, FlatnessGridView& grid, ScreenManager& screens) {
    FlatnessView::TapTargets targets;
    targets.IsResultScreenActive = [&screens] { return screens.IsActive(ScreenType::Result); };
    targets.ActivateField = [&screens, &grid](DimensionField& field) {
        if (auto* dimensions = screens.GetScreen<DimensionsScreen>(ScreenType::Dimensions)) {
            dimensions->ActivateField(grid.Wrap(&field));
        }
    };
    targets.ActivateMeasurementPoint = [&screens](GridPoint point) {
        if (auto* measurement = screens.GetScreen<MeasurementScreen>(ScreenType::Measurement)) {
            measurement->ActivateMeasurementPoint(point);
        }
    };
    view.SetTapTargets(std::move(targets));
}

FlatnessHead::FlatnessHead(s3::Node& head, s3::VirtualCamera* camera)
    : _head(head), _camera(camera), _defaultHeadScale(head.LocalScale()) {}

FlatnessHead::~FlatnessHead() {
    _move.Kill();
    _scale.Kill();
}

void FlatnessHead::MoveTo(Vec3 target, bool animate) {
    const s3::Vec3 end{target.X, target.Y, target.Z};
    _move.Kill();
    if (animate) {
        _move = platform::view3d::tween3d::WorldPosition(_head, end, MOVE_MS).SetEase(QEasingCurve::InOutSine);
    } else {
        _head.SetWorldPosition(end);
    }
}

void FlatnessHead::Show() {
    _scale.Kill();
    _head.SetActive(true);
    _head.SetLocalScale({0, 0, 0});
    _scale = platform::view3d::tween3d::LocalScale(_head, _defaultHeadScale, SHOW_MS).SetEase(QEasingCurve::InOutBack);
}

void FlatnessHead::Hide() {
    _scale.Kill();
    _head.SetLocalScale(_defaultHeadScale);
    s3::Node* head = &_head;
    _scale = platform::view3d::tween3d::LocalScale(_head, {0, 0, 0}, HIDE_MS)
                 .SetEase(QEasingCurve::InOutBack)
                 .OnComplete([head] { head->SetActive(false); });
}

void FlatnessHead::SetCameraPriority(int priority) {
    if (_camera) _camera->SetPriority(priority);
}

}  // namespace Geometry
