/*
 * Forwards each request of the rotation guard to the heads view or stand view that exists at that
 * moment, and does nothing when the one it needs is absent.
 */
#include "screens/stand/stand_guard_view.h"

#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"

StandGuardView& StandGuardView::Scene() {
    static StandGuardView view;
    return view;
}

void StandGuardView::BindHeadsToDevices() {
    if (auto* heads = HeadsView::Instance()) heads->BindRotationHeadsToDevices();
}

void StandGuardView::UnBindHeadsToDevices() {
    if (auto* heads = HeadsView::Instance()) heads->UnBindRotationHeadsToDevices();
}

void StandGuardView::SetTransparentMotor(bool transparent) {
    if (auto* stand = MeasuringStandView::FindInstance()) stand->SetTransparentMotor(transparent);
}

void StandGuardView::SetMeasurementCameraPriority(int priority) {
    auto* stand = MeasuringStandView::FindInstance();
    // The stand and its measurement camera may each be missing; a null at either step leaves the
    // priorities as they are.
    auto* camera = stand ? stand->CameraControl().GetCamera(MeasuringStandView::Cameras::Type::Measurement) : nullptr;
    if (camera) camera->SetPriority(priority);
}

void StandGuardView::ShowPointerHeads() {
    if (auto* heads = HeadsView::Instance()) heads->ShowPointerHeads();
}

void StandGuardView::HidePointerHeads() {
    if (auto* heads = HeadsView::Instance()) heads->HidePointerHeads();
}
