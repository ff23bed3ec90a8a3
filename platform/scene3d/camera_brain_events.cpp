/*
 * Turns the rig's activation event into a started and finished pair. OnActivated raises started,
 * then Check asks whether the blend is over, at once and then from a frame callback. The rig is
 * held by reference and must outlive this object.
 */
#include "platform/scene3d/camera_brain_events.h"

namespace platform::scene3d {

CameraBrainEvents::CameraBrainEvents(CameraRig& rig) : _rig(rig) {
    _rigSubscription = _rig.CameraActivated().Subscribe([this](VirtualCamera* next, VirtualCamera* previous) {
        OnActivated(next, previous);
    });
}

CameraBrainEvents::~CameraBrainEvents() {
    StopWatch();
    if (_rigSubscription) _rigSubscription();
}

void CameraBrainEvents::OnceEventListenerCameraStarted(Handler onceAction) {
    _started.SubscribeOnce(std::move(onceAction));
}

void CameraBrainEvents::OnceEventListenerCameraFinished(Handler onceAction) {
    _finished.SubscribeOnce(std::move(onceAction));
}

void CameraBrainEvents::StopWatch() {
    if (_watch) {
        // Emptied before the call, so a nested StopWatch finds nothing to unsubscribe twice.
        auto w = std::move(_watch);
        _watch = nullptr;
        w();
    }
}

bool CameraBrainEvents::Check() {
    if (_rig.IsBlending()) return false;
    StopWatch();
    _finished.Invoke(_watchPrevious, _watchNext);
    return true;
}

void CameraBrainEvents::OnActivated(VirtualCamera* next, VirtualCamera* previous) {
    StopWatch();
    // The rig passes (next, previous); these events pass (previous, next).
    _started.Invoke(previous, next);
    _watchPrevious = previous;
    _watchNext = next;
    if (Check()) return;
    if (FrameLoop* loop = FrameLoop::TryCurrent()) _watch = loop->OnFrame([this] { Check(); });
}

}  // namespace platform::scene3d
