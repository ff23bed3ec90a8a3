/*
 * Animates one foot's label with two separate tween sequences, one for opacity and one for pose
 * and frame, so a label can fade while it turns. The constructor records the resting pose that
 * deactivation later returns to. Starting either sequence first kills its predecessor, so two runs
 * never write the same properties. The bolt and camera are driven from the same calls, through
 * optional callbacks and a priority number.
 */
#include "screens/stand/feet_correction.h"

#include <QString>
#include <cctype>

using platform::scene3d::Color;
using platform::scene3d::SpriteRenderer;
using platform::scene3d::Vec3;
namespace tween = platform::tween;

FeetCorrection::FeetCorrection(Parts parts, Vec3 rotationActive, Vec3 positionActive)
    : _parts(parts), _rotationActive(rotationActive), _positionActive(positionActive) {
    if (_parts.Field) {
        const std::string& name = _parts.Field->Name();
        // One digit is read: "3_foot" gives 3, "12" gives 1, and an empty or non-digit name gives
        // 0. The cast is needed because isdigit is undefined for negative char values.
        _index = !name.empty() && std::isdigit(static_cast<unsigned char>(name.front())) ? name.front() - '0' : 0;
        _fieldRotationDefault = _parts.Field->LocalEulerAngles();
        _fieldPositionDefault = _parts.Field->LocalPosition();
    }
    // The node reads its angles back in [0, 360): each one is taken within half a turn of the
    // active pose's, so the label turns the short way.
    for (int axis = 0; axis < 3; ++axis) {
        // With a rest angle of 350 and an active angle of 10 the difference is 340, so rest
        // becomes -10 and the turn covers 20 degrees.
        float& rest = _fieldRotationDefault[axis];
        while (rest - _rotationActive[axis] > 180.0f) rest -= 360.0f;
        while (rest - _rotationActive[axis] < -180.0f) rest += 360.0f;
    }
    // The tween reads this copy rather than the node, which would report -10 as 350 and undo the
    // adjustment above.
    _fieldRotation = _fieldRotationDefault;
    if (_parts.Value) _defaultFontSize = _parts.Value->Size();
    SetContentAlpha(0.0f);
    SetBorderAlpha(0.0f);
    if (_parts.Camera) _parts.Camera->SetPriority(0);
}

// The tween callbacks capture this, so running sequences must end with the label.
FeetCorrection::~FeetCorrection() {
    if (_hasSequence) _sequenceAnimation.Kill();
    if (_hasFade) _fadeAnimation.Kill();
}

void FeetCorrection::SetValue(std::optional<float> reading) {
    if (!_parts.Value) return;
    const std::string text =
        reading ? QString::number(static_cast<double>(*reading), 'f', 2).toStdString() : std::string(EMPTY_VALUE);
    if (_parts.Value->Text() == text) return;
    _parts.Value->SetText(text);
    // Scaled from the stored default, not the current size, so repeated readings don't shrink the
    // text further.
    _parts.Value->SetSize(reading ? _defaultFontSize * READING_FONT_SCALE : _defaultFontSize);
}

// The plate speaks for all three pieces; the value text is consulted when there is no plate.
float FeetCorrection::Alpha() const {
    if (_parts.FieldSprite) return _parts.FieldSprite->GetColor().a;
    return _parts.Value ? _parts.Value->GetColor().a : 0.0f;
}

float FeetCorrection::BorderAlpha() const { return _parts.Border ? _parts.Border->GetColor().a : 0.0f; }

void FeetCorrection::SetContentAlpha(float alpha) {
    for (SpriteRenderer* sprite : {_parts.FieldSprite, _parts.Icon}) {
        if (sprite) sprite->SetColor(sprite->GetColor().WithAlpha(alpha));
    }
    if (_parts.Value) _parts.Value->SetColor(_parts.Value->GetColor().WithAlpha(alpha));
}

void FeetCorrection::SetBorderAlpha(float alpha) {
    if (_parts.Border) _parts.Border->SetColor(_parts.Border->GetColor().WithAlpha(alpha));
}

void FeetCorrection::Fade(float alpha) {
    if (_hasFade) _fadeAnimation.Kill();
    _fadeAnimation = tween::Sequence();
    _fadeAnimation.Append(tween::To<float>([this] { return Alpha(); }, [this](float a) { SetContentAlpha(a); }, alpha,
                                           APPEARANCE_MS)
                              .SetEase(QEasingCurve::Linear));
    _hasFade = true;
}

void FeetCorrection::Show() { Fade(1.0f); }

void FeetCorrection::Hide() {
    // The active flag, pose and camera priority stay as they are here; SetActive(false) resets
    // them.
    if (_isActive && _bolt.Tighten) _bolt.Tighten(_index);
    Fade(0.0f);
}

void FeetCorrection::SetActive(bool isActive) {
    if (_hasSequence) _sequenceAnimation.Kill();
    _isActive = isActive;
    platform::scene3d::Node* field = _parts.Field;
    const Vec3 rotation = isActive ? _rotationActive : _fieldRotationDefault;
    const Vec3 position = isActive ? _positionActive : _fieldPositionDefault;
    const float border = isActive ? BORDER_ACTIVE_ALPHA : 0.0f;
    // The frame takes 2000 ms to appear but leaves with the pose in 1100 ms. The joined active
    // sequence therefore completes with the frame, and the bolt loop starts then.
    const int borderMs = isActive ? BORDER_MS : POSE_MS;
    _sequenceAnimation = tween::Sequence();
    if (field) {
        _sequenceAnimation.Join(tween::To<Vec3>([this] { return _fieldRotation; },
                                                [this, field](Vec3 r) {
                                                    _fieldRotation = r;
                                                    field->SetLocalEulerAngles(r);
                                                },
                                                rotation, POSE_MS)
                                    .SetEase(QEasingCurve::Linear));
        _sequenceAnimation.Join(tween::To<Vec3>([field] { return field->LocalPosition(); },
                                                [field](Vec3 p) { field->SetLocalPosition(p); }, position, POSE_MS)
                                    .SetEase(QEasingCurve::Linear));
    }
    _sequenceAnimation.Join(
        tween::To<float>([this] { return BorderAlpha(); }, [this](float a) { SetBorderAlpha(a); }, border, borderMs)
            .SetEase(QEasingCurve::Linear));
    if (isActive) {
        const int foot = _index;
        _sequenceAnimation.OnComplete([this, foot] {
            if (_isActive && _bolt.StartLoop) _bolt.StartLoop(foot);
        });
    } else if (_bolt.StopLoop) {
        // Also called for a label that was never active, so the callback must accept a foot whose
        // loop isn't running.
        _bolt.StopLoop(_index);
    }
    _hasSequence = true;
    if (_parts.Camera) _parts.Camera->SetPriority(isActive ? ACTIVE_CAMERA_PRIORITY : 0);
}
