/*
 * Checks the column store that holds the samples of both units, from allocation through filling to
 * reading back. Space must be allocated before anything is kept; rows then arrive either one step
 * at a time for both units or as numbered blocks in which each unit can advance on its own. Views
 * for one unit refer to the store's arrays instead of copying them. Small tests of the step and
 * completed-measurement types that work with these samples close the set.
 */
#include "alignment/math/both_units_measurements_soa.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "alignment/math/completed_measurement_data.h"
#include "alignment/math/measurement_step.h"
#include "device/vocab/unit_angle.h"

namespace {

const ArvixOpticDevice AOM{AoDeviceType::Aom, 0, 0};
const ArvixOpticDevice AOS{AoDeviceType::Aos, 0, 0};

// Eight different values, v to v + 7, go in, so a swapped column shows up as a wrong number.
void AddRow(BothUnitsMeasurementsSoA& store, double v) {
    store.AddMeasurementStep(v, v + 1, v + 2, v + 3, v + 4, v + 5, MeasureStatus(1), MeasureStatus(8), v + 6, v + 7);
}

// The length has to be set first because Allocate reads it. Calling this again on the same store
// is allowed, and what becomes of the contents depends on the new length.
BothUnitsMeasurementsSoA& Allocated(BothUnitsMeasurementsSoA& store, int16_t length) {
    store.EstimatedLength = length;
    store.Allocate();
    return store;
}

// Every call on an unallocated store must be harmless: additions are ignored, counts stay zero and
// a view comes back empty instead of pointing at missing arrays.
TEST(SampleStore, NothingBeforeAllocation) {
    BothUnitsMeasurementsSoA store;
    AddRow(store, 1);
    store.Clear(5);
    store.RemoveLast();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.MinCount(), 0);
    EXPECT_EQ(store.CountM(), 0);
    EXPECT_EQ(store.EstimatedLength, 0);  // Clear before allocation does nothing
    EXPECT_FALSE(store.GetUnitMeasurementsRef(AOM).has_value());
    EXPECT_TRUE(store.ToAoS().empty());
}

TEST(SampleStore, StepRowGoesToBothUnitsInOrder) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 4);
    AddRow(store, 10);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.CosM[0], 10);
    EXPECT_EQ(store.CosS[0], 11);
    EXPECT_EQ(store.SinM[0], 12);
    EXPECT_EQ(store.SinS[0], 13);
    EXPECT_EQ(store.LaserValuesM[0], 14);
    EXPECT_EQ(store.LaserValuesS[0], 15);
    EXPECT_EQ(store.StatusesM[0].status, 1);
    EXPECT_EQ(store.StatusesS[0].status, 8);
    EXPECT_EQ(store.DistanceM[0], 16);
    EXPECT_EQ(store.DistanceS[0], 17);

    auto m = store.GetUnitMeasurementsRef(AOM);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->LaserValues[0], 14);
    // A view sees later writes: it references the arrays.
    AddRow(store, 20);
    EXPECT_EQ(m->Count(), 2);
    // The second row started at 20 and the AOS cosine is v + 1, hence 21.
    EXPECT_EQ(store.GetUnitMeasurementsRef(AOS)->Cos[1], 21);
}

TEST(SampleStore, AllocationCapsAndKeepsLargerArrays) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 12000);
    // The cap is written back to the length field, so later readers see the size really in use.
    EXPECT_EQ(store.EstimatedLength, 10000);
    EXPECT_EQ(store.CosS.Capacity(), 10000);
    EXPECT_EQ(store.DistanceM.Capacity(), 10000);

    BothUnitsMeasurementsSoA same;
    Allocated(same, 5);
    AddRow(same, 1);
    Allocated(same, 5);  // same capacity: recreated empty
    EXPECT_EQ(same.Count(), 0);
    AddRow(same, 1);
    Allocated(same, 3);  // smaller: kept with its contents
    EXPECT_EQ(same.Count(), 1);
    EXPECT_EQ(same.CosM.Capacity(), 5);
}

TEST(SampleStore, FullStoreDropsAdditions) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 3);
    // The new row is dropped and the oldest is not overwritten: the last slot still holds 2 from
    // the third row.
    for (int i = 0; i < 4; ++i) AddRow(store, i);
    EXPECT_EQ(store.Count(), 3);
    EXPECT_EQ(store.CosM[2], 2);

    // The largest store refuses the 10001st sample rather than writing past its end.
    BothUnitsMeasurementsSoA big;
    Allocated(big, 10000);
    for (int i = 0; i < 10001; ++i) AddRow(big, i);
    EXPECT_EQ(big.Count(), 10000);
    EXPECT_EQ(big.CosM[9999], 9999);
}

TEST(SampleStore, RemoveLastAndClear) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 4);
    // Removing from an empty store must leave the count at zero, not take it below.
    store.RemoveLast();
    EXPECT_EQ(store.Count(), 0);
    AddRow(store, 1);
    AddRow(store, 2);
    store.RemoveLast();
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.MinCount(), 1);
    // 70000 - 65536 = 4464 is what the field holds afterwards. Clear changes the length but leaves
    // the arrays alone, so the capacity is still 4.
    store.Clear(70000);  // cut to 16 bits
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.EstimatedLength, static_cast<int16_t>(70000));
    EXPECT_EQ(store.CosM.Capacity(), 4);
}

TEST(SampleStore, ViewReadsAnglesAndReadings) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 4);
    // The second and fourth arguments belong to AOS, so its pair is -1000.7 and 0.9.
    store.AddMeasurementStep(1000, -1000.7, 0, 0.9, 0.1, 0.2, {}, {}, 0, 0);
    auto s = *store.GetUnitMeasurementsRef(AOS);
    // Angles use the stored pair as it is; the reading truncates it.
    EXPECT_EQ(s.Angle(0), ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(AOS, -1000.7, 0.9));
    auto reading = s.GetUnitMeasurement(0);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->Cos, -1000);  // truncated toward zero
    EXPECT_EQ(reading->Sin, 0);
    EXPECT_EQ(reading->LaserValue, 0.2);
    // Past the end or below zero, a reading comes back empty, while asking for the angle throws;
    // callers must handle the two differently.
    EXPECT_FALSE(s.GetUnitMeasurement(1).has_value());
    EXPECT_FALSE(s.GetUnitMeasurement(-1).has_value());
    EXPECT_THROW(s.Angle(1), Libraries::AOArrayIndexError);

    ArvixOpticDevice both{AoDeviceType::Both, 0, 0};
    // std::out_of_range derives from std::logic_error, so this check would accept either type,
    // while the next one insists on the narrower.
    EXPECT_THROW(store.GetUnitMeasurementsRef(both), std::logic_error);
    ArvixOpticDevice bad{static_cast<AoDeviceType>(7), 0, 0};
    EXPECT_THROW(store.GetUnitMeasurementsRef(bad), std::out_of_range);
}

TEST(SampleStore, ViewText) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 4);
    auto a = UnitMeasurement::FromDegrees(AOS, 12.34, 0);
    auto b = UnitMeasurement::FromDegrees(AOS, 90, 0);
    store.AddMeasurementStep(0, a.Cos, 0, a.Sin, 0, 0.456, {}, {}, 0, 0);
    store.AddMeasurementStep(0, b.Cos, 0, b.Sin, 0, -1.2, {}, {}, 0, 0);
    // Angles are printed with one decimal and laser values with two, so 0.456 becomes 0.46. The
    // AOM rows hold only zeros, and just the prefix is compared.
    EXPECT_EQ(store.GetUnitMeasurementsRef(AOS)->ToString(), "Aos: (A:12.3,L:0.46)(A:90.0,L:-1.20)\n");
    EXPECT_EQ(store.GetUnitMeasurementsRef(AOM)->ToString().substr(0, 5), "Aom: ");
}

// The fixed centre of 1234 is stored as a laser value of 1.234, a thousandth of the raw number.
SingleMeasureData Record(int16_t x, int16_t y, int16_t center, uint16_t distance) {
    SingleMeasureData d;
    d.Status = MeasureStatus(0x88);
    d.X = x;
    d.Y = y;
    d.Center = center;
    d.Distance = distance;
    return d;
}

// X rises with the record while Y stays at -base, and the distance is base x 10 + i. With base
// 100, record 1 has X 101 and distance 1001, so a stored value points back to its package and
// record.
FinalMeasureDataPackage Package(uint8_t id, int records, int16_t base) {
    FinalMeasureDataPackage p;
    p.PackageId = id;
    p.DataCount = static_cast<uint8_t>(records);
    for (int i = 0; i < records; ++i) p.Data.push_back(Record(base + i, -base, 1234, static_cast<uint16_t>(base * 10 + i)));
    return p;
}

// The steps build on one another: each block is judged against the id left by the earlier ones, so
// moving or removing a step changes the counts expected later. The last argument gives the record
// counts for M and then S.
TEST(SampleStore, ContinuousBlocks) {
    BothUnitsMeasurementsSoA store;
    store.AddFinalMeasureDataPackage(Package(1, 5, 0), Package(1, 5, 0), {5, 5});  // unallocated: nothing
    EXPECT_EQ(store.Count(), 0);

    Allocated(store, 5000);
    store.AddFinalMeasureDataPackage(Package(3, 50, 100), Package(3, 50, 200), {50, 50});
    EXPECT_EQ(store.CountM(), 50);
    EXPECT_EQ(store.CountS(), 50);
    EXPECT_EQ(store.CosM[0], 100);
    EXPECT_EQ(store.SinS[0], -200);
    EXPECT_DOUBLE_EQ(store.LaserValuesM[3], 1.234);
    EXPECT_EQ(store.DistanceM[1], 1001);
    EXPECT_EQ(store.DistanceS[1], 2001);  // each unit's distance in its own array
    EXPECT_EQ(store.StatusesS[0].status, 0x88);

    // M is current (3), S older (2): only M is appended.
    store.AddFinalMeasureDataPackage(Package(3, 4, 300), Package(2, 4, 400), {4, 4});
    EXPECT_EQ(store.CountM(), 54);
    EXPECT_EQ(store.CountS(), 50);
    // Both older than 3: nothing, and the id stays 3.
    store.AddFinalMeasureDataPackage(Package(2, 4, 0), Package(2, 4, 0), {4, 4});
    EXPECT_EQ(store.CountM(), 54);
    EXPECT_EQ(store.CountS(), 50);
    // A block whose id equals the current one is still appended; only an older id is turned away.
    store.AddFinalMeasureDataPackage(Package(3, 1, 0), Package(2, 1, 0), {1, 1});
    EXPECT_EQ(store.CountM(), 55);
    EXPECT_EQ(store.CountS(), 50);

    // The last block of a unit: a remainder count, and an empty package for the unit that has run out.
    store.AddFinalMeasureDataPackage(Package(4, 50, 500), FinalMeasureDataPackage{4, 0, {}}, {7, 50});
    // Only 7 of the 50 records are taken: 55 + 7 = 62, and the last of them has X = 500 + 6. S
    // asked for 50 but brought no records, so it stays at 50.
    EXPECT_EQ(store.CountM(), 62);
    EXPECT_EQ(store.CountS(), 50);
    EXPECT_EQ(store.CosM[61], 506);

    // A zero count takes the id but nothing else.
    store.AddFinalMeasureDataPackage(Package(9, 3, 0), Package(9, 3, 0), {0, 0});
    // Id 8 is now older than 9, so these records are refused although their count is valid.
    store.AddFinalMeasureDataPackage(Package(8, 3, 0), Package(8, 3, 0), {3, 3});
    EXPECT_EQ(store.CountM(), 62);
}

TEST(SampleStore, ContinuousCountsBeyondTheRecordsAreCut) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 100);
    // The counts ask for more than the packages hold, and only the 3 and 2 records present are
    // copied.
    store.AddFinalMeasureDataPackage(Package(1, 3, 10), Package(1, 2, 20), {50, 1000000});
    EXPECT_EQ(store.CountM(), 3);
    EXPECT_EQ(store.CountS(), 2);
    // Negative counts add nothing, even the smallest 32-bit value, which cannot be negated.
    store.AddFinalMeasureDataPackage(Package(2, 3, 10), Package(2, 2, 20), {-5, INT32_MIN});
    EXPECT_EQ(store.CountM(), 3);
}

// Without the reset, id 1 would be older than 5 and the first block after a Clear would be lost.
TEST(SampleStore, ClearResetsThePackageId) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 100);
    store.AddFinalMeasureDataPackage(Package(5, 2, 0), Package(5, 2, 0), {2, 2});
    store.Clear(100);
    store.AddFinalMeasureDataPackage(Package(1, 2, 0), Package(1, 2, 0), {2, 2});
    EXPECT_EQ(store.Count(), 2);
}

TEST(SampleStore, RowsAsReadingPairs) {
    BothUnitsMeasurementsSoA store;
    Allocated(store, 4);
    // The raw values are cut toward zero: 1.9 becomes 1 and -2.9 becomes -2, where rounding down
    // would give -3.
    store.AddMeasurementStep(1.9, -2.9, 3, 4, 0.5, 0.6, {}, {}, 0, 0);
    auto rows = store.ToAoS();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, (UnitMeasurement{1, 3, 0.5}));
    EXPECT_EQ(rows[0].second, (UnitMeasurement{-2, 4, 0.6}));
}

TEST(MeasurementStepTest, SeparatesIntoAomThenAos) {
    // The step holds AOS first in both pairs, while SeparateUnits returns AOM first. Angle 90 and
    // laser 0.25 therefore end up in the second result.
    MeasurementStep step({90.0, 0.0}, {0.25, -0.5});
    auto [m, s] = step.SeparateUnits(AOM, AOS);
    EXPECT_EQ(m, UnitMeasurement::FromDegrees(AOM, 0.0, -0.5));
    EXPECT_EQ(s, UnitMeasurement::FromDegrees(AOS, 90.0, 0.25));
}

// A default object has no store, yet it must answer zero measurements. With a store, the number is
// the count of rows, here 1, not the allocated length of 3.
TEST(CompletedMeasurementDataTest, ConstructorMarksData) {
    CompletedMeasurementData empty;
    EXPECT_FALSE(empty.HasData);
    EXPECT_EQ(empty.NumberMeasurements(), 0);
    auto store = std::make_shared<BothUnitsMeasurementsSoA>();
    Allocated(*store, 3);
    AddRow(*store, 1);
    CompletedMeasurementData data({{1, 2, 3}, {4, 5, 6}}, store, AOM, AOS, std::nullopt);
    EXPECT_TRUE(data.HasData);
    EXPECT_EQ(data.NumberMeasurements(), 1);
}

}  // namespace
