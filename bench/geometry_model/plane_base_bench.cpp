// The automatic choice of three base points on a full 20 x 20 grid: the exhaustive search (every
// triple summed over every point) against the fast one, which must pick the same triple.
#include <benchmark/benchmark.h>

#include "geometry/model/base_fit_algorithms.h"
#include "geometry/model/plane_base_search.h"
#include "tests/geometry/model/grid_points.h"
#include "tests/geometry/model/literal_plane_search.h"

using namespace Libraries::ArvixOpticAlgorithms::Geometry;
using GeometryTesting::Heights;
using GeometryTesting::MakeGrid;
using GeometryTesting::Spacing;

namespace {

MsrPoints FullGrid(Heights heights) { return MakeGrid(20, 20, Spacing::Uniform, heights, 2024); }

void BM_AutoPlaneBase_Literal(benchmark::State& state) {
    const MsrPoints points = FullGrid(Heights::Uniform);
    for (auto _ : state) benchmark::DoNotOptimize(GeometryTesting::LiteralPlaneBaseTriple(points, 1));
}

void AutoPlaneBaseFast(benchmark::State& state, Heights heights) {
    MsrPoints points = FullGrid(heights);
    PlaneBaseSearchStats stats;
    for (auto _ : state) {
        BaseFitAlgorithms::AutoSelectPlaneBasePoints(points);
        benchmark::DoNotOptimize(points.data());
    }
    FindPlaneBaseTriple(points, nullptr, &stats);
    state.counters["solved_triples"] = static_cast<double>(stats.SolvedTriples);
    state.counters["full_sums"] = static_cast<double>(stats.FullSums);
}

void BM_AutoPlaneBase_Fast(benchmark::State& state) { AutoPlaneBaseFast(state, Heights::Uniform); }
// A few height levels: many exact ties between planes through equal heights.
void BM_AutoPlaneBase_Fast_IntegerHeights(benchmark::State& state) { AutoPlaneBaseFast(state, Heights::Integers); }
// Heights within 32-bit rounding of one plane: sums differ only in their last few digits.
void BM_AutoPlaneBase_Fast_PlanarHeights(benchmark::State& state) { AutoPlaneBaseFast(state, Heights::Planar); }
// The worst case: every height the same, so every triple's sum is rounding noise and nothing can be
// skipped; only repeated planes and the plain sums run four at a time save work.
void BM_AutoPlaneBase_Fast_EqualHeights(benchmark::State& state) { AutoPlaneBaseFast(state, Heights::AllEqual); }

}  // namespace

BENCHMARK(BM_AutoPlaneBase_Literal)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AutoPlaneBase_Fast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPlaneBase_Fast_IntegerHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPlaneBase_Fast_PlanarHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoPlaneBase_Fast_EqualHeights)->Unit(benchmark::kMillisecond)->Iterations(1);
