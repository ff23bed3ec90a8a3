#pragma once
// Orbits one virtual camera round a target by touch: one finger turns (yaw and pitch), two pinch
// to zoom towards the point between them, the motion coasts after the fingers lift, and after a
// pause the view glides back to its initial angles, distance and pivot. The distance can be
// fitted to the target renderer's bounds.
//
// Angles are degrees: yaw about the world's up axis, pitch above the target's horizontal plane
// (positive looks down at it). The camera sits at pivot - forward * distance.
#include <functional>

#include "platform/core/frame_loop.h"
#include "platform/scene3d/scene.h"
#include "platform/scene3d/touch_input.h"

namespace platform::scene3d {

struct CameraPlacement {
    Vec3 Position;
    Quat Rotation;
};

class OrbitCamera {
public:
    struct Settings {
        bool AutoDistance = true;
        float DistanceOffset = 0.5f;
        float Distance = 1.0f;
        float MinDistance = 1.0f;
        float MaxDistance = 4.0f;
        float RotationSpeed = 0.1f;            // degrees per pixel
        Vec2 VerticalLimits{20.0f, 90.0f};     // pitch
        Vec2 HorizontalLimits{110.0f, 250.0f}; // yaw; free when spanning 359.99 or more
        float ZoomSpeed = 1.0f;
        float PinchZoomSensitivity = 0.02f;    // distance per pixel of pinch
        bool EnableInertia = true;
        float InertiaDamping = 7.0f;
        bool AutoReturn = true;
        float ReturnDelay = 3.0f;              // seconds
        float ReturnSpeed = 2.0f;
        float DistanceLerpSpeed = 3.0f;
        bool OverrideDefaultView = false;
        Vec3 DefaultEuler{30.0f, 180.0f, 0.0f}; // pitch, yaw, roll
    };

    OrbitCamera(Scene& scene, VirtualCamera* camera, Node* target, MeshRenderer* targetRenderer, Settings settings);
    OrbitCamera(Scene& scene, VirtualCamera* camera, Node* target, MeshRenderer* targetRenderer)
        : OrbitCamera(scene, camera, target, targetRenderer, Settings{}) {}
    ~OrbitCamera();
    OrbitCamera(const OrbitCamera&) = delete;
    OrbitCamera& operator=(const OrbitCamera&) = delete;

    // Runs Update every frame of the current loop with the touches the source gives (or none).
    void AttachToFrameLoop(std::function<const TouchInput&()> touches = {});
    // One frame: frameSeconds since the last one, nowSeconds of the frame clock.
    void Update(float frameSeconds, double nowSeconds, const TouchInput& input);

    // The mouse form of the input step, for desktop views (used when no touch screen is
    // present): a left-button drag turns at ten times the touch rate, the wheel (120 units a
    // notch) zooms by ZoomSpeed per notch towards the pointer.
    struct MouseInput {
        bool LeftHeld = false;
        Vec2 Delta;       // pixels since the last frame, y down
        float Wheel = 0;  // positive away from the user
        Vec2 Position;    // view pixels
    };
    void Update(float frameSeconds, double nowSeconds, const TouchInput& input, const MouseInput& mouse);

    // smooth false takes the new distance at once (for a camera nobody looks through).
    void RecalculateDistance(bool smooth = true);
    // A framing of its own for views partly covered by panels, used instead of the fit to the
    // target renderer's bounds: the rest distance, and where in the view the pivot is seen (x
    // right, y up, in halves of the view's width and height from its centre). The camera slides
    // sideways in its own plane for that, so the pivot keeps its place in the view while it orbits.
    struct Framing {
        float Distance = 1.0f;
        Vec2 ViewOffset;
    };
    void SetFramingFit(std::function<Framing()> fit) { _framingFit = std::move(fit); }
    Vec2 ViewOffset() const { return _viewOffset; }
    // The camera's place for these angles, distance and view offset (pitch and yaw in degrees).
    CameraPlacement PlacementFor(float pitch, float yaw, float distance, Vec2 viewOffset) const;
    void SetActive(bool active);
    void SetTarget(Node* newTarget, MeshRenderer* newRenderer, bool smooth);
    void ResetInstant();
    Vec3 Pivot() const;

    // The angles it starts at and returns to (pitch, yaw, roll).
    Vec3 InitialRotation() const { return _initialRotation; }
    float CurrentYaw() const { return _currentYaw; }
    float CurrentPitch() const { return _currentPitch; }
    float CurrentDistance() const { return _currentDistance; }
    float RestDistance() const { return _distance; }
    Vec3 PivotOffset() const { return _pivotOffset; }
    Vec2 RotationVelocity() const { return _rotationVelocity; }
    float ZoomVelocity() const { return _zoomVelocity; }
    bool IsDistanceChanging() const { return _lerpDistanceActive; }
    const Settings& GetSettings() const { return _s; }
    VirtualCamera* GetCamera() const { return _cam; }

private:
    void FitDistance();
    void ReadTouches(float dt, double now, const TouchInput& input);
    void ZoomTowards(Vec2 screenPoint, float newDistance, float dt);
    void ReadMouse(float dt, double now, const MouseInput& mouse);
    void Step(float dt, double now, const TouchInput& input, const MouseInput* mouse);
    void ApplyLimits();
    void Place();
    float Clamped(float d) const;

    Scene& _scene;
    VirtualCamera* _cam;
    Node* _target;
    MeshRenderer* _targetRenderer;
    Settings _s;
    Camera* _mainCamera = nullptr;

    float _distance;
    float _currentYaw = 0, _currentPitch = 0, _currentDistance = 1;
    Vec2 _rotationVelocity;
    float _zoomVelocity = 0;
    Vec3 _initialRotation;
    double _lastInputTime = -1e9;
    bool _inputActive = false;
    float _previousPinchDistance = 0;
    float _targetDistance = 1;
    bool _lerpDistanceActive = false;
    Vec3 _pivotOffset;
    Vec2 _viewOffset;
    std::function<Framing()> _framingFit;

    std::function<void()> _frameSubscription;
    int64_t _lastFrameMs = 0;
};

}  // namespace platform::scene3d
