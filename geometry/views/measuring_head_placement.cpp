/*
 * Keeps the last requested grid point and sets the head HEAD_LIFT above it, on request and again
 * after each layout rebuild, which is how a pending move gets carried out.
 */
#include "geometry/views/measuring_head_placement.h"

#include "platform/qt/view3d/tween3d.h"

namespace Geometry {

namespace s3 = platform::scene3d;

MeasuringHeadPlacement::MeasuringHeadPlacement(FlatnessView& view, s3::Node& head) : _view(view), _head(head) {
    _unsubscribe = _view.LayoutRebuilt().Subscribe([this] {
        // A rebuild with no valid target yet leaves the head alone.
        if (_target.Column >= 0 && _target.Row >= 0) Place(_head.ActiveInHierarchy());
    });
}

MeasuringHeadPlacement::~MeasuringHeadPlacement() {
    _move.Kill();
    if (_unsubscribe) _unsubscribe();
}

void MeasuringHeadPlacement::MoveHeadToPoint(GridPoint point) {
    if (point.Column < 0 || point.Row < 0) return;
    _target = point;
    Place(_head.ActiveInHierarchy());
}

void MeasuringHeadPlacement::Place(bool animate) {
    const std::optional<s3::Vec3> position = _view.FindPointPosition(_target);
    _pending = !position.has_value();
    // Returning before the Kill lets a glide already under way finish when the new point is not
    // found.
    if (_pending) return;
    const s3::Vec3 target = *position + s3::Vec3::Up() * HEAD_LIFT;
    _move.Kill();
    if (animate) {
        _move = platform::view3d::tween3d::WorldPosition(_head, target, MOVE_MS).SetEase(QEasingCurve::InOutSine);
    } else {
        _head.SetWorldPosition(target);
    }
}

}  // namespace Geometry
