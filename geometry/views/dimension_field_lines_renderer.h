#pragma once
// Draws the arrow of every spacing field between its two end points: the shaft, a head at each
// end and a short extension line down to the grid at each end. Lines are pooled under the
// renderer's holder and only deactivated when cleared.
#include <vector>

#include "geometry/views/dimension_field.h"

namespace Geometry {

class DimensionFieldLinesRenderer {
public:
    static constexpr float LINE_WIDTH = 0.004f;
    static constexpr platform::scene3d::Color LINE_COLOR{0.67f, 0.67f, 0.67f, 1};

    DimensionFieldLinesRenderer(platform::scene3d::Scene& scene, platform::scene3d::Node& holder);

    // Clears what was drawn, then draws the arrows of the active fields that have both end points.
    void Draw(const std::vector<DimensionField*>& fields);
    void Clear();
    bool IsDrawing() const { return _drawing; }
    // Lines in use (five per drawn field).
    int ActiveLineCount() const { return _used; }

private:
    platform::scene3d::Node& NextLine();

    platform::scene3d::Node& _holder;
    platform::scene3d::Material& _material;
    std::vector<platform::scene3d::Node*> _lines;
    int _used = 0;
    bool _drawing = false;
};

}  // namespace Geometry
