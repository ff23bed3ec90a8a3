/*
 * Draws a line by centring a unit box on the segment, turning its y axis along the direction and
 * scaling y to the length, so LineEnds can recover both ends from the node's transform alone.
 */
#include "geometry/views/line_segment.h"

namespace Geometry {

namespace s3 = platform::scene3d;

std::shared_ptr<const s3::Mesh> LineMesh() {
    static const std::shared_ptr<const s3::Mesh> mesh = s3::Mesh::Box({1, 1, 1});
    return mesh;
}

void PlaceLine(s3::Node& node, s3::Vec3 from, s3::Vec3 to, float width) {
    const s3::Vec3 d = to - from;
    const float length = d.Length();
    node.SetLocalPosition((from + to) * 0.5f);
    // A segment this short has no usable direction to divide out.
    node.SetLocalRotation(length > 1e-9f ? s3::Quat::FromToRotation(s3::Vec3::Up(), d / length) : s3::Quat::Identity());
    node.SetLocalScale({width, length, width});
}

std::pair<s3::Vec3, s3::Vec3> LineEnds(const s3::Node& node) {
    const s3::Vec3 half = node.LocalRotation() * s3::Vec3{0, node.LocalScale().y * 0.5f, 0};
    return {node.LocalPosition() - half, node.LocalPosition() + half};
}

}  // namespace Geometry
