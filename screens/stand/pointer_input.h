#pragma once
// The pointer of the 3D view in one frame, as the stand reads it: the mouse or the primary
// touch. Positions are pixels of the view from its top-left corner.
#include "platform/scene3d/math3d.h"

namespace Stand {

struct PointerInput {
    bool PressedThisFrame = false;
    bool ReleasedThisFrame = false;
    bool Pressed = false;
    bool RightButton = false;
    bool TouchScreen = false;
    // The press landed on a UI element rather than on the 3D view.
    bool OverUi = false;
    platform::scene3d::Vec2 Position;
    // The "Mouse X" axis: horizontal movement in this frame, pixels times 0.1.
    float MouseX = 0;
};

}  // namespace Stand
