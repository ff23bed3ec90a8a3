#include "platform/scene3d/readable_label.h"

#include <algorithm>
#include <cmath>

namespace platform::scene3d {

float PixelsPerUnit(const Camera& camera, Vec3 world, Vec2 viewport) {
    const Vec3 local = camera.GetNode().WorldRotation().Conjugate() * (world - camera.GetNode().WorldPosition());
    const float depth = -local.z;
    const float t = std::tan(camera.GetLens().FieldOfView * DEG2RAD * 0.5f);
    if (depth <= 1e-6f || t <= 0) return 0;
    // A length across the line of sight keeps its proportion to the view's height at its depth.
    return std::max(1.0f, viewport.y) / (2.0f * depth * t);
}

float DrawnHeightPx(const TextLabel& label, const Camera& camera, Vec2 viewport) {
    const Node& node = label.GetNode();
    return label.Size() * std::abs(node.LossyScale().y) * PixelsPerUnit(camera, node.WorldPosition(), viewport);
}

void KeepReadable(TextLabel& label, const Camera& camera, Vec2 viewport, float minPx) {
    Node& node = label.GetNode();
    const float own = std::abs(node.LocalScale().y);
    const float drawn = DrawnHeightPx(label, camera, viewport);
    // Behind the camera, or shrunk to nothing: no scale would help.
    if (own <= 0 || drawn <= 0) return;
    const float unscaled = drawn / own;
    const float factor = std::max(1.0f, minPx / unscaled);
    // Rounding alone must not touch the node: an idle scene hands the view no changes.
    if (std::abs(factor - own) <= own * 1e-5f) return;
    node.SetLocalScale({factor, factor, factor});
}

}  // namespace platform::scene3d
