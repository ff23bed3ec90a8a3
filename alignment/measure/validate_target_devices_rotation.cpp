/*
 * Switches guidance on and off as the rotation validator's verdict changes. Activate sets the
 * target area and starts a reaction; its verdicts lead to Enter when the units are off target and
 * to Exit when they are on it, and Deactivate undoes both. The accuracy held in the shared
 * validator differs between the two states, which keeps the guidance from flickering at the edge.
 * The flags _isActivated and _isEntered make repeated calls harmless.
 */
#include "alignment/measure/validate_target_devices_rotation.h"

#include <algorithm>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/measurement.h"
#include "platform/core/reactive.h"

namespace {

// Lets Enter and Exit call the view without null checks when the guard was built with none.
class NoView : public ValidateTargetDevicesRotation::View {
public:
    void BindHeadsToDevices() override {}
    void UnBindHeadsToDevices() override {}
    void SetTransparentMotor(bool) override {}
    void SetMeasurementCameraPriority(int) override {}
    void ShowPointerHeads() override {}
    void HidePointerHeads() override {}
};

MeasurementMethodType CurrentMethod() {
    auto* measurement = Models::Measurement::Instance();
    return measurement ? measurement->CurrentMethod() : MeasurementMethodType::MirelAngle;
}

}  // namespace

ValidateTargetDevicesRotation::View& ValidateTargetDevicesRotation::ViewOf() const {
    static NoView none;
    return _view ? *_view : none;
}

ValidateTargetDevicesRotation::~ValidateTargetDevicesRotation() { Deactivate(); }

void ValidateTargetDevicesRotation::Activate(int targetRotation, int permissibleBoundary, bool isTransparentMotor,
                                             bool isBindingHeadsToDevices, bool isTwoDimensional,
                                             std::function<void()> onEnter, std::function<void()> onExit) {
    // An earlier activation must be closed before the fields are overwritten: its Exit still needs
    // the old flags and the old onExit.
    Deactivate();
    _permissibleBoundary = permissibleBoundary;
    _isTransparentMotor = isTransparentMotor;
    _isBindingHeadsToDevices = isBindingHeadsToDevices;
    _onEnter = std::move(onEnter);
    _onExit = std::move(onExit);
    _isActivated = true;
    auto* validator = DevicesRotationValidator::Instance();
    if (!validator) return;
    validator->SetAreaForMeasure(static_cast<float>(targetRotation), CurrentMethod(), isTwoDimensional, 0, true);
    SetAccuracyToReach();
    // Units already in place get the full boundary at once and no onEnter call; otherwise guidance
    // starts here without waiting for the reaction.
    if (validator->IsRotationValid()) {
        validator->SetAccuracy(static_cast<float>(_permissibleBoundary));
    } else {
        Enter();
    }
    _unbindReaction = platform::Reaction<std::pair<bool, bool>>(
        validator->Lifetime(),
        [validator] { return std::pair{validator->IsRotationValidSM(), validator->IsRotationDifferenceValid()}; },
        [this](const std::pair<bool, bool>& verdict) {
            // Both verdicts must hold to leave guidance, while losing either one brings it back.
            if (verdict.first && verdict.second) {
                Exit();
            } else {
                Enter();
            }
        },
        false);
}

void ValidateTargetDevicesRotation::SetAccuracyToReach() {
    // A boundary tighter than the entering accuracy is the one to reach: with the wider one a
    // unit between the two would count as on target, leave, count as off and enter again.
    auto* validator = DevicesRotationValidator::Instance();
    if (!validator) return;
    const float boundary = static_cast<float>(_permissibleBoundary);
    if (boundary < validator->Accuracy()) validator->SetAccuracy(boundary);
}

void ValidateTargetDevicesRotation::Enter() {
    if (_isEntered) return;
    _isEntered = true;
    if (auto* validator = DevicesRotationValidator::Instance()) {
        // The accuracy is reset first and then lowered if the boundary is tighter. If the reset
        // left 10 and the boundary were 35, the units would have to come within 10; with a
        // boundary of 5, within 5.
        validator->ClearAccuracy(CurrentMethod(), true);
        SetAccuracyToReach();
    }
    auto& view = ViewOf();
    if (_isBindingHeadsToDevices) view.BindHeadsToDevices();
    if (_onEnter) _onEnter();
    if (_isTransparentMotor) view.SetTransparentMotor(true);
    view.SetMeasurementCameraPriority(GUIDANCE_CAMERA_PRIORITY);
    view.ShowPointerHeads();
}

void ValidateTargetDevicesRotation::Exit() {
    if (!_isEntered) return;
    if (auto* validator = DevicesRotationValidator::Instance()) {
        // Once on target the units may drift up to the whole boundary before guidance returns.
        validator->SetAccuracy(static_cast<float>(_permissibleBoundary));
    }
    auto& view = ViewOf();
    view.SetMeasurementCameraPriority(0);
    if (_isBindingHeadsToDevices) view.UnBindHeadsToDevices();
    if (_isTransparentMotor) view.SetTransparentMotor(false);
    if (_onExit) _onExit();
    view.HidePointerHeads();
    // Cleared last, so IsEntered() still answers true inside onExit.
    _isEntered = false;
}

void ValidateTargetDevicesRotation::Deactivate() {
    if (!_isActivated) return;
    _isActivated = false;
    if (_unbindReaction) {
        // The member is emptied before the call, so the subscription can't be undone twice.
        auto undo = std::move(_unbindReaction);
        _unbindReaction = nullptr;
        undo();
    }
    // Exit runs onExit if guidance was showing, so the callbacks may be dropped only after it.
    Exit();
    _onEnter = nullptr;
    _onExit = nullptr;
    if (auto* validator = DevicesRotationValidator::Instance()) validator->ClearAccuracy(CurrentMethod(), false);
}
