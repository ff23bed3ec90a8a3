#pragma once
// Keeps the measuring head over the current grid point: it glides there (0.3 s) while shown and
// jumps there while hidden. A point that the view's current grid does not hold (a grid shrunk
// under it, or a size change the view has not laid out yet) is not moved to; after every rebuild
// of the view the head is placed again over the last point asked for, at its new position.
#include <functional>

#include "geometry/model/grid_point.h"
#include "geometry/views/flatness_view.h"
#include "platform/qt/tween.h"

namespace Geometry {

class MeasuringHeadPlacement {
public:
    static constexpr float HEAD_LIFT = 0.033587f;
    static constexpr int MOVE_MS = 300;

    MeasuringHeadPlacement(FlatnessView& view, platform::scene3d::Node& head);
    ~MeasuringHeadPlacement();
    MeasuringHeadPlacement(const MeasuringHeadPlacement&) = delete;
    MeasuringHeadPlacement& operator=(const MeasuringHeadPlacement&) = delete;

    void MoveHeadToPoint(GridPoint point);
    // The point asked for last lies outside the view's grid; the move waits for a rebuild.
    bool IsMovePending() const { return _pending; }

private:
    void Place(bool animate);

    FlatnessView& _view;
    platform::scene3d::Node& _head;
    GridPoint _target;
    bool _pending = false;
    platform::tween::Tween _move;
    std::function<void()> _unsubscribe;
};

}  // namespace Geometry
