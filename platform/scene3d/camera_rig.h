#pragma once
// The virtual-camera rig: of the scene's active, enabled virtual cameras the one with the highest
// priority is live (ties: the one whose priority was set or that became active last). When the
// live camera changes the rig blends from the pose shown at that moment to the new camera over
// the blend's time and curve, or cuts; the pose it arrives at is copied to the scene's main
// camera every update. Time is the frame loop's clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/frame_loop.h"
#include "platform/scene3d/scene.h"

namespace platform::scene3d {

enum class BlendStyle { Cut, EaseInOut, EaseIn, EaseOut, HardIn, HardOut, Linear, Custom };

struct CameraBlend {
    BlendStyle Style = BlendStyle::EaseInOut;
    float Time = 2.0f;  // seconds
    // For Custom: progress 0..1 in, blend weight out (0 = from, 1 = to).
    std::function<float(float)> CustomCurve;

    static CameraBlend Cut() { return {BlendStyle::Cut, 0.0f, {}}; }
    static CameraBlend Of(BlendStyle style, float seconds) { return {style, seconds, {}}; }
    static CameraBlend Curve(std::function<float(float)> curve, float seconds) {
        return {BlendStyle::Custom, seconds, std::move(curve)};
    }
    bool IsCut() const { return Style == BlendStyle::Cut || Time <= 0.0f; }
    // The weight of the incoming camera at progress t in [0, 1].
    float Evaluate(float t) const;
};

// Blends for particular pairs of cameras (by name). ANY_CAMERA matches every camera; an exact
// pair wins over (any, to), which wins over (from, any).
struct CustomBlends {
    static constexpr const char* ANY_CAMERA = "**ANY CAMERA**";
    struct Entry {
        std::string From;
        std::string To;
        CameraBlend Blend;
    };
    std::vector<Entry> Blends;
    const CameraBlend* Find(const std::string& from, const std::string& to) const;
};

struct CameraPose {
    Vec3 Position;
    Quat Rotation;
    Lens CameraLens;
};

class CameraRig {
public:
    explicit CameraRig(Scene& scene);
    ~CameraRig();
    CameraRig(const CameraRig&) = delete;
    CameraRig& operator=(const CameraRig&) = delete;

    // Runs Update on every frame of the current frame loop until the rig goes (keeping an idle
    // loop awake only while a blend runs or another camera should go live).
    void AttachToFrameLoop();
    // Picks the live camera, advances the blend and copies the pose to the main camera. Calling
    // it twice in one frame does no harm (the view calls it before it pushes a frame).
    void Update();

    const CameraBlend& DefaultBlend() const { return _defaultBlend; }
    void SetDefaultBlend(CameraBlend blend);
    const std::shared_ptr<const CustomBlends>& GetCustomBlends() const { return _customBlends; }
    void SetCustomBlends(std::shared_ptr<const CustomBlends> blends);
    // The blend used from one camera to another now.
    CameraBlend BlendBetween(const VirtualCamera* from, const VirtualCamera* to) const;

    // Every camera change within the next ms (and any later window that overlaps it) cuts; then
    // the default and custom blends in force before the first window come back. A window opened
    // while one is open only extends it: it never saves the cut as the setting to restore.
    void CutFor(int ms);
    bool IsCutWindowOpen() const { return _cutWindowOpen; }

    VirtualCamera* LiveCamera() const { return _live; }
    bool IsBlending() const;
    // 0..1 progress of the running blend (1 when none runs).
    float BlendProgress() const;
    // The incoming camera's weight in the running blend (1 when none runs).
    float BlendWeight() const;
    CameraPose CurrentPose() const { return _pose; }
    static CameraPose PoseOf(const VirtualCamera& cam);

    // (incoming, outgoing): raised when a camera becomes live; outgoing is null for the first.
    platform::Event<VirtualCamera*, VirtualCamera*>& CameraActivated() { return _activated; }
    // (camera): raised once when a blend to it has ended (not for cuts).
    platform::Event<VirtualCamera*>& BlendCompleted() { return _blendCompleted; }

private:
    VirtualCamera* PickLive() const;
    bool Known(const VirtualCamera* cam) const;
    void Apply(const CameraPose& pose);

    Scene& _scene;
    FrameLoop* _loop;
    CameraBlend _defaultBlend{BlendStyle::EaseInOut, 2.0f, {}};
    std::shared_ptr<const CustomBlends> _customBlends;
    bool _cutWindowOpen = false;
    int64_t _cutWindowEndMs = 0;
    CameraBlend _savedDefaultBlend;
    std::shared_ptr<const CustomBlends> _savedCustomBlends;

    VirtualCamera* _live = nullptr;
    bool _blending = false;
    CameraBlend _blend;
    int64_t _blendStartMs = 0;
    CameraPose _from;
    CameraPose _pose;
    platform::Event<VirtualCamera*, VirtualCamera*> _activated;
    platform::Event<VirtualCamera*> _blendCompleted;
    std::function<void()> _frameSubscription;
};

}  // namespace platform::scene3d
