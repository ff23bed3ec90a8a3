/*
 * Turns the two measuring heads on screen to follow the angles of their units, and shows pointers
 * that mark the target rotation. Binding runs in two stages: a start turn brings the heads to the
 * present angles, then a reaction passes on each change. The pointers follow the validator's
 * target through a second reaction and are tinted by how near each unit is to it. Sequences carry
 * a running flag and single turns are tagged with their pivot, so either can be stopped before
 * another writes the same rotation or material. Awake must run before the pointers can fade or
 * change colour, since it looks up their materials.
 */
#include "screens/stand/heads_view.h"

#include <algorithm>
#include <cmath>

#include "alignment/measure/devices_rotation_validator.h"
#include "core/utils/math_utils.h"
#include "device/units/devices.h"
#include "platform/core/frame_loop.h"
#include "platform/qt/scene.h"

using platform::scene3d::Material;
using platform::scene3d::Quat;
using platform::scene3d::Vec3;
namespace tween = platform::tween;

namespace {
// Cleared only by the view it points to, so the end of an older view doesn't drop a newer one.
HeadsView* g_instance = nullptr;

// Rounds instead of truncating, so a float product just under a whole millisecond doesn't lose
// one.
int Ms(float seconds) { return static_cast<int>(std::lround(seconds * 1000.0f)); }

Quat Roll(float degrees) { return Quat::FromEuler(Vec3{0, 0, degrees}); }

// A turn of a node's local rotation to a goal, from where it stands when the turn is made.
tween::Tween RotateTween(Node* node, Quat goal, int ms) {
    // The start rotation is fixed when the tween is made, and each step blends from it. Blending
    // from the node's present rotation would compound the steps and distort the easing.
    auto start = std::make_shared<Quat>(node->LocalRotation());
    return tween::Float(0, 1, ms, [node, start, goal](float t) { node->SetLocalRotation(Quat::Slerp(*start, goal, t)); });
}

// The starting alpha is read right here, so a caller that wants a fade from zero must set the
// alpha first. The material must not be null.
tween::Tween AlphaTween(Material* material, float to, int ms) {
    return tween::Float(material->Alpha(), to, ms, [material](float a) { material->SetAlpha(a); });
}

// Returns null when the pointer, its first child or that child's mesh renderer is absent; the fade
// and colour code skips null materials.
Material* MaterialOfChild0(Node* pointer) {
    if (!pointer || !pointer->Child(0) || !pointer->Child(0)->GetMeshRenderer()) return nullptr;
    return pointer->Child(0)->GetMeshRenderer()->GetMaterial();
}

float SquaredDistance(Color a, Color b) {
    const Color d = a - b;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a;
}
}  // namespace

HeadsView::HeadsView(Parts parts, Templates templates)
    : _headM(parts.HeadM),
      _headMRenderer(parts.HeadMRenderer),
      _headS(parts.HeadS),
      _headSRenderer(parts.HeadSRenderer),
      _pointerHeadM(parts.PointerHeadM),
      _pointerHeadS(parts.PointerHeadS),
      _pointerOppositeHeadM(parts.PointerOppositeHeadM),
      _pointerOppositeHeadS(parts.PointerOppositeHeadS),
      _pointerHeadsBaseColor(parts.PointerHeadsBaseColor),
      _pointerHeadsTargetColor(parts.PointerHeadsTargetColor),
      _templates(std::move(templates)) {
    g_instance = this;
}

HeadsView::~HeadsView() {
    if (g_instance == this) g_instance = nullptr;
}

// Falls back to a scene search and keeps the result. It can still return null, when there is no
// current scene manager or no view is found.
HeadsView* HeadsView::Instance() {
    if (g_instance) return g_instance;
    if (auto* scenes = platform::scene::SceneManager::Current()) g_instance = scenes->FindObjectOfType<HeadsView>(true);
    return g_instance;
}

void HeadsView::Awake() {
    g_instance = this;
    _materialPointerHeadM = MaterialOfChild0(_pointerHeadM);
    _materialPointerHeadS = MaterialOfChild0(_pointerHeadS);
    _materialPointerOppositeHeadM = MaterialOfChild0(_pointerOppositeHeadM);
    _materialPointerOppositeHeadS = MaterialOfChild0(_pointerOppositeHeadS);
}

// The reactions are undone first, so that no change of angle or target can start a new turn while
// the existing ones are being killed.
void HeadsView::OnDestroy() {
    if (_unBindRotationHeadsToDevices) _unBindRotationHeadsToDevices();
    if (_unBindPointerHeads) _unBindPointerHeads();
    StopSequence(_animateHeads, _animateHeadsRunning);
    StopSequence(_animatePointerHeads, _animatePointerHeadsRunning);
    for (Node* pivot : {_headM, _headS, _pointerHeadM, _pointerHeadS, _pointerOppositeHeadM, _pointerOppositeHeadS}) {
        tween::KillTweensOf(pivot);
    }
    for (Material* m : {_materialPointerHeadM, _materialPointerHeadS, _materialPointerOppositeHeadM, _materialPointerOppositeHeadS}) {
        tween::KillTweensOf(m);
    }
    if (g_instance == this) g_instance = nullptr;
}

void HeadsView::StopSequence(tween::Sequence& sequence, bool& running) {
    if (running) sequence.Kill();
    running = false;
}

// ---- models

void HeadsView::EnableProHeads() {
    // An existing detailed head, a missing template function or a missing plain renderer makes
    // this a no-op. Just the plain renderers are disabled, not their nodes, because the detailed
    // models are created with those nodes.
    if (_proHeadM || _proHeadS || !_templates || !_headMRenderer || !_headSRenderer) return;
    _proHeadM = _templates(_proHeadMResourcePath, _headMRenderer->GetNode(), _proHeadsWorldPositionStays);
    _proHeadS = _templates(_proHeadSResourcePath, _headSRenderer->GetNode(), _proHeadsWorldPositionStays);
    _headMRenderer->SetEnabled(false);
    _headSRenderer->SetEnabled(false);
}

void HeadsView::DisableProHeads() {
    if (!_proHeadM || !_proHeadS) return;
    _proHeadM->Destroy();
    _proHeadS->Destroy();
    _proHeadM = nullptr;
    _proHeadS = nullptr;
    // The renderers need no null check: the detailed heads are created only when both renderers
    // exist.
    _headMRenderer->SetEnabled(true);
    _headSRenderer->SetEnabled(true);
}

void HeadsView::SetActiveMeshRendererHeads(bool isActive) {
    // While detailed heads exist the plain renderers are left alone, otherwise showing the heads
    // would draw both models at once.
    if (_proHeadM || _proHeadS) {
        if (_proHeadM) _proHeadM->SetActive(isActive);
        if (_proHeadS) _proHeadS->SetActive(isActive);
        return;
    }
    if (_headMRenderer) _headMRenderer->SetEnabled(isActive);
    if (_headSRenderer) _headSRenderer->SetEnabled(isActive);
}

// ---- binding to the units

void HeadsView::TurnTo(Node* pivot, float rollDegrees, float seconds) {
    if (!pivot) return;
    // A newer turn replaces the one still running on the same pivot.
    tween::KillTweensOf(pivot);
    // The tag lets KillTweensOf find this turn when the next one arrives for the same pivot.
    RotateTween(pivot, Roll(rollDegrees), Ms(seconds)).SetTarget(pivot);
}

// Eases both heads to their units' present angles, then installs the reaction that follows later
// changes. The bound flag is set after the checks, so a call made before the devices or heads
// exist can simply be repeated.
void HeadsView::BindRotationHeadsToDevices() {
    if (_isRotationHeadsBinded) return;
    auto* devices = ::Devices::Instance();
    if (!devices || !_headM || !_headS) return;
    _isRotationHeadsBinded = true;
    Models::Device& aom = devices->AOM();
    Models::Device& aos = devices->AOS();

    // A return to zero begun by UnBindRotationHeadsToDevices may still be running and would fight
    // the start turn over the same rotation.
    tween::KillTweensOf(_headM);
    tween::KillTweensOf(_headS);
    _animateHeads = tween::Sequence();
    _animateHeads.Join(RotateTween(_headM, Roll(static_cast<float>(aom.Angle())), Ms(_startHeadsDuration)));
    _animateHeads.Join(RotateTween(_headS, Roll(static_cast<float>(aos.Angle())), Ms(_startHeadsDuration)));
    _animateHeadsRunning = true;
    // The completion tests this token before it touches any member, since the view may be gone by
    // the time it runs.
    std::weak_ptr<const int> alive = _alive;
    // The completion keeps this pointer and the two unit references, so the devices object must
    // outlive the start turn.
    platform::Lifetime* lifetime = &devices->Lifetime();
    _animateHeads.OnComplete([this, alive, lifetime, &aom, &aos] {
        if (alive.expired()) return;
        _animateHeadsRunning = false;
        _unBindRotationHeadsToDevices = platform::Reaction<std::pair<double, double>>(
            *lifetime, [&aom, &aos] { return std::make_pair(aom.Angle(), aos.Angle()); },
            [this](const std::pair<double, double>& angles) {
                TurnTo(_headM, static_cast<float>(angles.first), _moveHeadsDuration);
                TurnTo(_headS, static_cast<float>(angles.second), _moveHeadsDuration);
                // This may run on every angle change; the function itself limits how often the
                // colours are recalculated.
                if (IsPointerHeadsVisible()) AnimateTargetColorPointerHeads();
            });
    });
}

void HeadsView::UnBindRotationHeadsToDevices() {
    if (!_isRotationHeadsBinded) return;
    _isRotationHeadsBinded = false;
    // During the start turn no undo function exists yet, so stopping the sequence is what keeps
    // the reaction from being installed afterwards.
    StopSequence(_animateHeads, _animateHeadsRunning);
    if (_unBindRotationHeadsToDevices) {
        // Moved out and cleared before the call, so the member is already empty if the undo leads
        // back here.
        auto undo = std::move(_unBindRotationHeadsToDevices);
        _unBindRotationHeadsToDevices = nullptr;
        undo();
    }
    TurnTo(_headM, 0, _startHeadsDuration);
    TurnTo(_headS, 0, _startHeadsDuration);
}

// ---- pointers

void HeadsView::ShowPointerHeads() {
    // Both main pointers are required, while the opposite ones are optional and used in
    // two-dimensional mode.
    if (!_pointerHeadM || !_pointerHeadS) return;
    // A fade-out cut short here never reaches the completion that would clear this flag.
    _isPointerHeadsHidding = false;
    StopSequence(_animatePointerHeads, _animatePointerHeadsRunning);
    auto* validator = DevicesRotationValidator::Instance();
    const bool twoD = validator && validator->IsTwoDimensional();

    _pointerHeadM->SetActive(true);
    _pointerHeadS->SetActive(true);
    for (Node* opposite : {_pointerOppositeHeadM, _pointerOppositeHeadS}) {
        if (opposite) opposite->SetActive(twoD);
    }
    // Each pointer starts at its head's present roll, so it appears to swing from the head towards
    // the target.
    _pointerHeadM->SetLocalEulerAngles({0, 0, _headM ? _headM->LocalEulerAngles().z : 0});
    _pointerHeadS->SetLocalEulerAngles({0, 0, _headS ? _headS->LocalEulerAngles().z : 0});
    if (twoD) {
        // The opposite pointers start on top of the main ones and part from them when
        // SetTargetPointerHeads sends them half a turn further.
        if (_pointerOppositeHeadM) _pointerOppositeHeadM->SetLocalRotation(_pointerHeadM->LocalRotation());
        if (_pointerOppositeHeadS) _pointerOppositeHeadS->SetLocalRotation(_pointerHeadS->LocalRotation());
    }

    _animatePointerHeads = tween::Sequence();
    std::vector<Material*> fading{_materialPointerHeadM, _materialPointerHeadS};
    if (twoD) {
        fading.push_back(_materialPointerOppositeHeadM);
        fading.push_back(_materialPointerOppositeHeadS);
    }
    for (Material* material : fading) {
        if (!material) continue;
        // Must come before AlphaTween, which takes its starting value from the material.
        material->SetAlpha(0);
        _animatePointerHeads.Join(AlphaTween(material, POINTER_ALPHA, POINTER_FADE_IN_MS));
    }
    _animatePointerHeadsRunning = true;
    std::weak_ptr<const int> alive = _alive;
    _animatePointerHeads.OnComplete([this, alive] {
        if (alive.expired()) return;
        _animatePointerHeadsRunning = false;
        // Colouring waits for the fade because ColorByProximity keeps the alpha it finds, which by
        // now is the full pointer alpha.
        AnimateTargetColorPointerHeads();
    });

    // Showing the pointers twice would otherwise leave two reactions turning them.
    if (_unBindPointerHeads) _unBindPointerHeads();
    _unBindPointerHeads = nullptr;
    if (validator) {
        _unBindPointerHeads = platform::Reaction<int>(
            validator->Lifetime(), [validator] { return static_cast<int>(validator->TargetRotation()); },
            [this](const int& target) { SetTargetPointerHeads(target); });
    }
}

// Sends the main pointers to the target and, in two-dimensional mode, the opposite ones half a
// turn away: a target of 90 gives them 270 before normalising. The mode is asked for on each
// change rather than remembered from when the pointers were shown.
void HeadsView::SetTargetPointerHeads(int targetRotation) {
    auto* validator = DevicesRotationValidator::Instance();
    const bool twoD = validator && validator->IsTwoDimensional();
    const float target = static_cast<float>(targetRotation);
    TurnTo(_pointerHeadM, target, _pointerHeadsDuration);
    TurnTo(_pointerHeadS, target, _pointerHeadsDuration);
    if (twoD) {
        const float opposite = Libraries::MathUtils::NormalizeAngle(target + 180.0f);
        TurnTo(_pointerOppositeHeadM, opposite, _pointerHeadsDuration);
        TurnTo(_pointerOppositeHeadS, opposite, _pointerHeadsDuration);
    }
}

void HeadsView::HidePointerHeads() {
    if (!IsPointerHeadsVisible()) return;
    _isPointerHeadsHidding = true;
    StopSequence(_animatePointerHeads, _animatePointerHeadsRunning);
    if (_unBindPointerHeads) {
        auto undo = std::move(_unBindPointerHeads);
        _unBindPointerHeads = nullptr;
        undo();
    }
    _animatePointerHeads = tween::Sequence();
    // All four materials fade whatever the mode, each from its present alpha, so a fade-in that
    // was interrupted doesn't jump.
    for (Material* material : {_materialPointerHeadM, _materialPointerHeadS, _materialPointerOppositeHeadM,
                               _materialPointerOppositeHeadS}) {
        if (material) _animatePointerHeads.Join(AlphaTween(material, 0, POINTER_FADE_OUT_MS));
    }
    _animatePointerHeadsRunning = true;
    std::weak_ptr<const int> alive = _alive;
    _animatePointerHeads.OnComplete([this, alive] {
        if (alive.expired()) return;
        _animatePointerHeadsRunning = false;
        _isPointerHeadsHidding = false;
        for (Material* material : {_materialPointerHeadM, _materialPointerHeadS, _materialPointerOppositeHeadM,
                                   _materialPointerOppositeHeadS}) {
            if (!material) continue;
            // A colour tween still running would overwrite the base colour set next.
            tween::KillTweensOf(material);
            material->SetBaseColor(_pointerHeadsBaseColor);
        }
        for (Node* pointer : {_pointerHeadM, _pointerHeadS, _pointerOppositeHeadM, _pointerOppositeHeadS}) {
            // The nodes are switched off after the fade has finished, or it would not be seen.
            if (pointer) pointer->SetActive(false);
        }
    });
}

// ---- colour by proximity

void HeadsView::SetBaseColorAtOnce(Material* material) {
    if (!material) return;
    const Color present = material->BaseColor();
    const Color base = _pointerHeadsBaseColor;
    // Alpha is left out of the comparison and carried over below, because it belongs to the fades.
    if (present.r == base.r && present.g == base.g && present.b == base.b) return;
    tween::KillTweensOf(material);
    material->SetBaseColor(Color(base.r, base.g, base.b, present.a));
}

void HeadsView::ColorByProximity(Material* material, float proximity) {
    if (!material) return;
    // The clamp keeps the blend between the two colours. With a base red of 0.2, a target red of
    // 1.0 and a proximity of 0.25, the goal is 0.4.
    const float p = std::clamp(proximity, 0.0f, 1.0f);
    const Color present = material->BaseColor();
    const Color base = _pointerHeadsBaseColor;
    const Color target = _pointerHeadsTargetColor;
    const Color goal(base.r + (target.r - base.r) * p, base.g + (target.g - base.g) * p,
                     base.b + (target.b - base.b) * p, present.a);
    // A material already at its goal is left alone instead of getting a new tween on every update.
    if (SquaredDistance(present, goal) < 1e-10f) return;
    tween::KillTweensOf(material);
    tween::To<Color>([material] { return material->BaseColor(); }, [material](Color c) { material->SetBaseColor(c); },
                     goal, COLOR_TWEEN_MS)
        .SetTarget(material);
}

// Tints, for each unit, the pointer its proximity refers to and resets the other one at once, so
// the two never show the target tint together. Calls inside the update interval are dropped, not
// postponed.
void HeadsView::AnimateTargetColorPointerHeads() {
    const double now = platform::FrameLoop::Current().TimeSeconds();
    if (now - lastExecutedAnimateTargetColor < COLOR_UPDATE_INTERVAL_S) return;
    // Stamped before the validator check, so a call that finds no validator uses up the interval
    // too.
    lastExecutedAnimateTargetColor = now;
    auto* validator = DevicesRotationValidator::Instance();
    if (!validator) return;
    struct Unit {
        DevicesRotationValidator::Proximity proximity;
        Material* target;
        Material* opposite;
    };
    for (const Unit& unit : {Unit{validator->ProximityTargetRotationM(), _materialPointerHeadM, _materialPointerOppositeHeadM},
                             Unit{validator->ProximityTargetRotationS(), _materialPointerHeadS, _materialPointerOppositeHeadS}}) {
        // For a proximity of 0.8 to Main, the main pointer goes 80 percent of the way to the
        // target colour and the opposite one returns to base. Any other target type swaps the
        // roles.
        if (unit.proximity.second == TargetType::Main) {
            SetBaseColorAtOnce(unit.opposite);
            ColorByProximity(unit.target, unit.proximity.first);
        } else {
            SetBaseColorAtOnce(unit.target);
            ColorByProximity(unit.opposite, unit.proximity.first);
        }
    }
}
