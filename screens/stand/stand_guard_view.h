#pragma once
// The rotation guard's view of the alignment scene: the stand's measurement camera and motor and
// the heads, looked up as the guard needs them (either may be absent).
#include "alignment/measure/validate_target_devices_rotation.h"

class StandGuardView : public ValidateTargetDevicesRotation::View {
public:
    // Keeps no state: one serves every guard of the scene.
    static StandGuardView& Scene();

    void BindHeadsToDevices() override;
    void UnBindHeadsToDevices() override;
    void SetTransparentMotor(bool transparent) override;
    void SetMeasurementCameraPriority(int priority) override;
    void ShowPointerHeads() override;
    void HidePointerHeads() override;
};
