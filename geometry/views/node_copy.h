#pragma once
// A deep copy of a scene node: its name, activation, layer, local transform and parts, and its
// children in order. Parts share the source's meshes and materials; callers that animate a copy's
// material alone give it a private copy afterwards.
#include "platform/scene3d/scene.h"

namespace Geometry {

// The copy becomes the last child of parent, with the source's local transform.
platform::scene3d::Node& CopyNode(const platform::scene3d::Node& source, platform::scene3d::Node& parent);

}  // namespace Geometry
