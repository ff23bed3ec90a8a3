#pragma once
// Holds both units at a target rotation while a screen works: tells the rotation validator the
// target and the tolerated deviation, and while the units are off it shows the guidance view
// (the measurement camera on the heads, pointer heads at the target, optionally the heads
// following the units and the motor see-through).
#include <functional>
#include <memory>

#include "platform/core/event.h"

class ValidateTargetDevicesRotation {
public:
    // What the guard moves in the 3D view; the stand's StandGuardView serves it from the stand
    // and heads views.
    class View {
    public:
        virtual ~View() = default;
        virtual void BindHeadsToDevices() = 0;
        virtual void UnBindHeadsToDevices() = 0;
        virtual void SetTransparentMotor(bool transparent) = 0;
        virtual void SetMeasurementCameraPriority(int priority) = 0;
        virtual void ShowPointerHeads() = 0;
        virtual void HidePointerHeads() = 0;
    };

    static constexpr int GUIDANCE_CAMERA_PRIORITY = 5;

    // Without a view the guard keeps only its rule: nothing in the scene moves.
    explicit ValidateTargetDevicesRotation(View* view = nullptr) : _view(view) {}
    ~ValidateTargetDevicesRotation();
    ValidateTargetDevicesRotation(const ValidateTargetDevicesRotation&) = delete;
    ValidateTargetDevicesRotation& operator=(const ValidateTargetDevicesRotation&) = delete;

    void Activate(int targetRotation, int permissibleBoundary, bool isTransparentMotor, bool isBindingHeadsToDevices,
                  bool isTwoDimensional, std::function<void()> onEnter, std::function<void()> onExit);
    void Deactivate();

    bool IsActivated() const { return _isActivated; }
    bool IsEntered() const { return _isEntered; }

private:
    View& ViewOf() const;
    void Enter();
    void Exit();
    // Off position: the units must come within this to count as on target.
    void SetAccuracyToReach();

    View* _view;
    bool _isActivated = false;
    bool _isEntered = false;
    int _permissibleBoundary = 0;
    bool _isBindingHeadsToDevices = false;
    bool _isTransparentMotor = false;
    std::function<void()> _onEnter;
    std::function<void()> _onExit;
    platform::Unsubscribe _unbindReaction;
};
