/*
 * Steps an orbit camera once per frame with the elapsed seconds and the current touch and mouse
 * input, through a single frame loop subscription.
 */
#include "geometry/views/orbit_control.h"

#include "platform/core/frame_loop.h"

namespace Geometry {

OrbitControl::~OrbitControl() {
    // The frame callback captures this, so it has to end with the object.
    if (_subscription) _subscription();
}

void OrbitControl::AttachToFrameLoop(std::function<const platform::scene3d::TouchInput&()> touches, MouseSource mouse) {
    platform::FrameLoop* loop = platform::FrameLoop::TryCurrent();
    if (!loop || _subscription) return;
    _lastFrameMs = loop->NowMs();
    _subscription = loop->OnFrame([this, loop, touches = std::move(touches), mouse = std::move(mouse)] {
        const float dt = static_cast<float>(loop->NowMs() - _lastFrameMs) / 1000.0f;
        // The clock moves on even while disabled, so the first step after re-enabling covers one
        // frame and not the whole pause.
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
