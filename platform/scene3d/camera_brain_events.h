#pragma once
// Start and end of camera changes, for screens that act once the camera has arrived.
// OnCameraStarted(previous, next) is raised when the rig makes a camera live; OnCameraFinished
// (previous, next) once the rig has stopped blending to it, checked at once and then once per
// frame. A new change drops the watch of the previous one, so an interrupted change never
// finishes; a cut raises both events together.
#include <functional>

#include "platform/core/event.h"
#include "platform/core/frame_loop.h"
#include "platform/scene3d/camera_rig.h"

namespace platform::scene3d {

class CameraBrainEvents {
public:
    using Handler = std::function<void(VirtualCamera* previous, VirtualCamera* next)>;

    explicit CameraBrainEvents(CameraRig& rig);
    ~CameraBrainEvents();
    CameraBrainEvents(const CameraBrainEvents&) = delete;
    CameraBrainEvents& operator=(const CameraBrainEvents&) = delete;

    platform::Event<VirtualCamera*, VirtualCamera*>& OnCameraStarted() { return _started; }
    platform::Event<VirtualCamera*, VirtualCamera*>& OnCameraFinished() { return _finished; }
    bool IsTransition() const { return _rig.IsBlending(); }
    // The next occurrence only; cannot be cancelled.
    void OnceEventListenerCameraStarted(Handler onceAction);
    void OnceEventListenerCameraFinished(Handler onceAction);

private:
    void OnActivated(VirtualCamera* next, VirtualCamera* previous);
    void StopWatch();
    bool Check();

    CameraRig& _rig;
    platform::Event<VirtualCamera*, VirtualCamera*> _started;
    platform::Event<VirtualCamera*, VirtualCamera*> _finished;
    platform::Unsubscribe _rigSubscription;
    std::function<void()> _watch;
    VirtualCamera* _watchPrevious = nullptr;
    VirtualCamera* _watchNext = nullptr;
};

}  // namespace platform::scene3d
