// The result calculation of a full store: 10000 samples per unit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>
#include <algorithm>

#include "alignment/math/measurement_result_calculation.h"
#include "core/log.h"

namespace {

using namespace ArvixOpticAlgorithms;

const ArvixOpticDevice AOM{AoDeviceType::Aom, 1.0f, 3.0f};
const ArvixOpticDevice AOS{AoDeviceType::Aos, -1.0f, -2.0f};

std::shared_ptr<BothUnitsMeasurementsSoA> FullStore() {
    auto store = std::make_shared<BothUnitsMeasurementsSoA>();
    store->EstimatedLength = BothUnitsMeasurementsSoA::MAX_LENGTH;
    store->Allocate();
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.003);
    for (int i = 0; i < BothUnitsMeasurementsSoA::MAX_LENGTH; ++i) {
        double deg = 360.0 * i / BothUnitsMeasurementsSoA::MAX_LENGTH;
        double t = deg * M_PI / 180;
        auto m = UnitMeasurement::FromDegrees(AOM, deg, 0.2 + 0.3 * std::cos(t - 1.0) + noise(random));
        auto s = UnitMeasurement::FromDegrees(AOS, deg, -0.1 + 0.1 * std::cos(t + 2.0) + noise(random));
        // The distance wobbles over a turn, so the distance fit and the corrected refits run.
        double distance = std::round(300 + 8 * std::cos(t - 0.5));
        store->AddMeasurementStep(m.Cos, s.Cos, m.Sin, s.Sin, m.LaserValue, s.LaserValue, MeasureStatus(),
                                  MeasureStatus(), distance, distance);
    }
    return store;
}

// The reference: a plain loop fitting one sine per unit (angle, its sine and cosine, the normal
// sums) over the same samples, on one thread.
double PlainFits(const BothUnitsMeasurementsSoA& store) {
    double answer = 0;
    for (const auto* unit : {&AOM, &AOS}) {
        auto view = store.GetUnitMeasurementsRef(*unit);
        double ss = 0, sc = 0, s = 0, cc = 0, c = 0, sy = 0, cy = 0, y = 0;
        for (int32_t i = 0; i < view->Count(); ++i) {
            const double theta = std::atan2(view->Sin[i], view->Cos[i]);
            const double si = std::sin(theta), co = std::cos(theta), v = view->LaserValues[i];
            ss += si * si;
            sc += si * co;
            s += si;
            cc += co * co;
            c += co;
            sy += si * v;
            cy += co * v;
            y += v;
        }
        answer += ss + sc + s + cc + c + sy + cy + y;
    }
    return answer;
}

// Rounds of the calculation and of the reference taken in turn, and the medians compared: other
// work on the shared machine slows both sides alike, and a round caught by it is an outlier the
// median leaves out.
constexpr int ROUNDS = 41;
constexpr int ROUND_RUNS = 5;

double MillisecondsOf(int runs, const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void RunCalculation(benchmark::State& state, bool distanceCorrection) {
    CalculateMeasurementResultParams p;
    p.measurements = FullStore();
    p.equipment.Dimensions = {{300, 100, 0}, {150, 300}, {150, 300}};
    p.equipment.Coupling = 100;
    p.aom = AOM;
    p.aos = AOS;
    p.units = Units::Mm;
    p.HasDistanceCheck = distanceCorrection;
    Libraries::Log::ScopedCapture quiet;  // a second refit would log a line per run
    for (auto _ : state) {
        auto result = CalculateMeasurementResult(p, 2);
        if (!result.IsOk()) state.SkipWithError("calculation failed");
        benchmark::DoNotOptimize(result);
    }
    std::vector<double> ours, reference;
    for (int round = 0; round < ROUNDS; ++round) {
        ours.push_back(MillisecondsOf(ROUND_RUNS, [&] { benchmark::DoNotOptimize(CalculateMeasurementResult(p, 2)); }));
        reference.push_back(MillisecondsOf(ROUND_RUNS, [&] { benchmark::DoNotOptimize(PlainFits(*p.measurements)); }));
    }
    state.counters["calculation_ms"] = Median(ours);
    state.counters["plain_fits_ms"] = Median(reference);
    state.counters["ratio_to_plain_fits"] = Median(ours) / Median(reference);
    const double samples = 2.0 * p.measurements->Count();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
    // Seconds per sample of both units, shown with an SI prefix (n = ns).
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ResultCalculation_2x10000(benchmark::State& state) { RunCalculation(state, false); }
void BM_ResultCalculation_2x10000_DistanceCorrection(benchmark::State& state) { RunCalculation(state, true); }

BENCHMARK(BM_ResultCalculation_2x10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultCalculation_2x10000_DistanceCorrection)->Unit(benchmark::kMillisecond);

}  // namespace
