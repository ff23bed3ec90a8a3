/*
 * Gives access to the stand's measuring heads for picking: it switches their colliders, reports
 * pointer presses and casts rays at the heads. FindHeads has to succeed before the colliders or
 * pivot positions are of use. Screen points passed in and out have y growing upwards, while the
 * scene's own calls use y from the top, so each crossing flips y by the viewport height.
 */
#include "screens/stand/mock_heads_scene.h"

#include "screens/stand/heads_view.h"

namespace Stand {

using platform::scene3d::Vec2;

MockHeadsScene::MockHeadsScene(platform::scene3d::Scene& scene, std::function<PointerInput()> pointer,
                               uint32_t headLayers)
    : _scene(scene), _pointer(std::move(pointer)), _headLayers(headLayers) {}

void MockHeadsScene::FindHeads() {
    if (!_mainCamera) _mainCamera = _scene.MainCamera();
    // May be called repeatedly: once all four nodes are known it stops here, and until the heads
    // view is there it leaves them null for a later call.
    if (_headM && _headS && _pivotHeadM && _pivotHeadS) return;
    auto* heads = HeadsView::Instance();
    if (!heads || !heads->HeadM() || !heads->HeadS()) return;
    _pivotHeadM = heads->HeadM();
    _pivotHeadS = heads->HeadS();
    _headM = _pivotHeadM->Child(0);
    _headS = _pivotHeadS->Child(0);
}

void MockHeadsScene::AddColliders() {
    if (!_headM || !_headS) return;
    for (auto* head : {_headM, _headS}) {
        // RemoveColliders only disables a collider, so it is enabled again here rather than joined
        // by a second one.
        if (auto* collider = head->GetCollider()) {
            collider->SetEnabled(true);
            continue;
        }
        // The object's own box, a little taller so that a finger on the bracket holds it too.
        platform::scene3d::Vec3 size{0.08f, 0.14f, 0.06f};
        // The mesh bounds grow by 15 percent in each direction, so 0.10 becomes 0.115. The fixed
        // size applies only to a head without a renderer.
        if (auto* renderer = head->GetMeshRenderer()) size = renderer->GetMesh()->LocalBounds().Size() * 1.15f;
        head->AddBoxCollider(size);
    }
}

void MockHeadsScene::RemoveColliders() {
    for (auto* head : {_headM, _headS}) {
        if (head && head->GetCollider()) head->GetCollider()->SetEnabled(false);
    }
}

platform::scene3d::Camera* MockHeadsScene::MainCamera() const { return _mainCamera ? _mainCamera : _scene.MainCamera(); }

// A desktop always has a mouse.
bool MockHeadsScene::HasPointer() const { return static_cast<bool>(_pointer); }

bool MockHeadsScene::WasPressedThisFrame() const { return _pointer && _pointer().PressedThisFrame; }

bool MockHeadsScene::WasReleasedThisFrame() const { return _pointer && _pointer().ReleasedThisFrame; }

DeviceUnits::ScreenPoint MockHeadsScene::PointerPosition() const {
    if (!_pointer) return {};
    const auto position = _pointer().Position;
    // In a viewport 1080 high, y = 200 from the top becomes 880 from the bottom.
    return {position.x, _scene.ViewportSize().y - position.y};
}

std::optional<std::string> MockHeadsScene::CastHeadRay(DeviceUnits::ScreenPoint screen, float maxLength) {
    if (!MainCamera()) return std::nullopt;
    // Undoes the flip of PointerPosition: 880 becomes 200 again.
    const Vec2 topLeft{screen.x, _scene.ViewportSize().y - screen.y};
    auto ray = MainCamera()->ScreenPointToRay(topLeft, _scene.ViewportSize());
    auto hit = _scene.Raycast(ray, maxLength, _headLayers);
    if (!hit || !hit->HitNode) return std::nullopt;
    return hit->HitNode->Name();
}

DeviceUnits::ScreenPoint MockHeadsScene::PivotScreenPosition(AoDeviceType head) const {
    // Any type other than Aom means the S head. An unknown pivot or a missing camera gives a
    // default point.
    auto* pivot = head == AoDeviceType::Aom ? _pivotHeadM : _pivotHeadS;
    if (!pivot || !MainCamera()) return {};
    const auto p = MainCamera()->WorldToScreenPoint(pivot->WorldPosition(), _scene.ViewportSize());
    return {p.x, _scene.ViewportSize().y - p.y};
}

}  // namespace Stand
