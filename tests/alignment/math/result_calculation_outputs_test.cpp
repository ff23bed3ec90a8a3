// Pins the result calculation bit for bit over many recorded stores: sizes, noise, distance
// readings (wobbling, missing, constant), unit descriptors, units, precisions and couplings. A
// faster calculation must answer exactly as the straightforward one did.
#include <gtest/gtest.h>

#include "tests/alignment/math/bit_hash.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "alignment/math/measurement_result_calculation.h"
#include "core/log.h"

using namespace ArvixOpticAlgorithms;

namespace {

using bit_hash::Hash;

// Both units get the same angles, with laser sines of amplitude 0.3 and 0.1 plus noise, so the
// fits have known shapes to find. distanceKind chooses no distances (0), a wobble (1), a wobble
// with every fourth reading missing (2) or a constant (3).
std::shared_ptr<BothUnitsMeasurementsSoA> Store(uint32_t seed, int length, const ArvixOpticDevice& aom,
                                                const ArvixOpticDevice& aos, int distanceKind) {
    auto store = std::make_shared<BothUnitsMeasurementsSoA>();
    // The length must be set before Allocate, which sizes the arrays from it.
    store->EstimatedLength = static_cast<int16_t>(length);
    store->Allocate();
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, seed % 2 ? 0.003 : 0.02);
    std::uniform_real_distribution<double> start(0, 360);
    const double from = start(random);
    const double span = seed % 3 == 0 ? 100 : 340;  // a part turn or nearly a whole one
    for (int i = 0; i < length; ++i) {
        // i / length stays below 1, so the end of the span is never sampled: four samples over 340
        // degrees lie at 0, 85, 170 and 255 from the start.
        double deg = from + span * i / length;
        double t = deg * M_PI / 180;
        auto m = UnitMeasurement::FromDegrees(aom, deg, 0.2 + 0.3 * std::cos(t - 1.0) + noise(random));
        auto s = UnitMeasurement::FromDegrees(aos, deg, -0.1 + 0.1 * std::cos(t + 2.0) + noise(random));
        double distance = 0;
        if (distanceKind == 1) distance = std::round(300 + 8 * std::cos(t - 0.5));
        // Zero stands for a distance that was not measured.
        if (distanceKind == 2) distance = i % 4 == 0 ? 0 : std::round(250 + 5 * std::sin(t));
        if (distanceKind == 3) distance = 280;
        // The arguments alternate between the units, both cosines and then both sines; passing one
        // unit's pair together would mix the units without a compile error.
        store->AddMeasurementStep(m.Cos, s.Cos, m.Sin, s.Sin, m.LaserValue, s.LaserValue, MeasureStatus(),
                                  MeasureStatus(), distance, distance);
    }
    return store;
}

}  // namespace

TEST(ResultCalculationOutputs, EveryResultIsTheRecordedOne) {
    Libraries::Log::ScopedCapture quiet;
    // A sine fit needs three points, so length 2 lies below that limit and 3 exactly on it.
    const int lengths[] = {2, 3, 7, 60, 700, 4000};
    Hash total;
    int succeeded = 0, withDistance = 0;
    // The 24 seeds and six lengths make 144 calculations. Each setting takes the seed modulo a
    // different number, so the settings combine in many ways without nested loops.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        for (int length : lengths) {
            const ArvixOpticDevice aom{AoDeviceType::Aom, static_cast<float>(seed % 5) - 2.0f, static_cast<float>(seed % 7)};
            const ArvixOpticDevice aos{AoDeviceType::Aos, -1.0f + static_cast<float>(seed % 3), -2.0f};
            const int distanceKind = static_cast<int>(seed % 4);
            CalculateMeasurementResultParams p;
            p.measurements = Store(seed, length, aom, aos, distanceKind);
            // Only seeds 5, 10, 15 and 20 use the spacer coupling, and only they get a third
            // dimension above zero.
            const bool spacer = seed % 5 == 0;
            p.equipment.Dimensions = {{300.0 + seed, 100, spacer ? 200.0 : 0.0}, {150, 300}, {150, 300}};
            p.equipment.Coupling = 100;
            p.equipment.CouplingType = spacer ? Models::CouplingType::SpacerShaft : Models::CouplingType::Standard;
            if (seed % 6 == 0) p.equipment.Thermal = {0.05, 0.01, -0.02, 0.003};
            p.aom = aom;
            p.aos = aos;
            p.units = seed % 8 == 0 ? Units::Inch : Units::Mm;
            // The store holds its distances whatever this flag says, so seeds 1, 4, 7 and so on
            // pin the calculation with distance readings present but the check off.
            p.HasDistanceCheck = seed % 3 != 1;
            auto result = CalculateMeasurementResult(p, 1 + static_cast<int>(seed % 3));
            MeasurementCalculation calculation;
            Libraries::FailurePtr error;
            if (result.TryPick(calculation, error)) {
                const auto& [values, vectors, distance] = calculation;
                // The order of these values is part of the hash, so it must not change.
                for (double v : {values.VerticalFissure, values.VerticalFissureSpacerShaft, values.VerticalOffset,
                                 values.HorizontalFissure, values.HorizontalFissureSpacerShaft, values.HorizontalOffset}) {
                    total.Add(v);
                }
                total.Add(vectors.first);
                total.Add(vectors.second);
                // Hashing the flag first keeps a missing distance apart from a present one.
                total.Add(static_cast<uint64_t>(distance.has_value()));
                if (distance) total.Add(*distance);
                ++succeeded;
                withDistance += distance.has_value();
            } else {
                // Failures are pinned too, by their full text, so rewording an error changes the
                // total.
                total.Add(error->ToString());
            }
        }
    }
    // Most stores give a result, many of them corrected by the distance readings.
    EXPECT_GT(succeeded, 100);
    // These lower bounds keep the hash from being recorded again over runs that mostly fail or
    // never use the distances.
    EXPECT_GT(withDistance, 40);
    EXPECT_EQ(total.value, 14327009244320223276ull) << succeeded << " results, " << withDistance << " with distances";
}
