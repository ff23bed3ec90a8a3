/*
 * Turns touch or mouse input into yaw, pitch, distance and a pivot offset, and derives the
 * camera's pose from these. Step runs a frame in a fixed order: input, inertia, distance easing,
 * limits, placement, then the drift back to rest. Input handlers change only this state and the
 * velocities that inertia uses later; Place alone writes to the camera node. _distance is the rest
 * distance, _targetDistance the goal of an easing and _currentDistance the one in use.
 */
#include "platform/scene3d/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace platform::scene3d {

namespace {
// A static object, because the frame callback passes the touches on by reference.
const TouchInput& NoTouches() {
    static const TouchInput none;
    return none;
}
}  // namespace

// Sets up the state without moving the camera node; the first placement comes from a later call
// such as Update or SetTarget.
OrbitCamera::OrbitCamera(Scene& scene, VirtualCamera* camera, Node* target, MeshRenderer* targetRenderer, Settings settings)
    : _scene(scene), _cam(camera), _target(target), _targetRenderer(targetRenderer), _s(settings), _distance(settings.Distance) {
    _mainCamera = _scene.MainCamera();
    if (_s.AutoDistance) FitDistance();
    _currentDistance = _targetDistance = Clamped(_distance);
    if (_s.OverrideDefaultView) {
        _initialRotation = _s.DefaultEuler;
    } else if (_cam) {
        const Vec3 e = _cam->GetNode().EulerAngles();
        // The node's own pitch looks up when positive; the orbit's pitch looks down.
        _initialRotation = {-DeltaAngle(0.0f, e.x), e.y, e.z};
    }
    _currentYaw = _initialRotation.y;
    _currentPitch = _initialRotation.x;
}

OrbitCamera::~OrbitCamera() {
    if (_frameSubscription) _frameSubscription();
}

void OrbitCamera::AttachToFrameLoop(std::function<const TouchInput&()> touches) {
    FrameLoop* loop = FrameLoop::TryCurrent();
    if (!loop || _frameSubscription) return;
    // Starting the clock here keeps the first frame's dt to the time since attaching.
    _lastFrameMs = loop->NowMs();
    _frameSubscription = loop->OnFrame([this, loop, touches = std::move(touches)] {
        const float dt = static_cast<float>(loop->NowMs() - _lastFrameMs) / 1000.0f;
        _lastFrameMs = loop->NowMs();
        Update(dt, loop->TimeSeconds(), touches ? touches() : NoTouches());
    });
}

float OrbitCamera::Clamped(float d) const { return std::clamp(d, _s.MinDistance, _s.MaxDistance); }

// The framing callback takes precedence and also sets the view offset. Otherwise the bounds are
// treated as a sphere that must touch the edges of the vertical view: radius 0.5 at 40 degrees
// gives 0.5 / sin(20°) = 1.46, plus DistanceOffset 0.5 makes 1.96. With neither source _distance
// keeps its value.
void OrbitCamera::FitDistance() {
    if (_framingFit) {
        const Framing f = _framingFit();
        _distance = Clamped(f.Distance);
        _viewOffset = f.ViewOffset;
        return;
    }
    if (!_targetRenderer) return;
    const float r = _targetRenderer->WorldBounds().Extents.Length();
    const float fov = _cam ? _cam->GetLens().FieldOfView : 40.0f;
    const float s = std::sin(fov * DEG2RAD * 0.5f);
    if (s <= 0) return;
    _distance = Clamped(_s.DistanceOffset + r / s);
}

// The smooth form only sets the goal; Step eases towards it until it arrives or user input cancels
// it.
void OrbitCamera::RecalculateDistance(bool smooth) {
    if (_s.AutoDistance) FitDistance();
    _targetDistance = Clamped(_distance);
    _lerpDistanceActive = smooth;
    if (!smooth) {
        _currentDistance = _targetDistance;
        if (_target) Place();
    }
}

// Changes the priority only; Update works the same for an inactive camera.
void OrbitCamera::SetActive(bool active) {
    if (_cam) _cam->SetPriority(active ? 1 : 0);
}

void OrbitCamera::SetTarget(Node* newTarget, MeshRenderer* newRenderer, bool smooth) {
    _target = newTarget;
    // A null renderer keeps the former one, which the fit below then measures.
    if (newRenderer) _targetRenderer = newRenderer;
    _pivotOffset = {};
    if (_s.AutoDistance) FitDistance();
    _targetDistance = Clamped(_distance);
    if (smooth) {
        _lerpDistanceActive = true;
    } else {
        _currentDistance = _targetDistance;
        _lerpDistanceActive = false;
    }
    // Yaw and pitch are read back from the node, so the change of target starts from the direction
    // the camera has now.
    if (_cam) {
        const Vec3 e = _cam->GetNode().EulerAngles();
        _currentYaw = e.y;
        _currentPitch = -DeltaAngle(0.0f, e.x);
    }
    if (_target) Place();
}

void OrbitCamera::ResetInstant() {
    _pivotOffset = {};
    _currentYaw = _initialRotation.y;
    _currentPitch = _initialRotation.x;
    _currentDistance = Clamped(_distance);
    // Left-over velocities would carry the view off the initial pose in the next frame's inertia.
    _rotationVelocity = {};
    _zoomVelocity = 0;
    _lerpDistanceActive = false;
    if (_target) Place();
}

Vec3 OrbitCamera::Pivot() const { return (_target ? _target->WorldPosition() : Vec3{}) + _pivotOffset; }

void OrbitCamera::ReadTouches(float dt, double now, const TouchInput& input) {
    const Touch* pressed[2] = {nullptr, nullptr};
    int count = 0;
    for (const Touch& t : input.Touches) {
        if (!t.IsPressed()) continue;
        if (count < 2) pressed[count] = &t;
        ++count;
    }
    if (count == 0) return;
    if (count >= 2) {
        const Touch& a = *pressed[0];
        const Touch& b = *pressed[1];
        const float d = (a.Position - b.Position).Length();
        // A new finger restarts the measure. Otherwise 300 px left from an earlier pinch against
        // 100 px now would zoom by 200 * 0.02 = 4 units at once.
        if (a.Phase == TouchPhase::Began || b.Phase == TouchPhase::Began) _previousPinchDistance = d;
        // Spreading the fingers from 100 to 150 px gives -50 * 0.02 = -1, one unit nearer.
        const float change = (_previousPinchDistance - d) * _s.PinchZoomSensitivity;
        if (std::fabs(change) > 0.001f) {
            _inputActive = true;
            _lastInputTime = now;
            ZoomTowards((a.Position + b.Position) * 0.5f, Clamped(_currentDistance + change), dt);
        }
        _previousPinchDistance = d;
        return;
    }
    const Touch& t = *pressed[0];
    if (t.Phase != TouchPhase::Moved) return;
    _inputActive = true;
    _lastInputTime = now;
    // Screen y grows downwards: dragging down raises the camera (more pitch).
    const float dyaw = t.DeltaPosition.x * _s.RotationSpeed;
    const float dpitch = t.DeltaPosition.y * _s.RotationSpeed;
    _currentYaw += dyaw;
    _currentPitch += dpitch;
    // Kept in degrees per second, so inertia goes on at the speed of the last movement: 2 degrees
    // in 0.02 s is 100. A dt of 0 gives no velocity.
    _rotationVelocity = dt > 0 ? Vec2{dyaw / dt, dpitch / dt} : Vec2{};
}

// Expects next already clamped. To hold the point under the fingers or pointer still, the pivot
// moves towards it by the share of the distance given up: from 2 to 1.5 it goes a quarter of the
// way. The point is taken on the plane through the pivot that faces the camera.
void OrbitCamera::ZoomTowards(Vec2 screenPoint, float next, float dt) {
    const float current = _currentDistance;
    const float e = next - current;
    if (std::fabs(e) > 0.0001f && _mainCamera && current > 0) {
        const Ray ray = _mainCamera->ScreenPointToRay(screenPoint, _scene.ViewportSize());
        const Vec3 pivot = Pivot();
        const Vec3 normal = _cam ? _cam->GetNode().Forward() : _mainCamera->GetNode().Forward();
        const float t = IntersectPlane(ray, pivot, normal);
        if (t >= 0) _pivotOffset += (ray.At(t) - pivot) * (-e / current);
    }
    _currentDistance = next;
    _zoomVelocity = dt > 0 ? e / dt : 0.0f;
}

void OrbitCamera::ReadMouse(float dt, double now, const MouseInput& mouse) {
    bool input = false;
    if (mouse.LeftHeld && (mouse.Delta.x != 0 || mouse.Delta.y != 0)) {
        const float dyaw = mouse.Delta.x * _s.RotationSpeed * 10.0f;
        const float dpitch = mouse.Delta.y * _s.RotationSpeed * 10.0f;
        _currentYaw += dyaw;
        _currentPitch += dpitch;
        _rotationVelocity = dt > 0 ? Vec2{dyaw / dt, dpitch / dt} : Vec2{};
        input = true;
    }
    // One notch of 120 away from the user at ZoomSpeed 1 brings the camera from distance 3 to 2.
    if (std::fabs(mouse.Wheel) > 0.0f) {
        ZoomTowards(mouse.Position, Clamped(_currentDistance - mouse.Wheel / 120.0f * _s.ZoomSpeed), dt);
        input = true;
    }
    if (input) {
        _inputActive = true;
        _lastInputTime = now;
    }
}

// Inertia adds to the values unchecked, so this must run before Place. Each lower limit must not
// exceed its upper one, as std::clamp requires.
void OrbitCamera::ApplyLimits() {
    _currentPitch = std::clamp(_currentPitch, _s.VerticalLimits.x, _s.VerticalLimits.y);
    if (_s.HorizontalLimits.y - _s.HorizontalLimits.x < 359.99f) {
        _currentYaw = std::clamp(_currentYaw, _s.HorizontalLimits.x, _s.HorizontalLimits.y);
    }
    _currentDistance = Clamped(_currentDistance);
}

// Works from its arguments and the pivot without moving the camera or clamping anything. Pitch is
// negated because the node's own pitch looks up when positive. At pitch 30 and distance 2 the
// camera stands 2 * sin(30°) = 1 above the pivot.
CameraPlacement OrbitCamera::PlacementFor(float pitch, float yaw, float distance, Vec2 viewOffset) const {
    const Quat rotation = Quat::FromEuler(-pitch, yaw, 0.0f);
    Vec3 position = Pivot() - rotation * Vec3::Forward() * distance;
    // The camera slides opposite to where the pivot should appear. For x = 0.5 at distance 2, 40
    // degrees and aspect 1.6 it moves 0.5 * 2 * 0.364 * 1.6 = 0.58 to the left, and the pivot is
    // seen halfway to the right edge.
    if (viewOffset.x != 0 || viewOffset.y != 0) {
        const Vec2 viewport = _scene.ViewportSize();
        // Without a viewport yet: the shape of the default window.
        const float aspect = viewport.x >= 1 && viewport.y >= 1 ? viewport.x / viewport.y : 1.6f;
        const float tanHalf = std::tan((_cam ? _cam->GetLens().FieldOfView : 40.0f) * DEG2RAD * 0.5f);
        // Half the view at the pivot's depth is distance * tanHalf high.
        position -= rotation * Vec3::Right() * (viewOffset.x * distance * tanHalf * aspect);
        position -= rotation * Vec3::Up() * (viewOffset.y * distance * tanHalf);
    }
    return {position, rotation};
}

void OrbitCamera::Place() {
    if (!_cam) return;
    const CameraPlacement p = PlacementFor(_currentPitch, _currentYaw, _currentDistance, _viewOffset);
    Node& n = _cam->GetNode();
    n.SetWorldRotation(p.Rotation);
    n.SetWorldPosition(p.Position);
}

void OrbitCamera::Update(float dt, double now, const TouchInput& input) { Step(dt, now, input, nullptr); }

void OrbitCamera::Update(float dt, double now, const TouchInput& input, const MouseInput& mouse) {
    Step(dt, now, input, &mouse);
}

void OrbitCamera::Step(float dt, double now, const TouchInput& input, const MouseInput* mouse) {
    if (!_target) return;
    // 1. input
    _inputActive = false;
    // A touch screen rules out the mouse even in frames without touches.
    if (input.TouchScreenPresent) ReadTouches(dt, now, input);
    else if (mouse) ReadMouse(dt, now, *mouse);
    // Any input, a turn included, ends a running easing, which would otherwise pull against the
    // user's zoom.
    if (_inputActive) _lerpDistanceActive = false;
    // 2. inertia
    if (_s.EnableInertia && !_inputActive) {
        // The share of velocity lost this frame: 7 * 0.02 = 0.14. The clamp stops a long frame
        // from reversing the motion.
        const float k = std::clamp(_s.InertiaDamping * dt, 0.0f, 1.0f);
        _rotationVelocity = _rotationVelocity * (1.0f - k);
        _zoomVelocity *= (1.0f - k);
        _currentYaw += _rotationVelocity.x * dt;
        _currentPitch += _rotationVelocity.y * dt;
        _currentDistance += _zoomVelocity * dt;
    }
    // 3. smooth distance change
    if (_lerpDistanceActive) {
        _currentDistance += (_targetDistance - _currentDistance) * std::clamp(_s.DistanceLerpSpeed * dt, 0.0f, 1.0f);
        // Each step covers only part of the gap, so a snap within 0.01 ends the approach.
        if (std::fabs(_currentDistance - _targetDistance) < 0.01f) {
            _currentDistance = _targetDistance;
            _lerpDistanceActive = false;
        }
    }
    // 4. limits, 5. placement
    ApplyLimits();
    Place();
    // 6. return, seen in the next frame's placement
    if (_s.AutoReturn && !_inputActive && now - _lastInputTime >= _s.ReturnDelay) {
        const float k = std::clamp(_s.ReturnSpeed * dt, 0.0f, 1.0f);
        _currentYaw += k * DeltaAngle(_currentYaw, _initialRotation.y);
        _currentPitch += k * DeltaAngle(_currentPitch, _initialRotation.x);
        _currentDistance += (_distance - _currentDistance) * k;
        _pivotOffset = _pivotOffset * (1.0f - k);
        // The offset only shrinks by a share each frame; below 0.01 units it is dropped to zero.
        if (_pivotOffset.SquaredLength() < 0.0001f) _pivotOffset = {};
    }
}

}  // namespace platform::scene3d
