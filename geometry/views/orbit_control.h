#pragma once
// The touch orbit of a view's camera with an on/off switch: while off, the camera stays where it
// is (no input, no coasting, no return glide).
#include <functional>
#include <memory>

#include "platform/scene3d/orbit_camera.h"

namespace Geometry {

class OrbitControl {
public:
    explicit OrbitControl(std::unique_ptr<platform::scene3d::OrbitCamera> orbit) : _orbit(std::move(orbit)) {}
    ~OrbitControl();
    OrbitControl(const OrbitControl&) = delete;
    OrbitControl& operator=(const OrbitControl&) = delete;

    using MouseSource = std::function<platform::scene3d::OrbitCamera::MouseInput()>;
    // Steps the orbit every frame of the current loop while enabled, with the touches (and the
    // mouse, on desktops) the sources give.
    void AttachToFrameLoop(std::function<const platform::scene3d::TouchInput&()> touches = {}, MouseSource mouse = {});
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }
    // Live (priority 1) or released (0).
    void SetActive(bool active) { _orbit->SetActive(active); }
    void RecalculateDistance() { _orbit->RecalculateDistance(); }
    platform::scene3d::OrbitCamera& Orbit() const { return *_orbit; }
    platform::scene3d::Node* CameraNode() const {
        return _orbit->GetCamera() ? &_orbit->GetCamera()->GetNode() : nullptr;
    }

private:
    std::unique_ptr<platform::scene3d::OrbitCamera> _orbit;
    std::function<void()> _subscription;
    int64_t _lastFrameMs = 0;
    bool _enabled = true;
};

}  // namespace Geometry
