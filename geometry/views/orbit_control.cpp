/*
 * Feeds an owned orbit camera with frame time and input from the frame loop, and answers its
 * distance fits with the current area and marks.
 */
#include "geometry/views/orbit_control.h"

#include "platform/core/frame_loop.h"

namespace Geometry {

OrbitControl::~OrbitControl() {
    // The frame callback captures this, so it has to be unsubscribed before the members go.
    if (_subscription) _subscription();
}

void OrbitControl::RecalculateDistance() { _orbit->RecalculateDistance(IsWatched()); }

bool OrbitControl::IsWatched() const {
    const platform::scene3d::Node* node = CameraNode();
    if (!node) return false;
    const platform::scene3d::Camera* main = node->GetScene().MainCamera();
    if (!main) return true;
    // Only positions count, not rotation: cameras 0.0005 apart match, 0.002 apart do not.
    return (main->GetNode().WorldPosition() - node->WorldPosition()).Length() < 1e-3f;
}

void OrbitControl::SetFraming(std::function<ViewArea()> area, FrameMarks marks) {
    _area = std::move(area);
    _marks = std::move(marks);
    _orbit->SetFramingFit([this] {
        // Read anew at every fit, so a source replaced through SetFreeArea takes effect at the
        // next one.
        _framedArea = _area ? _area() : ViewArea{};
        return ChartFraming::Fit(*_orbit, _framedArea, _marks);
    });
}

void OrbitControl::AttachToFrameLoop(std::function<const platform::scene3d::TouchInput&()> touches, MouseSource mouse) {
    platform::FrameLoop* loop = platform::FrameLoop::TryCurrent();
    if (!loop || _subscription) return;
    _lastFrameMs = loop->NowMs();
    _subscription = loop->OnFrame([this, loop, touches = std::move(touches), mouse = std::move(mouse)] {
        const float dt = static_cast<float>(loop->NowMs() - _lastFrameMs) / 1000.0f;
        // Advances even while disabled; otherwise the first step after re-enabling would span the
        // whole pause.
        _lastFrameMs = loop->NowMs();
        if (!_enabled) return;
        static const platform::scene3d::TouchInput none{};
        const platform::scene3d::TouchInput& input = touches ? touches() : none;
        if (mouse) {
            _orbit->Update(dt, loop->TimeSeconds(), input, mouse());
        } else {
            _orbit->Update(dt, loop->TimeSeconds(), input);
        }
    });
}

}  // namespace Geometry
