#pragma once
// Turns the 3D stand round to show the machine train from the other side: the centre anchor yaws
// by 180 degrees, the setup camera's orbit moves to its turned limits, the label group is mirrored
// along the shafts while each label is flipped back so that it reads normally, the foot labels
// fade out and in across the turn, and the measurement and live cameras take their turned
// placements. The turn always heads for the placement of the flag it is given, so a turn that
// interrupts another ends in the new placement.
#include <map>
#include <memory>
#include <vector>

#include "alignment/measure_live/view_settings.h"
#include "platform/qt/scene.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/scene.h"

class MeasuringStandView;

namespace platform::scene3d {
class OrbitBody;
}

class RotationAroundMeasuringStandView : public platform::scene::Component, public ViewSettings::RotationAround {
    using Node = platform::scene3d::Node;
    using Vec3 = platform::scene3d::Vec3;

public:
    static constexpr float ANCHOR_YAW_TURNED = -270.0f;
    static constexpr float ANCHOR_YAW_NORMAL = -90.0f;
    static constexpr int TURN_MS = 1000;
    static constexpr int ANCHOR_SHIFT_MS = 200;
    static constexpr int FADE_OUT_MS = 200;
    static constexpr int FADE_HOLD_MS = 800;
    static constexpr int FADE_IN_MS = 300;
    static constexpr float HORIZONTAL_ROLL_TURNED = 180.0f;

    // The fade of one label: every sprite of the label and its text.
    class FieldTransition {
    public:
        explicit FieldTransition(Node& label);
        platform::tween::Sequence Transition();
        void SetAlpha(float alpha);
        float Alpha() const;

    private:
        std::vector<platform::scene3d::SpriteRenderer*> _field;
        platform::scene3d::TextLabel* _text = nullptr;
        platform::scene3d::TextLabel* _additionalText = nullptr;
    };

    explicit RotationAroundMeasuringStandView(MeasuringStandView& view);
    ~RotationAroundMeasuringStandView() override;

    platform::Task<void> TurnAround(bool isTurnedAround) override;

    // The labels flipped back during a turn, and the ones that fade.
    const std::vector<Node*>& DimensionFields() const { return _dimensionFields; }
    bool Fades(const Node* label) const;
    // The anchor's yaw as the turn drives it (not folded into (-180, 180]).
    float AnchorYaw() const { return _anchorYaw; }
    const platform::tween::Sequence& SequenceSetup() const { return _sequenceSetup; }

    // Turned placements (scene values); the normal ones are read from the scene at start-up.
    float _labelHeadSRotationArounded = 180.0f;
    float _translateAnchorPointArounded = 0.0f;
    float _mAxisMinValueArounded = -50.0f;
    float _mAxisMaxValueArounded = 50.0f;
    float _viewsTranslateArounded = 0.0f;
    // From the side of the turned stand's stationary machine, as the normal one looks at it.
    Vec3 _rotationMeasurementArounded{0, 72.0f, 0};
    Vec3 _positionMeasurementArounded{0, 0.28f, 0.0f};
    // The plane cameras keep looking at the front, where the labels stay.
    Vec3 _horizontalCamPositionArounded{-0.1f, 2.6f, 0.0f};
    Vec3 _verticalCamPositionArounded{-2.2f, 0.34f, 0.0f};
    Vec3 _horizontalCamAnchorPositionArounded{-0.1f, 0.0f, 0.0f};
    Vec3 _verticalCamAnchorPositionArounded{0, 0.34f, 0.0f};

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    // placeE: put label E at once where the view's flag wants it.
    void Activate(bool placeE);
    // Aims a plane camera at its anchor, turned about its view axis by roll degrees.
    void Aim(Node* camera, Node* anchor, Vec3 up, float roll);

    MeasuringStandView& _view;
    Node* _labelHeadS = nullptr;
    float _labelHeadSRotation = 0.0f;
    Node* _anchorCenterPoint = nullptr;
    float _translateAnchorPoint = 0.0f;
    float _anchorYaw = ANCHOR_YAW_NORMAL;
    platform::scene3d::OrbitBody* _cameraOrbit = nullptr;
    float _mAxisMinValue = 0.0f;
    float _mAxisMaxValue = 0.0f;
    Node* _aField = nullptr;
    Node* _bField = nullptr;
    Node* _cField = nullptr;
    Node* _dField = nullptr;
    Node* _eField = nullptr;
    Node* _rpmField = nullptr;
    Node* _couplingField = nullptr;
    // The stationary machine's foot labels, shown with base-bound customisation; they sit in the
    // mirrored group too.
    std::vector<Node*> _otherFields;
    std::unique_ptr<FieldTransition> _cFieldTransition;
    std::unique_ptr<FieldTransition> _dFieldTransition;
    std::unique_ptr<FieldTransition> _eFieldTransition;
    std::vector<Node*> _dimensionFields;
    std::map<const Node*, float> _restScaleX;
    Node* _views = nullptr;
    float _viewsTranslate = 0.0f;
    platform::tween::Sequence _sequenceSetup;
    bool _sequenceRunning = false;
    bool _redrawLines = false;
    Node* _anchorCenterPointMeasurement = nullptr;
    Vec3 _rotationMeasurement;
    Vec3 _positionMeasurement;
    Node* _horizontalCam = nullptr;
    Node* _verticalCam = nullptr;
    Node* _horizontalCamAnchor = nullptr;
    Node* _verticalCamAnchor = nullptr;
    Vec3 _horizontalCamPosition;
    Vec3 _verticalCamPosition;
    Vec3 _horizontalCamAnchorPosition;
    Vec3 _verticalCamAnchorPosition;
    Vec3 _horizontalCamUp;
    Vec3 _verticalCamUp;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
