#pragma once
// The touches of one frame, as the view hands them to scene components. Positions are pixels of
// the 3D view from its top-left corner (y grows downwards); deltas are the movement since the
// previous frame.
#include <vector>

#include "platform/scene3d/math3d.h"

namespace platform::scene3d {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int Id = 0;
    TouchPhase Phase = TouchPhase::Began;
    Vec2 Position;
    Vec2 DeltaPosition;
    bool IsPressed() const { return Phase == TouchPhase::Began || Phase == TouchPhase::Moved || Phase == TouchPhase::Stationary; }
};

struct TouchInput {
    bool TouchScreenPresent = false;
    std::vector<Touch> Touches;
};

}  // namespace platform::scene3d
