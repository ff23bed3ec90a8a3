#pragma once
// The exhaustive automatic plane-base choice: every triple in (i, j, k) order, solved with
// the allocating three-point solver, summed over every point, strictly smaller sum wins. The
// reference for the fast search in tests and in the benchmark.
#include <array>
#include <optional>

#include "geometry/model/msr_point.h"

namespace GeometryTesting {

// threads > 1 splits the outer loop; the answer is the same (least sum, then first triple).
std::optional<std::array<int, 3>> LiteralPlaneBaseTriple(const Libraries::ArvixOpticAlgorithms::Geometry::MsrPoints& points,
                                                         int threads = 1);

}  // namespace GeometryTesting
