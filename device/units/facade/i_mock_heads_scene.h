#pragma once
// What the simulated units need of the 3D view to let the user turn them by dragging a head: the
// two head objects with their pivots, their colliders, the pointer, and the touch ray. The 3D
// view provides it; without one the units are turned only through SetRotations.
#include <optional>
#include <string>

#include "device/vocab/ao_device_type.h"

namespace DeviceUnits {

struct ScreenPoint {
    float x = 0.0f;
    // Pixels, upward.
    float y = 0.0f;
};

class IMockHeadsScene {
public:
    virtual ~IMockHeadsScene() = default;

    // Takes the head objects and pivots from the heads view unless all four are already set, and
    // the main camera when none is set. Does nothing when the scene has no heads view.
    virtual void FindHeads() = 0;
    // Gives each head object without a capsule collider one, when both head objects are set.
    virtual void AddColliders() = 0;
    virtual void RemoveColliders() = 0;

    // Whether there is a pointer device (touch screen or mouse).
    virtual bool HasPointer() const = 0;
    virtual bool WasPressedThisFrame() const = 0;
    virtual bool WasReleasedThisFrame() const = 0;
    virtual ScreenPoint PointerPosition() const = 0;
    // Casts a ray from the camera through a screen point, at most maxLength long, against the
    // heads' layers: the name of the hit object, or nothing.
    virtual std::optional<std::string> CastHeadRay(ScreenPoint screen, float maxLength) = 0;
    // Screen position of a head's pivot (Aom: the movable unit's head).
    virtual ScreenPoint PivotScreenPosition(AoDeviceType head) const = 0;
};

}  // namespace DeviceUnits
