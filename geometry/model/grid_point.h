#pragma once

namespace Geometry {

// A grid point as (column, row), both from 0; (-1, -1) is no point.
struct GridPoint {
    int Column = -1;
    int Row = -1;
    bool operator==(const GridPoint&) const = default;
};

}  // namespace Geometry
