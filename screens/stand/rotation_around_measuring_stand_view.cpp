/*
 * Awake records the resting placement of everything the turn moves, and TurnAround drives it all
 * to either the resting or the turned placement. One sequence, started at time zero, carries the
 * anchor, orbit, label group, label flips and fades; the measurement anchor follows one frame
 * later, and the plane cameras a frame after that. Targets come from the recorded values and the
 * flag, not from the current pose, so Awake has to run before the first turn. _sequenceRunning
 * tells whether there is a sequence to kill, and _redrawLines remembers that dimension lines are
 * owed a redraw.
 */
#include "screens/stand/rotation_around_measuring_stand_view.h"

#include <cmath>
#include <functional>

#include "platform/core/awaitables.h"
#include "platform/qt/view3d/tween3d.h"
#include "platform/scene3d/orbit_body.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_displacement.h"
#include "screens/stand/stand_setup.h"

namespace tween = platform::tween;
namespace tween3d = platform::view3d::tween3d;
using platform::scene3d::Node;
using platform::scene3d::Quat;
using platform::scene3d::Vec3;

namespace {

// Visits the node itself before its children, depth first, so the first sprite or text found is
// the one that comes earliest in the tree.
void ForEachBelow(Node& node, const std::function<void(Node&)>& fn) {
    fn(node);
    for (const auto& child : node.Children()) ForEachBelow(*child, fn);
}

Node* FieldRoot(MeasuringStandView& view, DimensionsFields name) {
    auto* field = view.SetupControl().GetDimensionFieldByName(name);
    return field ? field->Root() : nullptr;
}

// The sign is set on the resting size instead of negating the current scale: with a rest of 1 and
// a label caught at 0.3, a turn still ends at exactly -1 or 1.
Vec3 WithScaleX(Vec3 scale, float restX, bool negative) {
    scale.x = negative ? -restX : restX;
    return scale;
}

}  // namespace

// ---- one label's fade

RotationAroundMeasuringStandView::FieldTransition::FieldTransition(Node& label) {
    ForEachBelow(label, [this](Node& node) {
        if (auto* sprite = node.GetSpriteRenderer()) _field.push_back(sprite);
        if (auto* text = node.GetTextLabel(); text && !_text) _text = text;
    });
}

// The first sprite speaks for the whole label, because SetAlpha gives every part the same alpha. A
// label with neither sprite nor text counts as opaque.
float RotationAroundMeasuringStandView::FieldTransition::Alpha() const {
    if (!_field.empty()) return _field.front()->GetColor().a;
    return _text ? _text->GetColor().a : 1.0f;
}

void RotationAroundMeasuringStandView::FieldTransition::SetAlpha(float alpha) {
    for (auto* sprite : _field) sprite->SetColor(sprite->GetColor().WithAlpha(alpha));
    if (_text) _text->SetColor(_text->GetColor().WithAlpha(alpha));
    if (_additionalText) _additionalText->SetColor(_additionalText->GetColor().WithAlpha(alpha));
}

// Starts from the present alpha, so a fade that was cut short goes on without a jump. Fade-out and
// hold take 200 + 800 = 1000 ms, which brings the label back just as the turn ends; the whole fade
// lasts 1300 ms. The steps keep a pointer to this object, which must outlive the sequence.
tween::Sequence RotationAroundMeasuringStandView::FieldTransition::Transition() {
    tween::Sequence sequence;
    auto set = [this](float a) { SetAlpha(a); };
    sequence.Append(tween::Float(Alpha(), 0.0f, FADE_OUT_MS, set));
    sequence.AppendInterval(FADE_HOLD_MS);
    sequence.Append(tween::Float(0.0f, 1.0f, FADE_IN_MS, set));
    return sequence;
}

// ---- the turn

RotationAroundMeasuringStandView::RotationAroundMeasuringStandView(MeasuringStandView& view) : _view(view) {}

// OnDestroy may already have run by now; the running flag makes a second call do nothing.
RotationAroundMeasuringStandView::~RotationAroundMeasuringStandView() { OnDestroy(); }

void RotationAroundMeasuringStandView::OnDestroy() {
    if (_sequenceRunning) _sequenceSetup.Kill();
    _sequenceRunning = false;
}

void RotationAroundMeasuringStandView::Awake() {
    auto& content = _view.Content();
    _labelHeadS = content.HeadLabelS;
    if (_labelHeadS) _labelHeadSRotation = _labelHeadS->LocalEulerAngles().y;
    _cameraOrbit = &_view.CameraControl().SetupOrbit();
    _anchorCenterPoint = content.CentreAnchor;
    // A resting yaw read as 270 becomes -90, so the first turn to -270 sweeps 180 degrees and not
    // 540.
    if (_anchorCenterPoint) {
        _translateAnchorPoint = _anchorCenterPoint->LocalPosition().z;
        // The yaw the turn drives, folded into (-180, 180] as the scene holds it at rest.
        _anchorYaw = std::remainder(_anchorCenterPoint->EulerAngles().y, 360.0f);
    }
    _mAxisMinValue = _cameraOrbit->MinValue;
    _mAxisMaxValue = _cameraOrbit->MaxValue;
    _views = content.Views;
    if (_views) _viewsTranslate = _views->LocalPosition().x;

    _aField = FieldRoot(_view, DimensionsFields::BetweenUnits);
    _bField = FieldRoot(_view, DimensionsFields::CouplingToAOM);
    _cField = FieldRoot(_view, DimensionsFields::CouplingToFirstFootM);
    _dField = FieldRoot(_view, DimensionsFields::BetweenFeetM);
    _eField = FieldRoot(_view, DimensionsFields::SpacerShaft);
    _rpmField = content.RpmField;
    _couplingField = content.CouplingField;
    for (auto name : {DimensionsFields::CouplingToFirstFootS, DimensionsFields::BetweenFeetS}) {
        if (Node* field = FieldRoot(_view, name)) _otherFields.push_back(field);
    }
    _dimensionFields.clear();
    for (Node* field : {_aField, _bField, _cField, _dField, _eField, _rpmField, _couplingField}) {
        if (field) _dimensionFields.push_back(field);
    }
    for (Node* field : _otherFields) _dimensionFields.push_back(field);
    // A turn that interrupts another finds the labels part-way, so their size is taken at rest.
    for (Node* field : _dimensionFields) _restScaleX[field] = std::fabs(field->LocalScale().x);
    if (_eField) _restScaleX[_eField] = std::fabs(_eField->LocalScale().x);
    // These two fades are built once, while the one for label E is rebuilt in Activate, since that
    // label can be hidden or shown between turns.
    if (_cField) _cFieldTransition = std::make_unique<FieldTransition>(*_cField);
    if (_dField) _dFieldTransition = std::make_unique<FieldTransition>(*_dField);

    _anchorCenterPointMeasurement = content.MeasurementAnchor;
    if (_anchorCenterPointMeasurement) {
        _rotationMeasurement = _anchorCenterPointMeasurement->LocalEulerAngles();
        _positionMeasurement = _anchorCenterPointMeasurement->LocalPosition();
    }
    using Type = MeasuringStandView::Cameras::Type;
    _horizontalCam = &_view.CameraControl().GetCamera(Type::LiveHorizontal)->GetNode();
    _verticalCam = &_view.CameraControl().GetCamera(Type::LiveVertical)->GetNode();
    _horizontalCamAnchor = content.HorizontalCamAnchor;
    _verticalCamAnchor = content.VerticalCamAnchor;
    _horizontalCamPosition = _horizontalCam->LocalPosition();
    _verticalCamPosition = _verticalCam->LocalPosition();
    // The up vectors must be read before the first Aim, which rewrites the cameras' rotation and
    // would mix its roll into them.
    _horizontalCamUp = _horizontalCam->Up();
    _verticalCamUp = _verticalCam->Up();
    if (_horizontalCamAnchor) _horizontalCamAnchorPosition = _horizontalCamAnchor->LocalPosition();
    if (_verticalCamAnchor) _verticalCamAnchorPosition = _verticalCamAnchor->LocalPosition();
}

void RotationAroundMeasuringStandView::OnEnable() { Activate(true); }

// Brings the fade and the flip list into line with whether label E is showing now. Erasing it
// before adding it again keeps it from being listed twice over repeated calls.
void RotationAroundMeasuringStandView::Activate(bool placeE) {
    const bool turned = ViewSettings::Instance() && ViewSettings::Instance()->IsTurnedAround();
    std::erase(_dimensionFields, _eField);
    _eFieldTransition.reset();
    if (_eField && _eField->ActiveInHierarchy()) {
        if (placeE) _eField->SetLocalScale(WithScaleX(_eField->LocalScale(), _restScaleX[_eField], turned));
        _eFieldTransition = std::make_unique<FieldTransition>(*_eField);
        _dimensionFields.push_back(_eField);
    }
}

// Testing the fade as well as the node keeps a null label from matching a field that was not
// found.
bool RotationAroundMeasuringStandView::Fades(const Node* label) const {
    return (label == _cField && _cFieldTransition) || (label == _dField && _dFieldTransition) ||
           (label == _eField && _eFieldTransition);
}

// Works from world positions, so camera and anchor must both be in place first. The roll is
// multiplied on the right, which applies it in the camera's own frame, about the line of sight.
void RotationAroundMeasuringStandView::Aim(Node* camera, Node* anchor, Vec3 up, float roll) {
    if (!camera || !anchor) return;
    const Vec3 forward = anchor->WorldPosition() - camera->WorldPosition();
    camera->SetWorldRotation(Quat::LookRotation(forward, up) * Quat::FromEuler(0, 0, roll));
}

platform::Task<void> RotationAroundMeasuringStandView::TurnAround(bool isTurnedAround) {
    const bool turned = isTurnedAround;
    // The spacer shaft's label may have come or gone since the component became active; its
    // scale turns with the others.
    Activate(false);
    // The old sequence goes before the new one is built, otherwise both would drive the same
    // nodes. The new tweens start from wherever the old ones had got to.
    if (_sequenceRunning) _sequenceSetup.Kill();
    _sequenceSetup = tween::Sequence();
    auto& sequence = _sequenceSetup;

    if (Node* anchor = _anchorCenterPoint) {
        const float yawTo = turned ? ANCHOR_YAW_TURNED : ANCHOR_YAW_NORMAL;
        // The yaw is tracked here rather than read back from the node: a turn stopped at -200
        // could read as 160, and going back to -90 would then sweep 250 degrees instead of 110.
        sequence.Insert(0, tween::Float(_anchorYaw, yawTo, TURN_MS, [this, anchor](float yaw) {
            _anchorYaw = yaw;
            anchor->SetEulerAngles({0, yaw, 0});
        }));
        Vec3 shifted = anchor->LocalPosition();
        shifted.z = turned ? _translateAnchorPointArounded : _translateAnchorPoint;
        sequence.Insert(0, tween3d::LocalPosition(*anchor, shifted, ANCHOR_SHIFT_MS));
    }
    platform::scene3d::OrbitBody* orbit = _cameraOrbit;
    // The orbit's value ends on a limit, the upper one (50 by default) when turned and the resting
    // lower one when turned back, so the value held before the turn is not kept.
    sequence.Insert(0, tween::Float(orbit->Value(), turned ? _mAxisMaxValueArounded : _mAxisMinValue, TURN_MS,
                                    [orbit](float v) { orbit->SetValue(v); }));
    sequence.Insert(0, tween::Float(orbit->MinValue, turned ? _mAxisMinValueArounded : _mAxisMinValue, TURN_MS,
                                    [orbit](float v) { orbit->MinValue = v; }));
    sequence.Insert(0, tween::Float(orbit->MaxValue, turned ? _mAxisMaxValueArounded : _mAxisMaxValue, TURN_MS,
                                    [orbit](float v) { orbit->MaxValue = v; }));
    if (Node* views = _views) {
        // The group's resting x scale is taken as 1. Turned, its -1 and a label's own -1 multiply
        // to a positive scale, which keeps the text readable.
        sequence.Insert(0, tween3d::LocalScale(*views, WithScaleX(views->LocalScale(), 1.0f, turned), TURN_MS));
        Vec3 moved = views->LocalPosition();
        moved.x = turned ? _viewsTranslateArounded : _viewsTranslate;
        sequence.Insert(0, tween3d::LocalPosition(*views, moved, TURN_MS));
    }
    for (auto* fade : {_cFieldTransition.get(), _dFieldTransition.get(), _eFieldTransition.get()}) {
        if (fade) sequence.Insert(0, fade->Transition().AsTween());
    }
    for (Node* field : _dimensionFields) {
        sequence.Insert(0, tween3d::LocalScale(*field, WithScaleX(field->LocalScale(), _restScaleX[field], turned), TURN_MS));
    }
    // The dimension lines join labels in the mirrored group to points on the turning stand: they
    // are taken down for the turn and drawn again where the labels and points have come to.
    auto& setup = _view.SetupControl();
    if (setup.DimensionFieldsLineRenderer().IsDrawing()) {
        // Only ever set here, not cleared: a turn that interrupts another finds the lines already
        // down, and the flag left by the first turn still gets them redrawn at the end.
        _redrawLines = true;
        setup.ClearDimensionFieldsLineRenderer();
    }
    const std::weak_ptr<const void> alive = _alive;
    auto ended = [this, alive] {
        if (alive.expired()) return;
        _sequenceRunning = false;
        if (_redrawLines) {
            _redrawLines = false;
            _view.SetupControl().DrawDimensionFieldsLineRenderer();
        }
    };
    sequence.OnComplete(ended);
    _sequenceRunning = true;

    if (_labelHeadS) _labelHeadS->SetLocalEulerAngles({0, turned ? _labelHeadSRotationArounded : _labelHeadSRotation, 0});

    co_await platform::NextFrame();
    // The view may be destroyed while the coroutine waits, so this is checked after each wait
    // before any member is touched.
    if (alive.expired()) co_return;
    if (_anchorCenterPointMeasurement) {
        _anchorCenterPointMeasurement->SetLocalEulerAngles(turned ? _rotationMeasurementArounded : _rotationMeasurement);
        _anchorCenterPointMeasurement->SetLocalPosition(turned ? _positionMeasurementArounded : _positionMeasurement);
    }

    co_await platform::NextFrame();
    if (alive.expired()) co_return;
    // Cameras and anchors are moved before Aim, which takes the direction of view from their
    // positions.
    _horizontalCam->SetLocalPosition(turned ? _horizontalCamPositionArounded : _horizontalCamPosition);
    _verticalCam->SetLocalPosition(turned ? _verticalCamPositionArounded : _verticalCamPosition);
    if (_horizontalCamAnchor) {
        _horizontalCamAnchor->SetLocalPosition(turned ? _horizontalCamAnchorPositionArounded : _horizontalCamAnchorPosition);
    }
    if (_verticalCamAnchor) {
        _verticalCamAnchor->SetLocalPosition(turned ? _verticalCamAnchorPositionArounded : _verticalCamAnchorPosition);
    }
    // The view from above is rolled half round in the frame of the turned stand, so that the
    // picture turns with the stand: the side nearest the labels stays at the bottom.
    const Vec3 horizontalUp = turned ? Quat::FromEuler(0, ANCHOR_YAW_TURNED - ANCHOR_YAW_NORMAL, 0) * _horizontalCamUp
                                     : _horizontalCamUp;
    // For an up of (1, 0, 0), the half turn above gives (-1, 0, 0) and the 180 degree roll brings
    // it back on the picture, so the -x side stays at the bottom.
    Aim(_horizontalCam, _horizontalCamAnchor, horizontalUp, turned ? HORIZONTAL_ROLL_TURNED : 0.0f);
    Aim(_verticalCam, _verticalCamAnchor, _verticalCamUp, 0.0f);

    auto& displacement = _view.DisplacementControl();
    displacement.ChangePositionLines(displacement.CurrentPosition(), turned, true);
}
