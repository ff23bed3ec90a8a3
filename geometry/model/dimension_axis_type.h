#pragma once

namespace Geometry {

// The axis of a grid spacing: along the columns (Horizontal) or along the rows (Vertical). The 3D
// spacing fields carry the same values.
enum class DimensionAxisType { Horizontal = 0, Vertical = 1 };

}  // namespace Geometry
