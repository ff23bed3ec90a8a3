/*
 * Show rounds the correction, picks box colour, arrow and slide direction from its sign, then
 * grows the label from nothing; when the growth ends, StartLoop takes over and each pass starts
 * the next. Hide shrinks the label and stops the loop at the end. Both work through one scale
 * tween, one sequence and the _looping flag, and their completion callbacks check a weak reference
 * to _alive before touching the object.
 */
#include "screens/stand/plate_correction.h"

#include <cmath>
#include <cstdio>

#include "platform/qt/view3d/tween3d.h"

namespace tween = platform::tween;
namespace tween3d = platform::view3d::tween3d;
using platform::scene3d::Color;
using platform::scene3d::Node;
using platform::scene3d::Vec3;

namespace {
// Two decimals with ties to the even neighbour, from the value widened to double.
double RoundToEven2(float value) {
    // Widening comes first because 0.015f lies just under 0.015 and gives 0.01 here, while a float
    // product would round to exactly 1.5 and give 0.02. A true tie such as 0.125 gives 0.12.
    const double scaled = static_cast<double>(value) * 100.0;
    return std::nearbyint(scaled) / 100.0;
}

void SetX(Node* node, float x) {
    Vec3 p = node->LocalPosition();
    p.x = x;
    node->SetLocalPosition(p);
}

tween::Tween MoveX(Node* node, float x, int ms) {
    // The start is read when the tween is built, not when it runs, so the plate must already stand
    // where the slide begins.
    return tween::Float(node->LocalPosition().x, x, ms, [node](float v) { SetX(node, v); });
}
}  // namespace

PlateCorrection::~PlateCorrection() {
    if (_scaleTween.IsValid()) _scaleTween.Kill();
    _sequenceAnimation.Kill();
}

std::string PlateCorrection::FormatValue(float value) {
    const double v = RoundToEven2(value);
    char buffer[32];
    // A value such as -0.004 rounds to negative zero; replacing it with 0.0 prints "0.00" without
    // a minus.
    std::snprintf(buffer, sizeof buffer, v > 0 ? "+%.2f" : "%.2f", v == 0 ? 0.0 : v);
    return buffer;
}

void PlateCorrection::Show(float value, const ResultsViewConfig& viewConfig, bool disableField) {
    _parts.Root->SetActive(true);
    _parts.Plate->SetActive(true);
    // The sign is judged after rounding, so 0.004 counts as zero, in step with the text shown.
    const double v = RoundToEven2(value);
    _parts.Field->SetActive(!disableField);
    for (Node* sign : {_parts.ArrowPlus, _parts.ArrowMinus}) {
        Vec3 at = sign->LocalPosition();
        at.y = disableField ? ARROW_OVER_BOLT_Y : ARROW_OVER_FIELD_Y;
        sign->SetLocalPosition(at);
    }
    _parts.Value->SetText(FormatValue(value));
    const float inside = _parts.InsidePosition->LocalPosition().x;
    const float outside = _parts.OutsidePosition->LocalPosition().x;
    Node* arrow = nullptr;
    float from = inside, to = outside;
    if (v > 0) {
        _parts.ValueBorder->SetColor(viewConfig.excellentColor);
        _parts.ArrowPlus->SetActive(true);
        _parts.ArrowMinus->SetActive(false);
        from = outside;
        to = inside;
        arrow = _parts.ArrowPlus;
    } else if (v < 0) {
        _parts.ValueBorder->SetColor(viewConfig.badColor);
        _parts.ArrowPlus->SetActive(false);
        _parts.ArrowMinus->SetActive(true);
        arrow = _parts.ArrowMinus;
    } else {
        _parts.ValueBorder->SetColor(Color(1, 1, 1, 1));
        _parts.ArrowPlus->SetActive(false);
        _parts.ArrowMinus->SetActive(false);
        _parts.Plate->SetActive(false);
        // The inactive minus arrow only gives the code below a node to work on: with the plate
        // off, the end of the growth starts no loop.
        arrow = _parts.ArrowMinus;
    }
    SetX(_parts.Plate, from);
    if (auto* renderer = arrow->GetMeshRenderer(); renderer && renderer->GetMaterial()) renderer->GetMaterial()->SetAlpha(0);
    _sequenceAnimation.Kill();
    _looping = false;
    if (_scaleTween.IsValid()) _scaleTween.Kill();
    _parts.Root->SetLocalScale(Vec3::Zero());
    std::weak_ptr<const int> alive = _alive;
    _scaleTween = tween3d::LocalScale(*_parts.Root, Vec3::One(), GROW_MS).OnComplete([this, alive, arrow, from, to] {
        if (alive.expired()) return;
        if (_parts.Plate->ActiveSelf()) StartLoop(arrow, from, to);
    });
}

void PlateCorrection::StartLoop(Node* arrow, float startX, float endX) {
    auto* material = arrow->GetMeshRenderer() ? arrow->GetMeshRenderer()->GetMaterial() : nullptr;
    _sequenceAnimation = tween::Sequence();
    for (int i = 0; i < BLINK_CYCLES; ++i) {
        // Even steps fade in and odd ones out, so the even count leaves the arrow dark during the
        // slides and ready to start again from 0.
        const float end = i % 2 == 0 ? 1.0f : 0.0f;
        if (material) {
            _sequenceAnimation.Append(tween::Float(i % 2 == 0 ? 0.0f : 1.0f, end, BLINK_MS, [material](float a) { material->SetAlpha(a); }));
        } else {
            _sequenceAnimation.AppendInterval(BLINK_MS);
        }
    }
    _sequenceAnimation.AppendInterval(BEFORE_SLIDE_MS);
    _sequenceAnimation.Append(MoveX(_parts.Plate, endX, SLIDE_MS));
    _sequenceAnimation.AppendInterval(HOLD_MS);
    // The start is given explicitly, since MoveX would read the plate's place before the first
    // slide had moved it.
    _sequenceAnimation.Append(tween::Float(endX, startX, SLIDE_MS, [plate = _parts.Plate](float x) { SetX(plate, x); }));
    _sequenceAnimation.AppendInterval(AFTER_RETURN_MS);
    std::weak_ptr<const int> alive = _alive;
    // Endless: each pass starts the next.
    _sequenceAnimation.OnComplete([this, alive, arrow, startX, endX] {
        if (alive.expired() || !_looping) return;
        StartLoop(arrow, startX, endX);
    });
    _looping = true;
}

void PlateCorrection::Hide() {
    if (!_parts.Root->ActiveSelf()) return;
    if (_scaleTween.IsValid()) _scaleTween.Kill();
    std::weak_ptr<const int> alive = _alive;
    _scaleTween = tween3d::LocalScale(*_parts.Root, Vec3::Zero(), GROW_MS)
                      .SetEase(QEasingCurve::InBack)
                      .OnComplete([this, alive] {
                          if (alive.expired()) return;
                          // The loop plays on while the label shrinks and is stopped only here,
                          // once the scale has reached zero.
                          _looping = false;
                          _sequenceAnimation.Kill();
                          _parts.Root->SetActive(false);
                      });
}
