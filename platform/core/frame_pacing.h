#pragma once
// How a host paces the frame loop's ticks: every frame while the loop needs a tick now, one
// timer for the next due delay, or none at all while nothing is due (an idle app sleeps).
#include <cstdint>

#include "platform/core/frame_loop.h"

namespace platform {

struct FrameTimerPlan {
    enum class Kind { EveryFrame, Once, Stop };
    Kind kind = Kind::Stop;
    // The timer's interval (EveryFrame) or the time until its one shot (Once).
    int intervalMs = 0;
    bool operator==(const FrameTimerPlan&) const = default;
};

// A delay due within one frame is served by the frame timer, as every other wait is.
FrameTimerPlan PlanFrameTimer(TickDue due, int64_t nowMs, int frameMs);

}  // namespace platform
