// One reading through each point filter, with a full window (time per iteration = per reading).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "alignment/math/angle_vibration_filter_sin_cos.h"
#include "alignment/math/fast_filter.h"
#include "alignment/math/mirel_filter.h"
#include "alignment/math/ultra_fast_filter.h"

namespace {

using namespace ArvixOpticAlgorithms;

std::vector<UnitMeasurement> NoisyReadings() {
    std::mt19937 random(3);
    std::normal_distribution<double> laser(1.2, 0.01);
    std::uniform_int_distribution<int> raw(-3, 3);
    std::vector<UnitMeasurement> readings;
    for (int i = 0; i < 1024; ++i) readings.push_back({500 + raw(random), -866 + raw(random), laser(random)});
    return readings;
}

template <class Filter>
void BM_PointFilter(benchmark::State& state) {
    const auto readings = NoisyReadings();
    Filter filter(2);
    for (int i = 0; i < 60; ++i) filter.AddNewPoint(readings[static_cast<size_t>(i)]);
    size_t next = 0;
    for (auto _ : state) {
        auto answer = filter.AddNewPoint(readings[next]);
        benchmark::DoNotOptimize(answer);
        next = (next + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PointFilter<FastFilter>);
BENCHMARK(BM_PointFilter<MirelFilter>);
BENCHMARK(BM_PointFilter<UltraFastFilter>);

void BM_VibrationFilterLevel10(benchmark::State& state) {
    AngleVibrationFilterSinCos filter;
    filter.ChangeFilterLevel(10, 500, -866);
    int32_t k = 0;
    for (auto _ : state) {
        auto pair = filter.AddAndFilter(500 + (k & 7), -866 - (k & 3));
        benchmark::DoNotOptimize(pair);
        ++k;
    }
}
BENCHMARK(BM_VibrationFilterLevel10);

}  // namespace
