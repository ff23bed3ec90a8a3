#include "platform/core/frame_pacing.h"

#include <limits>

namespace platform {

FrameTimerPlan PlanFrameTimer(TickDue due, int64_t nowMs, int frameMs) {
    switch (due.kind) {
        case TickDue::Kind::Now: return {FrameTimerPlan::Kind::EveryFrame, frameMs};
        case TickDue::Kind::At: {
            const int64_t wait = due.atMs - nowMs;
            if (wait <= frameMs) return {FrameTimerPlan::Kind::EveryFrame, frameMs};
            // A timer cannot hold more than an int of milliseconds; it wakes and plans again.
            const int64_t most = std::numeric_limits<int>::max();
            return {FrameTimerPlan::Kind::Once, static_cast<int>(wait < most ? wait : most)};
        }
        case TickDue::Kind::Never: break;
    }
    return {FrameTimerPlan::Kind::Stop, 0};
}

}  // namespace platform
