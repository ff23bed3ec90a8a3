#pragma once
// What the simulated units need of the 3D view to be turned by a drag on a head: the heads of the
// heads view and their colliders, the view's touches, the ray from the main camera and the
// pivots' places on the screen. Screen points for the simulated units are pixels with y upward;
// the view's touches have y downward, so this converts between the two.
#include <functional>
#include <optional>
#include <string>

#include "device/units/facade/i_mock_heads_scene.h"
#include "platform/scene3d/scene.h"
#include "screens/stand/pointer_input.h"

namespace Stand {

class MockHeadsScene : public DeviceUnits::IMockHeadsScene {
public:
    MockHeadsScene(platform::scene3d::Scene& scene, std::function<PointerInput()> pointer,
                   uint32_t headLayers);

    void FindHeads() override;
    void AddColliders() override;
    void RemoveColliders() override;
    bool HasPointer() const override;
    bool WasPressedThisFrame() const override;
    bool WasReleasedThisFrame() const override;
    DeviceUnits::ScreenPoint PointerPosition() const override;
    std::optional<std::string> CastHeadRay(DeviceUnits::ScreenPoint screen, float maxLength) override;
    DeviceUnits::ScreenPoint PivotScreenPosition(AoDeviceType head) const override;

    platform::scene3d::Node* HeadObject(AoDeviceType head) const { return head == AoDeviceType::Aom ? _headM : _headS; }

private:
    platform::scene3d::Camera* MainCamera() const;

    platform::scene3d::Scene& _scene;
    std::function<PointerInput()> _pointer;
    uint32_t _headLayers;
    platform::scene3d::Node* _headM = nullptr;
    platform::scene3d::Node* _headS = nullptr;
    platform::scene3d::Node* _pivotHeadM = nullptr;
    platform::scene3d::Node* _pivotHeadS = nullptr;
    platform::scene3d::Camera* _mainCamera = nullptr;
};

}  // namespace Stand
