#pragma once
// Builds sample stores whose angles come from given raw inclinometer pairs.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "alignment/math/both_units_measurements_soa.h"
#include "device/vocab/arvix_optic_device.h"

namespace store_builder {

inline const ArvixOpticDevice AOM{AoDeviceType::Aom, 0, 0};
inline const ArvixOpticDevice AOS{AoDeviceType::Aos, 0, 0};

// Raw pair at the given unit angle (radians) without truncation, so fits see exact angles.
inline std::pair<double, double> RawPair(const ArvixOpticDevice& device, double angleRad) {
    // AOS: unit angle = atan2 - 90 deg; AOM: unit angle = -atan2 - 90 deg.
    double t = device.Type == AoDeviceType::Aom ? -(angleRad + M_PI / 2) : angleRad + M_PI / 2;
    return {1000 * std::cos(t), 1000 * std::sin(t)};
}

struct Sample {
    double angleRad;
    double laserM, laserS;
    double distanceM = 0, distanceS = 0;
};

inline std::shared_ptr<BothUnitsMeasurementsSoA> Build(const std::vector<Sample>& samples, int16_t capacity = 10000) {
    auto store = std::make_shared<BothUnitsMeasurementsSoA>();
    store->EstimatedLength = capacity;
    store->Allocate();
    for (const auto& s : samples) {
        auto m = RawPair(AOM, s.angleRad);
        auto a = RawPair(AOS, s.angleRad);
        store->AddMeasurementStep(m.first, a.first, m.second, a.second, s.laserM, s.laserS, MeasureStatus(),
                                  MeasureStatus(), s.distanceM, s.distanceS);
    }
    return store;
}

// n evenly spread angles with both units on the given sines.
inline std::vector<Sample> OnSines(int n, const MeasurementVector& m, const MeasurementVector& s, double start = 0.1) {
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i) {
        double t = start + 2 * M_PI * i / n;
        samples.push_back({t, m.Shift + m.Amplitude * std::cos(t - m.Phase), s.Shift + s.Amplitude * std::cos(t - s.Phase)});
    }
    return samples;
}

}  // namespace store_builder
