#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "alignment/math/unit_measurements_soa.h"
#include "core/ao_array.h"
#include "device/vocab/final_measure_data_package.h"
#include "device/vocab/measure_status.h"
#include "device/vocab/unit_measurement.h"

// The samples of one measurement: per unit five parallel fixed-capacity arrays, one row per
// sample, laid out so the fits read each quantity as one contiguous array. Capacity is fixed at
// allocation; an addition to a full array is dropped. Written on the main loop only; a worker
// reads it while nothing writes.
class BothUnitsMeasurementsSoA {
public:
    static constexpr int32_t MAX_LENGTH = 10000;

    Libraries::AOArray<MeasureStatus> StatusesS, StatusesM;
    Libraries::AOArray<double> CosS, CosM;
    Libraries::AOArray<double> SinS, SinM;
    Libraries::AOArray<double> LaserValuesS, LaserValuesM;
    // Distance-meter reading of each sample; 0 when none was measured.
    Libraries::AOArray<double> DistanceS, DistanceM;
    // Capacity that the next allocation gives each array.
    int16_t EstimatedLength = 0;

    BothUnitsMeasurementsSoA() = default;
    // Views hold references into the arrays, so a store stays where it was made.
    BothUnitsMeasurementsSoA(const BothUnitsMeasurementsSoA&) = delete;
    BothUnitsMeasurementsSoA& operator=(const BothUnitsMeasurementsSoA&) = delete;

    bool IsAllocated() const { return _isAllocated; }
    int32_t Count() const;
    int32_t MinCount() const;
    int32_t CountM() const { return _isAllocated ? CosM.Count() : 0; }
    int32_t CountS() const { return _isAllocated ? CosS.Count() : 0; }

    // Creates the arrays with EstimatedLength (at most MAX_LENGTH) capacity, unless existing
    // arrays are already larger, in which case they are kept with their contents.
    void Allocate();
    // Empties all arrays (capacity kept) and stores the next estimated length; nothing before allocation.
    void Clear(int32_t estimatedLength);
    void RemoveLast();
    void AddMeasurementStep(double cosM, double cosS, double sinM, double sinS, double laserValueM, double laserValueS,
                            const MeasureStatus& statusM, const MeasureStatus& statusS, double distanceM,
                            double distanceS);
    // Takes in one downloaded block of each unit; receivedMeasures = (valid records of packM, of packS).
    // Blocks older than the newest one taken in are ignored; counts beyond a block's records are cut.
    void AddFinalMeasureDataPackage(const FinalMeasureDataPackage& packM, const FinalMeasureDataPackage& packS,
                                    std::pair<int32_t, int32_t> receivedMeasures);

    // Nothing before allocation; a view over the M arrays for Aom, over the S arrays for Aos.
    // Throws std::logic_error for Both and std::out_of_range for any other value.
    std::optional<UnitMeasurementsSoA> GetUnitMeasurementsRef(const ArvixOpticDevice& device) const;

    // One (AOM, AOS) pair per row up to Count.
    std::vector<std::pair<UnitMeasurement, UnitMeasurement>> ToAoS() const;

private:
    void AddRecord(bool aom, const SingleMeasureData& record);

    bool _isAllocated = false;
    bool _hasArrays = false;
    // Id of the newest continuous block taken in, compared as a byte.
    uint32_t packId = 0;
};
