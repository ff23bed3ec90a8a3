// One reading through each point filter, with a full window (time per iteration = per reading).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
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

// A plain moving mean of the laser values over a window: a ring of readings, added up after each
// reading. Each filter reports its time as a ratio to this reference over its own window.
template <int Window>
struct MovingMean {
    std::array<UnitMeasurement, Window> ring{};
    int head = 0;
    double Add(const UnitMeasurement& p) {
        ring[static_cast<size_t>(head)] = p;
        head = (head + 1) % Window;
        double sum = 0;
        for (const auto& r : ring) sum += r.LaserValue;
        return sum / Window;
    }
};

// Rounds of the filter and of the reference taken in turn, each of ROUND_CALLS readings, and the
// medians compared: other work on the machine slows both sides alike, and a round caught by it is
// an outlier the median leaves out. 31 rounds of 4096 readings make over 100000 readings a side.
constexpr int ROUNDS = 31;
constexpr int64_t ROUND_CALLS = 4096;

template <class Filter, class Reference>
double MedianRatio(benchmark::State& state, Filter filterStep, Reference referenceStep) {
    int64_t filterNext = 0, referenceNext = 0;
    auto nanosecondsPerCall = [](int64_t& next, auto& step) {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < ROUND_CALLS; ++i) step(next++);
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
               static_cast<double>(ROUND_CALLS);
    };
    std::vector<double> filterNs, referenceNs;
    for (int round = 0; round < ROUNDS; ++round) {
        filterNs.push_back(nanosecondsPerCall(filterNext, filterStep));
        referenceNs.push_back(nanosecondsPerCall(referenceNext, referenceStep));
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double filterMedian = median(filterNs), referenceMedian = median(referenceNs);
    state.counters["filter_ns"] = filterMedian;
    state.counters["moving_mean_ns"] = referenceMedian;
    return filterMedian / referenceMedian;
}

template <class Filter, int Window>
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

    MovingMean<Window> reference;
    state.counters["ratio_to_moving_mean"] = MedianRatio(
        state,
        [&](int64_t i) {
            auto answer = filter.AddNewPoint(readings[static_cast<size_t>(i & 1023)]);
            benchmark::DoNotOptimize(answer);
        },
        [&](int64_t i) { benchmark::DoNotOptimize(reference.Add(readings[static_cast<size_t>(i & 1023)])); });
}

BENCHMARK(BM_PointFilter<FastFilter, FastFilter::MAX_BUFFER_SIZE>);
// The histogram filter has no window; 50 readings is the length of a typical step.
BENCHMARK(BM_PointFilter<MirelFilter, 50>);
BENCHMARK(BM_PointFilter<UltraFastFilter, UltraFastFilter::WINDOW_SIZE>);

void BM_VibrationFilterLevel10(benchmark::State& state) {
    AngleVibrationFilterSinCos filter;
    filter.ChangeFilterLevel(10, 500, -866);
    int32_t k = 0;
    for (auto _ : state) {
        auto pair = filter.AddAndFilter(500 + (k & 7), -866 - (k & 3));
        benchmark::DoNotOptimize(pair);
        ++k;
    }

    // Against a plain moving mean of the raw pair over the same window of 100.
    std::array<int32_t, 100> cosRing{}, sinRing{};
    int head = 0;
    state.counters["ratio_to_moving_mean"] = MedianRatio(
        state,
        [&](int64_t i) {
            benchmark::DoNotOptimize(
                filter.AddAndFilter(500 + static_cast<int32_t>(i & 7), -866 - static_cast<int32_t>(i & 3)));
        },
        [&](int64_t i) {
            cosRing[static_cast<size_t>(head)] = 500 + static_cast<int32_t>(i & 7);
            sinRing[static_cast<size_t>(head)] = -866 - static_cast<int32_t>(i & 3);
            head = (head + 1) % 100;
            int32_t cosSum = 0, sinSum = 0;
            for (int j = 0; j < 100; ++j) {
                cosSum += cosRing[static_cast<size_t>(j)];
                sinSum += sinRing[static_cast<size_t>(j)];
            }
            benchmark::DoNotOptimize(cosSum / 100);
            benchmark::DoNotOptimize(sinSum / 100);
        });
}
BENCHMARK(BM_VibrationFilterLevel10);

}  // namespace
