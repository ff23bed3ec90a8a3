#pragma once
// What the soft-foot screen asks of the 3D stand: the four foot labels (shown, active pose,
// reading), the see-through motor, the soft-foot camera, the correction plate and the tap test on
// the labels. Scene() serves it from the MeasuringStandView's foot labels; tests put a recording
// stand in its place.
#include <functional>
#include <optional>
#include <vector>

#include "screens/stand/pointer_input.h"

class SoftFootStand {
public:
    virtual ~SoftFootStand() = default;

    // The installed stand (the scene's own unless replaced). Returns the previous one.
    static SoftFootStand& Current();
    static SoftFootStand* Install(SoftFootStand* stand);
    // The pointer the scene's own stand reads every frame.
    static void SetScenePointer(std::function<Stand::PointerInput()> pointer);

    virtual void SetViewsActive(bool active) = 0;
    virtual void ShowLabel(int foot) = 0;
    virtual void HideLabel(int foot) = 0;
    virtual void SetLabelActive(int foot, bool active) = 0;
    virtual void SetLabelValue(int foot, std::optional<float> reading) = 0;
    virtual void SetTransparentMotor(bool transparent) = 0;
    virtual void ShowSoftFootCamera() = 0;
    // One entry per foot; at most one holds a correction.
    virtual void ShowInstallingPlates(const std::vector<std::optional<float>>& plates, float delaySeconds) = 0;
    virtual void HideInstallingPlates() = 0;
    // Runs the action once the next camera change has finished blending, telling whether the
    // soft-foot camera is then live. A stand without camera blends runs it at once.
    virtual void OnceCameraArrived(std::function<void(bool softFootCameraLive)> action) { action(false); }
    // The pointer of this frame.
    virtual Stand::PointerInput Pointer() const = 0;
    // The foot label under a screen position, or none.
    virtual std::optional<int> FootAt(platform::scene3d::Vec2 position) const = 0;
};
