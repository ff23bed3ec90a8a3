/*
 * Recomputes the camera's pose from the target's position, the offset, the slide and one yaw
 * angle. The setters and the per-frame Update all end in Place, which starts from those values
 * afresh, so a moving target is followed even without input. Without a target, Place leaves the
 * camera where it is.
 */
#include "platform/scene3d/orbit_body.h"

#include <algorithm>
#include <cmath>

#include "platform/core/frame_loop.h"

namespace platform::scene3d {

OrbitBody::OrbitBody(VirtualCamera& camera, Node* target, Vec3 offset) : _camera(camera), _target(target), _offset(offset) {
    Place();
}

OrbitBody::~OrbitBody() {
    if (_frameSubscription) _frameSubscription();
}

// Takes the angle as given; the range is applied when axis input moves the angle in Update.
void OrbitBody::SetValue(float degrees) {
    _value = degrees;
    Place();
}

void OrbitBody::SetTarget(Node* target) {
    _target = target;
    Place();
}

void OrbitBody::SetOffset(Vec3 offset) {
    _offset = offset;
    Place();
}

void OrbitBody::Update(float dt, const AxisSource& axis) {
    if (!InputAxisName.empty() && MaxSpeed != 0.0f && axis) {
        const float input = axis(InputAxisName);
        if (input != 0.0f) {
            float v = _value + input * MaxSpeed * dt;
            if (Wrap) {
                const float range = MaxValue - MinValue;
                // With -180 to 180, 190 becomes -170. A range of 0 would make these loops endless.
                if (range > 0) {
                    while (v > MaxValue) v -= range;
                    while (v < MinValue) v += range;
                }
            } else {
                v = std::clamp(v, MinValue, MaxValue);
            }
            _value = v;
        }
    }
    Place();
}

void OrbitBody::AttachToFrameLoop(AxisSource axis) {
    FrameLoop* loop = FrameLoop::TryCurrent();
    if (!loop || _frameSubscription) return;
    auto last = std::make_shared<int64_t>(loop->NowMs());
    _frameSubscription = loop->OnFrame([this, loop, last, axis = std::move(axis)] {
        const float dt = static_cast<float>(loop->NowMs() - *last) / 1000.0f;
        *last = loop->NowMs();
        Update(dt, axis);
    });
}

void OrbitBody::SetSlide(Vec3 slide) {
    _slide = slide;
    Place();
}

void OrbitBody::Place() {
    if (!_target) return;
    const Vec3 pivot = _target->WorldPosition();
    const Vec3 position = pivot + Quat::AngleAxis(_value, Vec3::Up()) * _offset;
    Node& n = _camera.GetNode();
    // A camera on the pivot has no direction to look in, so it keeps its rotation and takes no
    // slide. Otherwise the rotation comes first, because the slide is measured along the new axes.
    const bool turned = (pivot - position).SquaredLength() > 1e-12f;
    if (turned) n.SetWorldRotation(Quat::LookRotation(pivot - position));
    n.SetWorldPosition(turned ? position + n.WorldRotation() * _slide : position);
}

}  // namespace platform::scene3d
