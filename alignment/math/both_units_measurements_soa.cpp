/*
 * Moves the rows of both units in and out of their arrays. Rows arrive one pair at a time through
 * AddMeasurementStep or as downloaded blocks through AddFinalMeasureDataPackage, and leave as a
 * view over one unit or as paired rows from ToAoS. Allocate comes first: before it, additions,
 * removals and Clear change nothing and the counts are 0. packId carries the block order from one
 * call to the next.
 */
#include "alignment/math/both_units_measurements_soa.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/utils/truncation.h"

// Blocks can leave the units uneven: 5 rows for M and 3 for S give 5 here and 3 from MinCount. The
// cosine arrays stand for the rest because each addition feeds a unit's five arrays together.
int32_t BothUnitsMeasurementsSoA::Count() const {
    return _isAllocated ? std::max(CosS.Count(), CosM.Count()) : 0;
}

int32_t BothUnitsMeasurementsSoA::MinCount() const {
    return _isAllocated ? std::min(CosS.Count(), CosM.Count()) : 0;
}

void BothUnitsMeasurementsSoA::Allocate() {
    _isAllocated = true;
    if (EstimatedLength > MAX_LENGTH) EstimatedLength = MAX_LENGTH;
    // The test is strict: at capacity 500, an estimate of 499 keeps the arrays, their rows and
    // packId, while an estimate of 500 sets them up anew. A new run over kept arrays therefore
    // needs Clear.
    if (_hasArrays && CosS.Capacity() > EstimatedLength) return;
    packId = 0;
    const int32_t capacity = EstimatedLength;
    StatusesS.ClearAndResize(capacity);
    StatusesM.ClearAndResize(capacity);
    CosS.ClearAndResize(capacity);
    CosM.ClearAndResize(capacity);
    SinS.ClearAndResize(capacity);
    SinM.ClearAndResize(capacity);
    LaserValuesS.ClearAndResize(capacity);
    LaserValuesM.ClearAndResize(capacity);
    DistanceS.ClearAndResize(capacity);
    DistanceM.ClearAndResize(capacity);
    _hasArrays = true;
}

void BothUnitsMeasurementsSoA::Clear(int32_t estimatedLength) {
    if (!_isAllocated) return;
    EstimatedLength = static_cast<int16_t>(estimatedLength);
    // Back to 0 so that the low block ids of the next run are not taken for old ones.
    packId = 0;
    StatusesS.Clear();
    StatusesM.Clear();
    CosS.Clear();
    CosM.Clear();
    SinS.Clear();
    SinM.Clear();
    LaserValuesS.Clear();
    LaserValuesM.Clear();
    DistanceS.Clear();
    DistanceM.Clear();
}

void BothUnitsMeasurementsSoA::RemoveLast() {
    if (!_isAllocated) return;
    StatusesS.RemoveLast();
    StatusesM.RemoveLast();
    CosS.RemoveLast();
    CosM.RemoveLast();
    SinS.RemoveLast();
    SinM.RemoveLast();
    LaserValuesS.RemoveLast();
    LaserValuesM.RemoveLast();
    DistanceS.RemoveLast();
    DistanceM.RemoveLast();
}

void BothUnitsMeasurementsSoA::AddMeasurementStep(double cosM, double cosS, double sinM, double sinS,
                                                  double laserValueM, double laserValueS, const MeasureStatus& statusM,
                                                  const MeasureStatus& statusS, double distanceM, double distanceS) {
    if (!_isAllocated) return;
    StatusesS.Add(statusS);
    StatusesM.Add(statusM);
    CosS.Add(cosS);
    CosM.Add(cosM);
    SinS.Add(sinS);
    SinM.Add(sinM);
    LaserValuesS.Add(laserValueS);
    LaserValuesM.Add(laserValueM);
    DistanceS.Add(distanceS);
    DistanceM.Add(distanceM);
}

// Makes no allocation check, as the caller has done it. Center is divided by 1000, so 12500 is
// stored as 12.5.
void BothUnitsMeasurementsSoA::AddRecord(bool aom, const SingleMeasureData& record) {
    (aom ? StatusesM : StatusesS).Add(record.Status);
    (aom ? CosM : CosS).Add(record.X);
    (aom ? SinM : SinS).Add(record.Y);
    (aom ? LaserValuesM : LaserValuesS).Add(record.Center / 1000.0);
    (aom ? DistanceM : DistanceS).Add(static_cast<double>(record.Distance));
}

void BothUnitsMeasurementsSoA::AddFinalMeasureDataPackage(const FinalMeasureDataPackage& packM,
                                                          const FinalMeasureDataPackage& packS,
                                                          std::pair<int32_t, int32_t> receivedMeasures) {
    if (packId == 0 && !_isAllocated) return;
    const auto current = static_cast<uint8_t>(packId);
    // Returns only if both blocks are older; an equal id passes. With packId 3, M at 4 and S at 3,
    // packId becomes 4, takeS turns false and only M's records are added.
    if (packM.PackageId < current && packS.PackageId < current) return;
    packId = std::max(packM.PackageId, packS.PackageId);

    // The counts come from the run, the records from the unit: never trust one to cover the other.
    const int32_t countM = std::min<int64_t>(receivedMeasures.first, static_cast<int64_t>(packM.Data.size()));
    const int32_t countS = std::min<int64_t>(receivedMeasures.second, static_cast<int64_t>(packS.Data.size()));
    // With counts of 3 and 5, the last two passes add to S alone and its arrays end up longer. A
    // negative received count adds nothing for its unit.
    const int32_t n = std::max(countM, countS);
    if (n < 1) return;
    const bool takeM = !packM.Data.empty() && packM.PackageId == packId;
    const bool takeS = !packS.Data.empty() && packS.PackageId == packId;
    for (int32_t i = 0; i < n; ++i) {
        if (takeM && i < countM) AddRecord(true, packM.Data[static_cast<size_t>(i)]);
        if (takeS && i < countS) AddRecord(false, packS.Data[static_cast<size_t>(i)]);
    }
}

// The view reads the live arrays, so the store must outlive it.
std::optional<UnitMeasurementsSoA> BothUnitsMeasurementsSoA::GetUnitMeasurementsRef(const ArvixOpticDevice& device) const {
    if (!_isAllocated) return std::nullopt;
    switch (device.Type) {
        case AoDeviceType::Aom: return UnitMeasurementsSoA(device, StatusesM, CosM, SinM, LaserValuesM, DistanceM);
        case AoDeviceType::Aos: return UnitMeasurementsSoA(device, StatusesS, CosS, SinS, LaserValuesS, DistanceS);
        case AoDeviceType::Both: throw std::logic_error("GetUnitMeasurementsRef: Both is not implemented");
    }
    // An enum variable can hold a value outside its enumerators; it matches no case and ends here.
    throw std::out_of_range("GetUnitMeasurementsRef: no case for device type " +
                            std::to_string(static_cast<int32_t>(device.Type)));
}

std::vector<std::pair<UnitMeasurement, UnitMeasurement>> BothUnitsMeasurementsSoA::ToAoS() const {
    std::vector<std::pair<UnitMeasurement, UnitMeasurement>> rows;
    // A row missing on one unit raises the array's error, as reading past a count does everywhere.
    for (int32_t i = 0; i < Count(); ++i) {
        UnitMeasurement m{Libraries::TruncateToInt32(CosM[i]), Libraries::TruncateToInt32(SinM[i]), LaserValuesM[i]};
        UnitMeasurement s{Libraries::TruncateToInt32(CosS[i]), Libraries::TruncateToInt32(SinS[i]), LaserValuesS[i]};
        rows.emplace_back(m, s);
    }
    return rows;
}
