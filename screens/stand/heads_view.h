#pragma once
// The two measuring heads on the shafts of the 3D stand. Each head hangs on a pivot whose roll
// (rotation about its local z) follows its unit's angle while the heads are bound to the units.
// Pointer heads, translucent copies turned to a target rotation (and in the two-position case to
// the opposite one), guide the user there, their colour moving from a base colour to a target
// colour as the unit comes close. The heads show as the standard models or as the Pro models
// made from the "ProM" and "ProS" templates; the app uses the Pro models.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/reactive.h"
#include "platform/qt/scene.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/node.h"

namespace Models {
class Device;
}

using platform::scene3d::Color;
using platform::scene3d::Node;

class HeadsView : public platform::scene::Component {
public:
    struct Parts {
        // Pivots: child 0 is the head model.
        Node* HeadM = nullptr;
        platform::scene3d::MeshRenderer* HeadMRenderer = nullptr;
        Node* HeadS = nullptr;
        platform::scene3d::MeshRenderer* HeadSRenderer = nullptr;
        // Child 0 carries the renderer whose material fades and takes the proximity colour.
        Node* PointerHeadM = nullptr;
        Node* PointerHeadS = nullptr;
        Node* PointerOppositeHeadM = nullptr;
        Node* PointerOppositeHeadS = nullptr;
        Color PointerHeadsBaseColor;
        Color PointerHeadsTargetColor;
    };
    // Makes a head from a template under a parent, keeping its world pose or its local one.
    using Templates = std::function<Node*(const std::string& name, Node& parent, bool worldPositionStays)>;

    static constexpr float POINTER_ALPHA = 0.3f;
    static constexpr int POINTER_FADE_IN_MS = 1200;
    static constexpr int POINTER_FADE_OUT_MS = 300;
    static constexpr int COLOR_TWEEN_MS = 200;
    static constexpr double COLOR_UPDATE_INTERVAL_S = 0.1;

    HeadsView(Parts parts, Templates templates);
    ~HeadsView() override;

    // The view of the scene (searched among inactive objects too when not yet known).
    static HeadsView* Instance();

    Node* HeadM() const { return _headM; }
    Node* HeadS() const { return _headS; }
    platform::scene3d::MeshRenderer* HeadMRenderer() const { return _headMRenderer; }
    platform::scene3d::MeshRenderer* HeadSRenderer() const { return _headSRenderer; }
    Node* ProHeadM() const { return _proHeadM; }
    Node* ProHeadS() const { return _proHeadS; }

    void EnableProHeads();
    void DisableProHeads();
    void SetActiveMeshRendererHeads(bool isActive);

    void BindRotationHeadsToDevices();
    void UnBindRotationHeadsToDevices();
    bool IsRotationHeadsBinded() const { return _isRotationHeadsBinded; }

    void ShowPointerHeads();
    void HidePointerHeads();
    bool IsPointerHeadsVisible() const { return _pointerHeadM && _pointerHeadM->ActiveSelf(); }
    bool IsPointerHeadsHidding() const { return _isPointerHeadsHidding; }
    void SetTargetPointerHeads(int targetRotation);
    void AnimateTargetColorPointerHeads();

    platform::scene3d::Material* MaterialPointerHeadM() const { return _materialPointerHeadM; }
    platform::scene3d::Material* MaterialPointerHeadS() const { return _materialPointerHeadS; }
    platform::scene3d::Material* MaterialPointerOppositeHeadM() const { return _materialPointerOppositeHeadM; }
    platform::scene3d::Material* MaterialPointerOppositeHeadS() const { return _materialPointerOppositeHeadS; }

    // Scene settings.
    std::string _proHeadMResourcePath = "ProM";
    std::string _proHeadSResourcePath = "ProS";
    bool _proHeadsWorldPositionStays = true;
    float _startHeadsDuration = 1.5f;
    float _moveHeadsDuration = 0.5f;
    float _pointerHeadsDuration = 1.5f;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void TurnTo(Node* pivot, float rollDegrees, float seconds);
    void ColorByProximity(platform::scene3d::Material* material, float proximity);
    void SetBaseColorAtOnce(platform::scene3d::Material* material);
    void StopSequence(platform::tween::Sequence& sequence, bool& running);

    Node* _headM;
    platform::scene3d::MeshRenderer* _headMRenderer;
    Node* _headS;
    platform::scene3d::MeshRenderer* _headSRenderer;
    Node* _pointerHeadM;
    Node* _pointerHeadS;
    Node* _pointerOppositeHeadM;
    Node* _pointerOppositeHeadS;
    Color _pointerHeadsBaseColor;
    Color _pointerHeadsTargetColor;
    Templates _templates;

    Node* _proHeadM = nullptr;
    Node* _proHeadS = nullptr;
    bool _isRotationHeadsBinded = false;
    platform::Unsubscribe _unBindRotationHeadsToDevices;
    platform::tween::Sequence _animateHeads;
    bool _animateHeadsRunning = false;
    platform::scene3d::Material* _materialPointerHeadM = nullptr;
    platform::scene3d::Material* _materialPointerHeadS = nullptr;
    platform::scene3d::Material* _materialPointerOppositeHeadM = nullptr;
    platform::scene3d::Material* _materialPointerOppositeHeadS = nullptr;
    platform::tween::Sequence _animatePointerHeads;
    bool _animatePointerHeadsRunning = false;
    platform::Unsubscribe _unBindPointerHeads;
    bool _isPointerHeadsHidding = false;
    double lastExecutedAnimateTargetColor = 0;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
