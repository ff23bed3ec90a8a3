/*
 * Turns a misalignment result into motion on the stand and back to rest. Initialize comes first,
 * since it stores the view, the nodes and the rest positions that the other methods build on, and
 * works out where the axis lines go. TargetOf converts result factors into a pose;
 * ShowDisplacement plays the poses after a delay and awaits the end, while ShowLiveDisplacement
 * builds a sequence of only the changes that are noticeable. ShowDisplacement also records whether
 * the stationary machine and the spacer shaft take part, and the live update and HideDisplacement
 * rely on those flags. One stored sequence is killed before new motion is set up.
 */
#include "screens/stand/stand_displacement.h"

#include <algorithm>
#include <cmath>

#include "alignment/measure_live/view_settings.h"
#include "platform/qt/view3d/tween3d.h"
#include "screens/stand/stand_setup.h"

namespace tween = platform::tween;
namespace tween3d = platform::view3d::tween3d;
using platform::scene3d::Color;
using platform::scene3d::Quat;
using platform::scene3d::Vec3;
using platform::scene3d::Node;

namespace {
// The dot product of two unit quaternions is the cosine of half the angle between them, so this
// limit ignores turns below about 0.16 degrees.
constexpr float SAME_ROTATION_DOT = 0.999999f;
// Compared with squared distances: 1e-10 means a distance of 0.00001, both for positions and for
// colours.
constexpr float SAME_SQUARED = 1e-10f;
constexpr float SPACER_REST_END_Z = 0.0757f;

// Alpha counts like the other channels, so a faded-out line differs from the same colour at full
// opacity.
float SquaredDistance(Color a, Color b) {
    const Color d = a - b;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a;
}
void SetZ(platform::scene3d::Node* node, float z) {
    Vec3 p = node->LocalPosition();
    p.z = z;
    node->SetLocalPosition(p);
}
}  // namespace

// The running tweens work on scene nodes and their completion calls the view, so they must not
// outlast this object.
MeasuringStandView::Displacement::~Displacement() { _resultDisplacementSequence.Kill(); }

void MeasuringStandView::Displacement::Initialize(MeasuringStandView& measuringStandView, Node* sPart, Node* mPart,
                                                  platform::scene3d::MeshRenderer* rendererS,
                                                  platform::scene3d::MeshRenderer* rendererM, Node* couplingS,
                                                  Node* couplingM) {
    _measuringStandView = &measuringStandView;
    _partS = sPart;
    _partM = mPart;
    _rendererS = rendererS;
    _rendererM = rendererM;
    _couplingS = couplingS;
    _couplingM = couplingM;
    // Every later target is measured from these positions, so the machines must be at rest here; a
    // displaced pose would become the new rest.
    if (_partM) _mPartStartPosition = _partM->LocalPosition();
    if (_partS) _sPartStartPosition = _partS->LocalPosition();
    _mLine = measuringStandView.Content().MLine;
    _sLine = measuringStandView.Content().SLine;
    CalcAxisLineTransforms();
}

void MeasuringStandView::Displacement::CalcAxisLineTransforms() {
    // Cleared first, so an early return leaves zero placements rather than those of an earlier
    // calculation.
    _lineTransformS = {};
    _lineTransformM = {};
    if (!_rendererS || !_rendererM || !_couplingS || !_couplingM || !_mLine || !_sLine) return;
    // In the stand's own axes, so that the lines turn with the stand.
    Node* frame = _measuringStandView->Content().StandFrame;
    auto local = [frame](Vec3 world) { return frame ? frame->InverseTransformPoint(world) : world; };
    // A turned frame can swap the corners: after a half turn about y, x values -1 and 1 become 1
    // and -1. Sorting them again by component keeps Min below Max.
    auto localBounds = [&local](const platform::scene3d::Bounds& b) {
        const Vec3 a = local(b.Min()), c = local(b.Max());
        return platform::scene3d::Bounds::FromMinMax(Vec3::Min(a, c), Vec3::Max(a, c));
    };
    const auto s = localBounds(_rendererS->WorldBounds());
    const auto m = localBounds(_rendererM->WorldBounds());
    const Vec3 cs = local(_couplingS->WorldPosition());
    const Vec3 cm = local(_couplingM->WorldPosition());
    const float minX = std::min(s.Min().x, m.Min().x);
    const float maxX = std::max(s.Max().x, m.Max().x);
    const float maxY = std::max(s.Max().y, m.Max().y);
    const float d = LineTransform::OffsetPosition;
    // The side cameras look from -x: the lines stand on that side of the machines, and on the
    // other one once the stand is turned round.
    const float zM = (m.Max().z + cm.z) / 2;
    // The line is centred between the coupling and the machine's far end. With the coupling at z
    // 0.1 and the end at 0.5, zM is 0.3 and the span below is 0.4. The three positions follow the
    // field order of LineTransform: above the higher machine, beside the -x side, beside the +x
    // side, each 0.01 clear of the combined bounds.
    _lineTransformM = {{cm.x, maxY + d, zM}, {minX - d, cm.y, zM}, {maxX + d, cm.y, zM}};
    const float zS = (s.Min().z + cs.z) / 2;
    // The stationary machine extends the other way from its coupling, hence Min().z here where the
    // movable one uses Max().z.
    _lineTransformS = {{cs.x, maxY + d, zS}, {minX - d, cs.y, zS}, {maxX + d, cs.y, zS}};
    // The sprite keeps its size and the y scale stretches it: a span of 0.4 on a sprite 0.2 long
    // gives a scale of 2. A line without a sprite counts as 1 long.
    auto length = [](Node* line, float span) {
        auto* sprite = line->GetSpriteRenderer();
        const float size = sprite ? sprite->Size().y : 1.0f;
        Vec3 scale = line->LocalScale();
        scale.y = span / size;
        line->SetLocalScale(scale);
    };
    length(_mLine, m.Max().z - cm.z);
    length(_sLine, cs.z - s.Min().z);
    // Force is needed because _currentPosition already starts as Horizontal, and the call would
    // otherwise return before placing the lines.
    ChangePositionLines(Position::Horizontal, false, true);
}

// Asking for the plane already shown does nothing unless force is set. The rotated flag chooses
// between the two side placements and has no effect in the horizontal plane.
void MeasuringStandView::Displacement::ChangePositionLines(Position position, bool rotated, bool force) {
    if (position == _currentPosition && !force) return;
    const std::pair<Node*, const LineTransform*> lines[] = {{_mLine, &_lineTransformM}, {_sLine, &_lineTransformS}};
    for (const auto& [line, placement] : lines) {
        if (!line) continue;
        if (position == Position::Vertical) {
            line->SetLocalPosition(rotated ? placement->RotatedVerticalPosition : placement->VerticalPosition);
            line->SetLocalRotation(LineTransform::VerticalRotation());
        } else {
            line->SetLocalPosition(placement->HorizontalPosition);
            line->SetLocalRotation(LineTransform::HorizontalRotation());
        }
    }
    _currentPosition = position;
}

// Both factors scale the limits and are not clamped here. With limits of 0.02 and 5 degrees, an
// offset of 0.5 and a fissure of 0.5 give a shift of 0.01 and a tilt of -2.5 degrees. The vertical
// plane moves up y and tilts about x; the horizontal one moves towards -x and turns about y.
MeasuringStandView::Displacement::Target MeasuringStandView::Displacement::TargetOf(Vec3 rest, double offset, double fissure,
                                                                                    Position position) const {
    const float o = static_cast<float>(offset);
    const float tilt = -_limitAngleFissure * static_cast<float>(fissure);
    if (position == Position::Vertical) return {rest + Vec3{0, _limitDistanceOffset * o, 0}, Quat::FromEuler(tilt, 0, 0)};
    return {rest - Vec3{_limitDistanceOffset * o, 0, 0}, Quat::FromEuler(0, tilt, 0)};
}

platform::Task<void> MeasuringStandView::Displacement::ShowDisplacement(EvaluationValueResultMeasurement evaluation,
                                                                         MachineViewResult result, float delay,
                                                                         Position position, bool disableMovementStand,
                                                                         bool spacerShaft, bool isMovableS) {
    // The colour first: an evaluation outside the grades throws before anything moves.
    const Color colour = _measuringStandView->ViewConfig.GetColor(evaluation);
    _resultDisplacementSequence.Kill();
    // Kept for ShowLiveDisplacement and HideDisplacement, which have no such parameters.
    _isMovableS = isMovableS;
    _isSpacerShaft = spacerShaft;
    if (_mLine) _mLine->SetActive(true);
    if (_sLine) _sLine->SetActive(true);
    const bool turned = ViewSettings::Instance() && ViewSettings::Instance()->IsTurnedAround();
    ChangePositionLines(position, turned, false);
    _measuringStandView->SetTransparentFoundation(position == Position::Vertical);
    auto& setup = _measuringStandView->SetupControl();
    Node* rightEnd = setup.SpacerShaftRightCouplingTransform();
    // Set at once, not tweened, and before the early return below, so it applies even when the
    // stand may not move. HideDisplacement puts the end back.
    if (spacerShaft && rightEnd) SetZ(rightEnd, SPACER_DISPLACED_END_Z);
    // By now the lines are active and placed for the plane, but they keep their present colour and
    // no machine moves.
    if (disableMovementStand) co_return;

    const bool vertical = position == Position::Vertical;
    const auto& [mResult, sResult] = result;
    const int ms = static_cast<int>(std::lround(_durationDisplacement * 1000.0f));
    // A delay of zero or less falls back to MIN_DELAY, which rounds to 0 ms and is then raised to
    // 1; a delay of 0.5 gives 500.
    const int delayMs = std::max(1, static_cast<int>(std::lround((delay > 0 ? delay : MIN_DELAY) * 1000.0f)));
    const auto ease = QEasingCurve::OutExpo;
    tween::Sequence sequence;
    sequence.AppendInterval(delayMs);
    const Target m = TargetOf(_mPartStartPosition, vertical ? mResult.VerticalOffset : mResult.HorizontalOffset,
                              vertical ? mResult.VerticalFissure : mResult.HorizontalFissure, position);
    // Appended after the delay; the tweens joined below start together with this one.
    sequence.Append(tween3d::LocalRotation(*_partM, m.Rotation, ms).SetEase(ease));
    sequence.Join(tween3d::LocalPosition(*_partM, m.Position, ms).SetEase(ease));
    for (Node* line : {_mLine, _sLine}) {
        if (auto* sprite = LineRenderer(line)) sequence.Join(tween3d::SpriteColor(*sprite, colour, ms).SetEase(ease));
    }
    if (spacerShaft && setup.SpacerShaftTransform()) {
        // Only the rotation is used, so the rest position and the offset can be zero.
        const Target spacer = TargetOf({}, 0,
                                       vertical ? mResult.VerticalFissureSpacerShaft : mResult.HorizontalFissureSpacerShaft,
                                       position);
        sequence.Join(tween3d::LocalRotation(*setup.SpacerShaftTransform(), spacer.Rotation, ms).SetEase(ease));
    }
    if (isMovableS && _partS) {
        const Target s = TargetOf(_sPartStartPosition, vertical ? sResult.VerticalOffset : sResult.HorizontalOffset,
                                  vertical ? sResult.VerticalFissure : sResult.HorizontalFissure, position);
        sequence.Join(tween3d::LocalPosition(*_partS, s.Position, ms).SetEase(ease));
        sequence.Join(tween3d::LocalRotation(*_partS, s.Rotation, ms).SetEase(ease));
        if (auto* sprite = LineRenderer(_sLine)) sequence.Join(tween3d::SpriteColor(*sprite, colour, ms).SetEase(ease));
    }
    // Stored before the wait, so that HideDisplacement or another result can kill the motion while
    // this coroutine is suspended.
    _resultDisplacementSequence = sequence;
    co_await sequence.Completion();
}

// The sequence goes to the caller and is not stored here. It can be empty when the stand already
// shows the result. The lines are not activated here; ShowDisplacement does that.
tween::Sequence MeasuringStandView::Displacement::ShowLiveDisplacement(EvaluationValueResultMeasurement evaluation,
                                                                        MachineViewResult result, float duration,
                                                                        Position position) {
    const Color colour = _measuringStandView->ViewConfig.GetColor(evaluation);
    _resultDisplacementSequence.Kill();
    ChangePositionLines(position, false, false);
    _measuringStandView->SetTransparentFoundation(position == Position::Vertical);
    const bool vertical = position == Position::Vertical;
    const auto& [mResult, sResult] = result;
    const int ms = static_cast<int>(std::lround(duration * 1000.0f));
    const auto ease = QEasingCurve::OutExpo;
    tween::Sequence sequence;
    int added = 0;
    auto rotate = [&](Node* node, Quat target) {
        // The closer the dot product is to 1, the closer the rotations, so a tween is added only
        // at or below the limit.
        if (Quat::Dot(node->LocalRotation(), target) <= SAME_ROTATION_DOT) {
            sequence.Insert(0, tween3d::LocalRotation(*node, target, ms).SetEase(ease));
            ++added;
        }
    };
    auto move = [&](Node* node, Vec3 target) {
        if ((node->LocalPosition() - target).SquaredLength() >= SAME_SQUARED) {
            sequence.Insert(0, tween3d::LocalPosition(*node, target, ms).SetEase(ease));
            ++added;
        }
    };
    const Target m = TargetOf(_mPartStartPosition, vertical ? mResult.VerticalOffset : mResult.HorizontalOffset,
                              vertical ? mResult.VerticalFissure : mResult.HorizontalFissure, position);
    rotate(_partM, m.Rotation);
    move(_partM, m.Position);
    auto* mSprite = LineRenderer(_mLine);
    // The movable machine's line speaks for both: they are coloured together, so if it already has
    // the colour, neither gets a tween.
    if (mSprite && SquaredDistance(mSprite->GetColor(), colour) >= SAME_SQUARED) {
        for (Node* line : {_mLine, _sLine}) {
            if (auto* sprite = LineRenderer(line)) {
                sequence.Insert(0, tween3d::SpriteColor(*sprite, colour, ms).SetEase(ease));
                ++added;
            }
        }
    }
    auto& setup = _measuringStandView->SetupControl();
    if (_isSpacerShaft && setup.SpacerShaftTransform()) {
        rotate(setup.SpacerShaftTransform(),
               TargetOf({}, 0, vertical ? mResult.VerticalFissureSpacerShaft : mResult.HorizontalFissureSpacerShaft, position)
                   .Rotation);
    }
    if (_isMovableS && _partS) {
        const Target s = TargetOf(_sPartStartPosition, vertical ? sResult.VerticalOffset : sResult.HorizontalOffset,
                                  vertical ? sResult.VerticalFissure : sResult.HorizontalFissure, position);
        move(_partS, s.Position);
        rotate(_partS, s.Rotation);
    }
    // Moving and turning the movable machine and recolouring two lines gives 4; an unchanged
    // result gives 0.
    _lastLiveTweens = added;
    return sequence;
}

void MeasuringStandView::Displacement::HideDisplacement() {
    _resultDisplacementSequence.Kill();
    // Leaving the lines transparent lets the next result fade its colour in instead of starting
    // from the old one.
    const Color hidden = _measuringStandView->ViewConfig.excellentColor.WithAlpha(0);
    for (Node* line : {_mLine, _sLine}) {
        if (!line) continue;
        if (auto* sprite = line->GetSpriteRenderer()) sprite->SetColor(hidden);
        line->SetActive(false);
    }
    // The factor of 500 instead of 1000 makes the return take half the time: 1000 ms for a
    // duration of 2 seconds.
    const int ms = static_cast<int>(std::lround(_durationDisplacement * 500.0f));
    const auto ease = QEasingCurve::OutExpo;
    tween::Sequence sequence;
    sequence.Insert(0, tween3d::LocalRotation(*_partM, Quat::Identity(), ms).SetEase(ease));
    sequence.Insert(0, tween3d::LocalPosition(*_partM, _mPartStartPosition, ms).SetEase(ease));
    auto& setup = _measuringStandView->SetupControl();
    if (_isSpacerShaft) {
        if (Node* rightEnd = setup.SpacerShaftRightCouplingTransform()) SetZ(rightEnd, SPACER_REST_END_Z);
        if (Node* spacer = setup.SpacerShaftTransform()) {
            sequence.Insert(0, tween3d::LocalRotation(*spacer, Quat::Identity(), ms).SetEase(ease));
        }
        // Cleared only after the shaft's return has been queued, since the flag guards this block.
        _isSpacerShaft = false;
    }
    if (_isMovableS && _partS) {
        sequence.Insert(0, tween3d::LocalRotation(*_partS, Quat::Identity(), ms).SetEase(ease));
        sequence.Insert(0, tween3d::LocalPosition(*_partS, _sPartStartPosition, ms).SetEase(ease));
    }
    // The foundation stays as it is until the machines are back at rest. Capturing the view alone
    // keeps the callback independent of this object.
    MeasuringStandView* view = _measuringStandView;
    sequence.OnComplete([view] { view->SetTransparentFoundation(false); });
    _resultDisplacementSequence = sequence;
}
