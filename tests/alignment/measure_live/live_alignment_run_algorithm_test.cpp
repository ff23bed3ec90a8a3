/*
 * Checks the layer that feeds unit replies to the live-alignment calculator. One test gives the
 * same replies to the layer and, already converted, to a second calculator, and expects equal
 * results; it then follows the shifts through fixing, setting and restoring. The other starts a
 * collection, supplies one reading while it is open and inspects the lists handed back.
 */
#include "alignment/measure_live/live_alignment_run_algorithm.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "alignment/math/measurement_result_calculation.h"
#include "platform/core/fake_clock.h"

namespace {

using ArvixOpticAlgorithms::LiveAlignment;
using Models::LiveAlignmentRunAlgorithm;
using Mode = DeviceUnits::ILiveAlignment::LiveAlignmentMode;

// The raw pair (1000, 0) reads exactly this angle on a unit with this inclinometer shift.
ArvixOpticDevice UnitAt(AoDeviceType type, double angle) {
    ArvixOpticDevice d;
    d.Type = type;
    // For 90 degrees this gives 1800, applied as +1800 on an Aom unit and -1800 on the other type,
    // because the two need opposite signs to read the same angle.
    const double shift = (angle + 90.0) * 10.0;
    d.AxesShift = static_cast<float>(type == AoDeviceType::Aom ? shift : -shift);
    return d;
}

EquipmentParameters Train() {
    EquipmentParameters e;
    e.Dimensions = {{300, 50, 0}, {100, 400}, {100, 400}};
    e.Coupling = 100;
    return e;
}

const ArvixOpticAlgorithms::VectorPair FLAT{MeasurementVector(0, 0, 0), MeasurementVector(0, 0, 0)};

// Builds a new calculator on each call from the same inputs, so the one under test and the
// reference share no state.
std::unique_ptr<LiveAlignment> Calculator() {
    const auto projections = ArvixOpticAlgorithms::ConvertVectorsToProjections(MeasurementVector(0.4, 0.7, 0.1),
                                                                              MeasurementVector(0.25, -1.1, -0.05));
    return std::make_unique<LiveAlignment>(projections, Train(), ArvixOpticAlgorithms::Units::Mm);
}

TEST(LiveAlignmentRunAlgorithm, ReadsTheUnitRepliesAsTheCalculatorsReadings) {
    LiveAlignmentRunAlgorithm algorithm(Calculator());
    auto reference = Calculator();
    const std::pair devices{UnitAt(AoDeviceType::Aom, 90.0), UnitAt(AoDeviceType::Aos, 90.0)};
    // Centers in micrometres: 0.12 mm and -0.034 mm.
    const std::pair replies{DeviceLink::MeasureData(1000, 0, 0, 170, 120), DeviceLink::MeasureData(1000, 0, 0, 170, -34)};
    auto live = algorithm.CalculateLiveResult(devices, replies, FLAT, Mode::Horizontal);
    ASSERT_TRUE(live.IsCompleted());
    // The reference receives the replies converted by hand with each unit's own device data, which
    // is the conversion the layer is expected to make.
    auto direct = reference->CalculateLiveResult(
        devices, {replies.first.ToUnitMeasurement(devices.first), replies.second.ToUnitMeasurement(devices.second)}, FLAT,
        LiveAlignment::LiveAlignmentMode::Horizontal);
    ASSERT_TRUE(live.Result().IsOk());
    MeasurementResult a, b;
    ASSERT_TRUE(live.Result().Unwrap().TryPick(a));
    ASSERT_TRUE(direct.Result().Unwrap().TryPick(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(algorithm.Calculator().SortedShifts(), (LiveAlignment::ShiftPair{0.12, -0.034}));
    // The planes map one to one: leaving the horizontal plane fixes the X pair.
    EXPECT_EQ(algorithm.Fix(Mode::Vertical), (std::array<double, 4>{0.12, -0.034, 0, 0}));
    // The four values are the X pair followed by the Y pair. Setting for the horizontal mode
    // writes the last two and keeps the X pair fixed before.
    EXPECT_EQ(algorithm.SetShift(Mode::Horizontal, {0.01, 0.02}), (std::array<double, 4>{0.12, -0.034, 0.01, 0.02}));
    const std::vector<double> stored{1, 2, 3, 4};
    algorithm.SetBothShifts(stored);
    EXPECT_EQ(algorithm.Calculator().FixedShiftY(), (LiveAlignment::ShiftPair{3, 4}));
}

TEST(LiveAlignmentRunAlgorithm, HandsBackCopiesOfTheCollectedLists) {
    platform::FakeClock clock;
    LiveAlignmentRunAlgorithm algorithm(Calculator());
    // The collection has to be open before the reading is calculated, since the reading is what it
    // gathers.
    auto fill = algorithm.FillAndGetDataBuffer(Mode::Horizontal, {});
    const std::pair devices{UnitAt(AoDeviceType::Aom, 90.0), UnitAt(AoDeviceType::Aos, 90.0)};
    const std::pair replies{DeviceLink::MeasureData(1000, 0, 0, 170, 50), DeviceLink::MeasureData(1000, 0, 0, 170, 0)};
    auto live = algorithm.CalculateLiveResult(devices, replies, FLAT, Mode::Horizontal);
    ASSERT_TRUE(live.IsCompleted());
    ASSERT_TRUE(clock.RunUntil(fill, 5000));
    const auto [shifts, angles] = fill.Result();
    // The shift list is one entry longer than the angle list, so the single reading sits at index
    // 1 there but at index 0 among the angles. Its 50 micrometres come back as 0.05 mm.
    ASSERT_EQ(shifts.size(), 2u);
    EXPECT_EQ(shifts[1], (LiveAlignment::ShiftPair{0.05, 0.0}));
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_EQ(angles[0], (LiveAlignment::AnglePair{90.0, 90.0}));
    EXPECT_THROW(LiveAlignmentRunAlgorithm(nullptr), std::invalid_argument);
}

}  // namespace
