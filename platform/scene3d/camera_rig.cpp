/*
 * Decides which virtual camera drives the scene's main camera and moves the picture from one to
 * the next. Update does the work in a fixed order: close an expired cut window, forget a live
 * camera that has left the scene, pick the best one, start a blend or cut, and write the pose
 * through Apply. Blend settings are copied when a change starts, so altering them later leaves a
 * running blend alone. The progress queries read the clock themselves and may be ahead of the pose
 * last written.
 */
#include "platform/scene3d/camera_rig.h"

#include <algorithm>
#include <cmath>

namespace platform::scene3d {

// At t = 0.5 EaseInOut gives 0.5, EaseIn 0.25, EaseOut 0.75, HardIn 0.125 and HardOut 0.875. The
// input is clamped but a custom curve's result is not, so such a curve may overshoot.
float CameraBlend::Evaluate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (Style) {
        case BlendStyle::Cut: return 1.0f;
        case BlendStyle::Linear: return t;
        case BlendStyle::EaseInOut: return t * t * (3.0f - 2.0f * t);
        case BlendStyle::EaseIn: return t * t;
        case BlendStyle::EaseOut: return 1.0f - (1.0f - t) * (1.0f - t);
        case BlendStyle::HardIn: return t * t * t;
        case BlendStyle::HardOut: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case BlendStyle::Custom: return CustomCurve ? CustomCurve(t) : t;
    }
    return t;
}

// Wildcard matches are only remembered during the first pass, since an exact pair may still
// follow; (any, any) comes last. Among equals the first entry wins. The result points into Blends
// and is valid until that vector changes.
const CameraBlend* CustomBlends::Find(const std::string& from, const std::string& to) const {
    const CameraBlend* anyTo = nullptr;
    const CameraBlend* fromAny = nullptr;
    for (const Entry& e : Blends) {
        if (e.From == from && e.To == to) return &e.Blend;
        if (!anyTo && e.From == ANY_CAMERA && e.To == to) anyTo = &e.Blend;
        if (!fromAny && e.From == from && e.To == ANY_CAMERA) fromAny = &e.Blend;
    }
    if (anyTo) return anyTo;
    if (fromAny) return fromAny;
    for (const Entry& e : Blends) {
        if (e.From == ANY_CAMERA && e.To == ANY_CAMERA) return &e.Blend;
    }
    return nullptr;
}

CameraRig::CameraRig(Scene& scene) : _scene(scene), _loop(FrameLoop::TryCurrent()) {}

CameraRig::~CameraRig() {
    if (_frameSubscription) _frameSubscription();
}

void CameraRig::AttachToFrameLoop() {
    // Does nothing when already attached, or when no frame loop was current at construction;
    // Update must then be called by hand.
    if (_frameSubscription || !_loop) return;
    // Between changes the live camera's pose moves only on frames that run anyway (tweens, input,
    // an orbit): only a blend, or a camera that should take over, keeps the loop awake.
    _frameSubscription = _loop->OnFrame([this] { Update(); }, [this] { return _blending || PickLive() != _live; });
}

void CameraRig::SetDefaultBlend(CameraBlend blend) {
    // Inside a cut window the new setting is what comes back when the window closes.
    if (_cutWindowOpen) _savedDefaultBlend = std::move(blend);
    else _defaultBlend = std::move(blend);
}

void CameraRig::SetCustomBlends(std::shared_ptr<const CustomBlends> blends) {
    if (_cutWindowOpen) _savedCustomBlends = std::move(blends);
    else _customBlends = std::move(blends);
}

CameraBlend CameraRig::BlendBetween(const VirtualCamera* from, const VirtualCamera* to) const {
    if (!from || !to) return CameraBlend::Cut();
    if (_customBlends) {
        if (const CameraBlend* b = _customBlends->Find(from->Name(), to->Name())) return *b;
    }
    return _defaultBlend;
}

// A window opened at 1000 for 500 ms ends at 1500. A call at 1200 for 100 ms leaves that end
// alone; one at 1400 for 300 ms moves it to 1700.
void CameraRig::CutFor(int ms) {
    const int64_t now = _loop ? _loop->NowMs() : 0;
    const int64_t end = now + std::max(0, ms);
    if (_cutWindowOpen) {
        _cutWindowEndMs = std::max(_cutWindowEndMs, end);
        return;
    }
    _savedDefaultBlend = _defaultBlend;
    _savedCustomBlends = _customBlends;
    _defaultBlend = CameraBlend::Cut();
    _customBlends = nullptr;
    _cutWindowOpen = true;
    _cutWindowEndMs = end;
}

// Goes by the clock, not just the flag, so it can turn false before Update has finished the blend
// and raised BlendCompleted.
bool CameraRig::IsBlending() const {
    if (!_blending) return false;
    const int64_t now = _loop ? _loop->NowMs() : _blendStartMs;
    return static_cast<float>(now - _blendStartMs) < _blend.Time * 1000.0f;
}

float CameraRig::BlendProgress() const {
    if (!_blending || _blend.Time <= 0) return 1.0f;
    const int64_t now = _loop ? _loop->NowMs() : _blendStartMs;
    return std::clamp(static_cast<float>(now - _blendStartMs) / (_blend.Time * 1000.0f), 0.0f, 1.0f);
}

float CameraRig::BlendWeight() const {
    if (!_blending || _blend.IsCut()) return 1.0f;
    return _blend.Evaluate(BlendProgress());
}

CameraPose CameraRig::PoseOf(const VirtualCamera& cam) {
    return {cam.GetNode().WorldPosition(), cam.GetNode().WorldRotation(), cam.GetLens()};
}

// Compares addresses without reading through cam, so it can be asked about a camera that has been
// destroyed.
bool CameraRig::Known(const VirtualCamera* cam) const {
    const auto& all = _scene.VirtualCameras();
    return std::find(all.begin(), all.end(), cam) != all.end();
}

VirtualCamera* CameraRig::PickLive() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* c : _scene.VirtualCameras()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (!best || c->Priority() > best->Priority() ||
            (c->Priority() == best->Priority() && c->Stamp() > best->Stamp())) {
            best = c;
        }
    }
    return best;
}

void CameraRig::Update() {
    const int64_t now = _loop ? _loop->NowMs() : 0;
    // Restored before the pick below, so a change first seen in this update already uses the
    // restored blends.
    if (_cutWindowOpen && now >= _cutWindowEndMs) {
        _cutWindowOpen = false;
        _defaultBlend = std::move(_savedDefaultBlend);
        _customBlends = std::move(_savedCustomBlends);
        _savedDefaultBlend = {};
        _savedCustomBlends = nullptr;
    }
    // Has to run before _live is used. The outgoing camera then counts as null, so its replacement
    // cuts.
    if (_live && !Known(_live)) {
        _live = nullptr;
        _blending = false;
    }

    VirtualCamera* best = PickLive();
    if (best != _live) {
        VirtualCamera* outgoing = _live;
        const CameraBlend blend = BlendBetween(outgoing, best);
        // Blend from what is on screen now (mid-blend included), so an interrupted blend never jumps.
        _from = _pose;
        const bool hadPose = outgoing != nullptr;
        _live = best;
        _blending = best && hadPose && !blend.IsCut();
        if (_blending) {
            _blend = blend;
            _blendStartMs = now;
        }
        // Raised after the new state is in place, so handlers see the incoming camera and its
        // blend. best is null when no camera is eligible.
        _activated.Invoke(best, outgoing);
        if (_live != best) return;  // a handler changed cameras again; the next update follows
    }
    if (!_live) return;

    // Read anew at each update, so a blend follows a target that is itself moving.
    CameraPose target = PoseOf(*_live);
    if (_blending) {
        // 500 ms into a 2 s blend this is 0.25, which EaseInOut turns into a weight of about
        // 0.156.
        const float progress = static_cast<float>(now - _blendStartMs) / (_blend.Time * 1000.0f);
        if (progress >= 1.0f) {
            _blending = false;
            // Lands exactly on the target and applies it before the event, so handlers find the
            // final pose.
            _pose = target;
            Apply(_pose);
            _blendCompleted.Invoke(_live);
            return;
        }
        const float w = _blend.Evaluate(progress);
        _pose.Position = Vec3::Lerp(_from.Position, target.Position, w);
        _pose.Rotation = Quat::Slerp(_from.Rotation, target.Rotation, w);
        // The field of view alone is blended; the other lens values switch at the start of the
        // blend.
        _pose.CameraLens = target.CameraLens;
        _pose.CameraLens.FieldOfView = _from.CameraLens.FieldOfView + (target.CameraLens.FieldOfView - _from.CameraLens.FieldOfView) * w;
    } else {
        _pose = target;
    }
    Apply(_pose);
}

void CameraRig::Apply(const CameraPose& pose) {
    Camera* cam = _scene.MainCamera();
    if (!cam) return;
    Node& n = cam->GetNode();
    n.SetWorldPosition(pose.Position);
    n.SetWorldRotation(pose.Rotation);
    cam->SetLens(pose.CameraLens);
}

}  // namespace platform::scene3d
