/*
 * Draws five segments for each usable field: the line between its end points, plus a slanted
 * stroke and a short drop at each end. The segments are pooled nodes under the holder, sharing one
 * material. Draw starts with Clear, so each drawing replaces the last.
 */
#include "geometry/views/dimension_field_lines_renderer.h"

#include "geometry/views/line_segment.h"

namespace Geometry {

namespace s3 = platform::scene3d;

namespace {
constexpr float HEAD_LENGTH = 0.018f;
constexpr float EXTENSION_DEPTH = 0.0176f;
}  // namespace

DimensionFieldLinesRenderer::DimensionFieldLinesRenderer(s3::Scene& scene, s3::Node& holder)
    : _holder(holder), _material(scene.CreateMaterial("DimensionFieldLines", LINE_COLOR)) {
    _material.SetLit(false);
}

// The first _used entries are on show, the rest are hidden spares. Three fields take 15 nodes; a
// later drawing of two reuses 10 and creates none.
s3::Node& DimensionFieldLinesRenderer::NextLine() {
    if (_used == static_cast<int>(_lines.size())) {
        s3::Node& line = _holder.CreateChild("DimensionLine");
        line.AddMeshRenderer(LineMesh(), &_material);
        _lines.push_back(&line);
    }
    s3::Node& line = *_lines[_used++];
    line.SetActive(true);
    return line;
}

void DimensionFieldLinesRenderer::Draw(const std::vector<DimensionField*>& fields) {
    Clear();
    const s3::Mat4 toHolder = _holder.WorldToLocal();
    for (DimensionField* field : fields) {
        if (!field || !field->Border() || !field->DimensionStartPoint() || !field->DimensionEndPoint()) continue;
        if (!field->GetNode().ActiveInHierarchy()) continue;
        const s3::Vec3 a = toHolder.TransformPoint(field->DimensionStartPoint()->WorldPosition());
        const s3::Vec3 b = toHolder.TransformPoint(field->DimensionEndPoint()->WorldPosition());
        const s3::Vec3 d = b - a;
        const float length = d.Length();
        // Coinciding end points give no direction, and the division below would fail.
        if (length < 1e-6f) continue;
        const s3::Vec3 dir = d / length;
        const s3::Vec3 side = s3::Vec3::Cross(dir, s3::Vec3::Up()).Normalized();
        PlaceLine(NextLine(), a, b, LINE_WIDTH);
        // With a at the origin and b at (1, 0, 0), side is (0, 0, 1), so this stroke ends at
        // (0.018, 0, 0.018). Swapping the end points flips the side.
        PlaceLine(NextLine(), a, a + (dir + side) * HEAD_LENGTH, LINE_WIDTH);
        PlaceLine(NextLine(), b, b + (side - dir) * HEAD_LENGTH, LINE_WIDTH);
        PlaceLine(NextLine(), a, a - s3::Vec3::Up() * EXTENSION_DEPTH, LINE_WIDTH);
        PlaceLine(NextLine(), b, b - s3::Vec3::Up() * EXTENSION_DEPTH, LINE_WIDTH);
    }
    // Set even if every field was skipped.
    _drawing = true;
}

void DimensionFieldLinesRenderer::Clear() {
    for (int i = 0; i < _used; ++i) _lines[i]->SetActive(false);
    _used = 0;
    _drawing = false;
}

}  // namespace Geometry
