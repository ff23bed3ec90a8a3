#pragma once
// Straight lines drawn as thin boxes: a node with a unit box stretched between two points of its
// parent's space. The scene has no line topology, so every drawn line of the geometry views is one.
#include "platform/scene3d/scene.h"

namespace Geometry {

// A unit box (1 x 1 x 1) shared by every line.
std::shared_ptr<const platform::scene3d::Mesh> LineMesh();

// Makes the node span from..to (parent space) with the given width; a zero-length segment keeps
// its place with no length.
void PlaceLine(platform::scene3d::Node& node, platform::scene3d::Vec3 from, platform::scene3d::Vec3 to, float width);

// The two ends of a line placed by PlaceLine (parent space).
std::pair<platform::scene3d::Vec3, platform::scene3d::Vec3> LineEnds(const platform::scene3d::Node& node);

}  // namespace Geometry
