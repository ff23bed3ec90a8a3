#pragma once
// The body of a virtual camera that orbits a target about the world's up axis: the camera sits
// at the target plus its offset turned by the yaw Value (degrees) and looks at the target. An
// input axis ("Mouse X") turns it by axis x MaxSpeed degrees per second, within MinValue and
// MaxValue (or wrapping round); a cleared axis name or a MaxSpeed of 0 leaves it still. Value can
// also be set directly (a tween turning the camera to a side view).
#include <functional>
#include <string>

#include "platform/scene3d/scene.h"

namespace platform::scene3d {

class OrbitBody {
public:
    using AxisSource = std::function<float(const std::string& axisName)>;

    OrbitBody(VirtualCamera& camera, Node* target, Vec3 offset);
    ~OrbitBody();
    OrbitBody(const OrbitBody&) = delete;
    OrbitBody& operator=(const OrbitBody&) = delete;

    float Value() const { return _value; }
    // Places the camera at once.
    void SetValue(float degrees);
    float MinValue = -180.0f;
    float MaxValue = 180.0f;
    bool Wrap = false;
    float MaxSpeed = 0.0f;
    std::string InputAxisName = "Mouse X";

    Node* Target() const { return _target; }
    void SetTarget(Node* target);
    Vec3 Offset() const { return _offset; }
    void SetOffset(Vec3 offset);
    // A slide of the camera in its own axes (x right, y up, z back) from its place on the orbit:
    // it keeps its turn, so the view moves over the target as a lens shift would move it.
    Vec3 Slide() const { return _slide; }
    void SetSlide(Vec3 slide);
    VirtualCamera& Camera() const { return _camera; }

    // One frame: reads the axis, moves Value within its range and places the camera.
    void Update(float frameSeconds, const AxisSource& axis);
    // Runs Update every frame of the current loop with the axes the source gives.
    void AttachToFrameLoop(AxisSource axis);
    void Place();

private:
    VirtualCamera& _camera;
    Node* _target;
    Vec3 _offset;
    Vec3 _slide;
    float _value = 0.0f;
    std::function<void()> _frameSubscription;
};

}  // namespace platform::scene3d
