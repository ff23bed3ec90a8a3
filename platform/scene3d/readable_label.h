#pragma once
// The least on-screen size of 3D text: a label that faces the camera is drawn smaller the farther
// it stands, the smaller the view and the wider the lens, and below a least size it cannot be
// read. Its node is scaled up, from the live camera, just enough to reach that size, and back down
// to its own size once it is drawn large enough without help.
#include "platform/scene3d/node.h"

namespace platform::scene3d {

// Pixels of a viewport of this size per world unit of a length that faces the camera at this
// point (0 at or behind the camera).
float PixelsPerUnit(const Camera& camera, Vec3 world, Vec2 viewport);

// The line height in pixels at which the camera draws a camera-facing label.
float DrawnHeightPx(const TextLabel& label, const Camera& camera, Vec2 viewport);

// Sets the label node's uniform local scale to the least factor, never below 1, at which the camera
// draws the label at least minPx high. The node's local scale is this factor and nothing else's.
void KeepReadable(TextLabel& label, const Camera& camera, Vec2 viewport, float minPx);

}  // namespace platform::scene3d
