#pragma once
// The touch orbit of a view's camera with an on/off switch: while off, the camera stays where it
// is (no input, no coasting, no return glide).
#include <functional>
#include <memory>

#include "geometry/views/chart_framing.h"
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
    // Smoothly while the view shows this camera; a camera nobody looks through takes its new
    // distance at once, so that a blend to it ends where it rests.
    void RecalculateDistance();
    // The view's camera stands where this one is.
    bool IsWatched() const;
    // Fits the distance (RecalculateDistance) to the part of the view the area source names, with
    // the marks the chart gives for a camera placement, instead of to the target's bounds; the
    // area source may be replaced later (the screens know their panels).
    void SetFraming(std::function<ViewArea()> area, FrameMarks marks);
    void SetFreeArea(std::function<ViewArea()> area) { _area = std::move(area); }
    // The area the last fit framed the chart in.
    const ViewArea& FramedArea() const { return _framedArea; }
    platform::scene3d::OrbitCamera& Orbit() const { return *_orbit; }
    platform::scene3d::Node* CameraNode() const {
        return _orbit->GetCamera() ? &_orbit->GetCamera()->GetNode() : nullptr;
    }

private:
    std::unique_ptr<platform::scene3d::OrbitCamera> _orbit;
    std::function<ViewArea()> _area;
    FrameMarks _marks;
    ViewArea _framedArea;
    std::function<void()> _subscription;
    int64_t _lastFrameMs = 0;
    bool _enabled = true;
};

}  // namespace Geometry
