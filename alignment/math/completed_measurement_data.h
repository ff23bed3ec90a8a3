/*
 * Bundles the vectors of a calculation with the samples and devices that belong to them; a
 * default-made bundle has HasData false, and the full constructor sets it.
 */
#pragma once
#include <memory>
#include <optional>
#include <utility>

#include "alignment/math/both_units_measurements_soa.h"
#include "alignment/math/measurement_vector.h"
#include "device/vocab/arvix_optic_device.h"

// What the last calculation of a measurement produced.
struct CompletedMeasurementData {
    bool HasData = false;
    std::pair<MeasurementVector, MeasurementVector> Vectors;  // (AOM, AOS)
    // Copies of this struct share one store, so a later Clear or addition shows in each of them.
    std::shared_ptr<BothUnitsMeasurementsSoA> Measurements;
    ArvixOpticDevice Aom;
    ArvixOpticDevice Aos;
    std::optional<MeasurementVector> DistanceVector;

    CompletedMeasurementData() = default;
    CompletedMeasurementData(std::pair<MeasurementVector, MeasurementVector> vectors,
                             std::shared_ptr<BothUnitsMeasurementsSoA> measurements, const ArvixOpticDevice& aom,
                             const ArvixOpticDevice& aos, std::optional<MeasurementVector> distanceVector)
        : HasData(true),
          Vectors(vectors),
          Measurements(std::move(measurements)),
          Aom(aom),
          Aos(aos),
          DistanceVector(distanceVector) {}

    // Counts the longer unit's rows: 40 for one and 38 for the other give 40.
    int32_t NumberMeasurements() const { return Measurements ? Measurements->Count() : 0; }
};
