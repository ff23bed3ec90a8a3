#pragma once
// The automatic choice of three base points. The plain search solves every triple and sums the
// squared deviations of all points for each (on a full 20 x 20 grid some 10.6 million triples
// times 400 points). This one picks the same triple with the same tie-break while summing over
// all points only for the few triples that could still be the winner.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "geometry/model/msr_point.h"

namespace Libraries::ArvixOpticAlgorithms::Geometry {

struct PlaneBaseSearchStats {
    int64_t SolvedTriples = 0;  // three-point planes solved
    int64_t FullSums = 0;       // sums of squared deviations over every point
    bool Exhaustive = false;    // every triple was summed (non-finite input, points close to one line)
};

// Positions (ascending) of the triple whose plane leaves the least sum of squared deviations, the
// first such triple in (i, j, k) order; none when every triple is singular or sums to a non-finite
// value. A set cancel flag stops it with platform::OperationCanceledException.
std::optional<std::array<int, 3>> FindPlaneBaseTriple(const MsrPoints& points,
                                                      const std::atomic<bool>* cancel = nullptr,
                                                      PlaneBaseSearchStats* stats = nullptr);

// The plane through three points exactly as BaseFitAlgorithms::TryFitPlaneFromThreePoints solves
// it (same operations, same rounding), without allocating.
bool SolvePlaneThroughThree(const MsrPoint& p0, const MsrPoint& p1, const MsrPoint& p2, PlaneFit& fit);

}  // namespace Libraries::ArvixOpticAlgorithms::Geometry
