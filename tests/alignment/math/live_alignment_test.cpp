/*
 * Feeds pairs of synthetic unit readings to LiveAlignment and checks the shifts and results that
 * come back. Each reading is compared with the fitted sine of its unit, the difference over sin or
 * cos of the angle becomes the live shift, and the shifts move the four clock projections from
 * which the result is calculated. Besides the live pair, the object keeps fixed X and Y pairs: Fix
 * stores the live pair when the user changes planes, so it has to run before readings in the new
 * plane replace that pair. The last tests drive the timed collection of readings with a fake
 * clock.
 */
#include "alignment/math/live_alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/core/fake_clock.h"

namespace {

using namespace ArvixOpticAlgorithms;
using Mode = LiveAlignment::LiveAlignmentMode;

constexpr double PI = 3.141592653589793;

// A unit whose raw pair (1000, 0) reads exactly the given angle (for decimals with an exact
// tenth-degree shift): the inclinometer shift carries the angle.
ArvixOpticDevice UnitAt(AoDeviceType type, double angle) {
    // The angle sits in the device and not in the reading, so one Reading serves every angle. For
    // 60 degrees the shift is (60 + 90) * 10 = 1500 tenths of a degree; the AOS unit counts the
    // other way and takes -1500 to read the same 60.
    ArvixOpticDevice d;
    d.Type = type;
    const double shift = (angle + 90.0) * 10.0;
    d.AxesShift = static_cast<float>(type == AoDeviceType::Aom ? shift : -shift);
    return d;
}

// The raw pair is the one UnitAt is built around; with another pair the two helpers no longer give
// the requested angle.
UnitMeasurement Reading(double laser) {
    UnitMeasurement m;
    m.Cos = 1000;
    m.Sin = 0;
    m.LaserValue = laser;
    return m;
}

// The first group holds the distance between the units, the distance from coupling to AOM and the
// spacer length, here 300, 50 and none.
EquipmentParameters Train() {
    EquipmentParameters e;
    e.Dimensions = {{300, 50, 0}, {100, 400}, {100, 400}};
    e.Coupling = 100;
    return e;
}

// The arguments are amplitude, phase in radians and shift. All of them differ between the units
// and none is zero, so a swapped unit or a dropped term shows up in the results.
const VectorPair MEASURED{MeasurementVector(0.4, 0.7, 0.1), MeasurementVector(0.25, -1.1, -0.05)};
const VectorPair FLAT{MeasurementVector(0, 0, 0), MeasurementVector(0, 0, 0)};

// The live result of one pair of readings at one angle for both units.
LiveAlignment::LiveResult Live(LiveAlignment& live, double angle, double aomLaser, double aosLaser, Mode mode,
                               const VectorPair& vectors = FLAT) {
    auto task = live.CalculateLiveResult({UnitAt(AoDeviceType::Aom, angle), UnitAt(AoDeviceType::Aos, angle)},
                                         {Reading(aomLaser), Reading(aosLaser)}, vectors, mode);
    // The calculation has to finish within the call, without a clock or frames, because the
    // callers look at the result and the shifts straight away.
    EXPECT_TRUE(task.IsCompleted());
    return task.Result();
}

// Keeps three outcomes apart: a failure marks the test as failed, while a successful but empty
// result gives nullopt quietly. A test that expects no result therefore still fails when the
// calculation reports an error instead.
std::optional<MeasurementResult> Present(const LiveAlignment::LiveResult& result) {
    EXPECT_TRUE(result.IsOk()) << (result.IsOk() ? "" : result.AsError()->ToString());
    if (!result.IsOk()) return std::nullopt;
    MeasurementResult value;
    if (result.Unwrap().TryPick(value)) return value;
    return std::nullopt;
}

// Exact equality matters here, because the excluded zone tests sit right on their limits: an angle
// of 1.0 that read as 0.9999 would fall on the other side.
TEST(LiveAlignment, UnitAtHelperReadsTheExactAngle) {
    for (double angle : {1.0, 181.0, 359.0, 0.5, 90.0}) {
        EXPECT_EQ(Reading(0).Angle(UnitAt(AoDeviceType::Aom, angle)), angle);
        EXPECT_EQ(Reading(0).Angle(UnitAt(AoDeviceType::Aos, angle)), angle);
    }
}

TEST(LiveAlignment, ReadingOnTheFittedSineGivesTheMeasuredResult) {
    const Projections projections = ConvertVectorsToProjections(MEASURED.first, MEASURED.second);
    LiveAlignment live(projections, Train(), Units::Mm);
    const double angle = 60.0;
    const double t = angle * PI / 180.0;
    // The laser values the fitted sines give there, to the micrometre the units report.
    auto onSine = [t](const MeasurementVector& v) {
        // For the AOM unit this is 0.1 + 0.4 * cos(1.0472 - 0.7) = 0.47613, reported as 0.476. The
        // rounding leaves at most 0.0005 mm, well inside the dead band, so the shift becomes
        // exactly zero.
        return std::round((v.Shift + v.Amplitude * std::cos(t - v.Phase)) * 1000.0) / 1000.0;
    };
    const auto result = Present(Live(live, angle, onSine(MEASURED.first), onSine(MEASURED.second), Mode::Horizontal,
                                     MEASURED));
    ASSERT_TRUE(result);
    EXPECT_EQ(live.SortedShifts(), (LiveAlignment::ShiftPair{0.0, 0.0}));
    // Equality can be exact because zero shifts leave the projections as they were, and both sides
    // then go through the same formulas.
    EXPECT_EQ(*result, CalculateMeasurementProjections(projections, Train(), Units::Mm));
}

// The limit itself belongs to the band: 0.003 gives 0 and 0.0031 is kept. A value beyond the band
// is passed on whole and not reduced by the band, so 0.004 stays 0.004. The third case has a small
// laser value but lies 0.0031 from its sine, which shows that the distance from the sine counts
// and not the reading.
TEST(LiveAlignment, ShiftsWithinTheDeadBandAreZero) {
    const struct {
        double laser, sineShift, expected;
    } cases[] = {{0.003, 0.0, 0.0}, {-0.003, 0.0, 0.0}, {0.003, -0.0001, 0.003 + 0.0001}, {0.004, 0.0, 0.004},
                 {-0.0031, 0.0, -0.0031}};
    for (const auto& c : cases) {
        LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
        const VectorPair vectors{MeasurementVector(0, 0, c.sineShift), MeasurementVector(0, 0, c.sineShift)};
        // At 90 degrees the horizontal divisor sin t is 1.
        ASSERT_TRUE(Present(Live(live, 90.0, c.laser, c.laser, Mode::Horizontal, vectors))) << c.laser;
        // The expected value is written as 0.003 + 0.0001 in the table so that it has the same
        // floating-point rounding as the subtraction of the negative sine shift, and can be
        // compared exactly.
        EXPECT_EQ(live.SortedShifts().first, c.expected) << c.laser;
        EXPECT_EQ(live.SortedShifts().second, c.expected) << c.laser;
    }
}

TEST(LiveAlignment, NoResultWithinOneDegreeOfTheAnglesWhereTheDivisorVanishes) {
    const struct {
        Mode mode;
        double angle;
        bool result;
    } cases[] = {{Mode::Horizontal, 0.5, false},  {Mode::Horizontal, 179.5, false}, {Mode::Horizontal, 180.9, false},
                 {Mode::Horizontal, 359.5, false}, {Mode::Horizontal, 1.0, true},    {Mode::Horizontal, 181.0, true},
                 {Mode::Horizontal, 179.0, true},  {Mode::Horizontal, 359.0, true},  {Mode::Horizontal, 90.0, true},
                 {Mode::Vertical, 89.2, false},    {Mode::Vertical, 270.5, false},   {Mode::Vertical, 89.0, true},
                 {Mode::Vertical, 271.0, true},    {Mode::Vertical, 0.5, true},      {Mode::Vertical, 180.0, true}};
    for (const auto& c : cases) {
        // A new object for each case, so that the zero shifts checked below can't be hidden or
        // spoiled by an earlier accepted reading.
        LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
        EXPECT_EQ(Present(Live(live, c.angle, 0.01, 0.01, c.mode)).has_value(), c.result)
            << "mode " << static_cast<int>(c.mode) << " angle " << c.angle;
        // Readings without a result change no shift.
        if (!c.result) {
            EXPECT_EQ(live.SortedShifts(), (LiveAlignment::ShiftPair{0.0, 0.0}));
        }
    }
}

// At 30 degrees the sine gives 0.1 + 0.4 * cos(0.7 - 0.5236) = 0.4938, so a reading of 0.5 is
// 0.0062 away. Horizontal divides that by 0.5 and gets 0.0124, vertical divides by 0.866 and gets
// 0.0072.
TEST(LiveAlignment, ShiftIsTheDistanceFromTheFittedSineOverTheModeDivisor) {
    LiveAlignment live(ConvertVectorsToProjections(MEASURED.first, MEASURED.second), Train(), Units::Mm);
    const MeasurementVector& v = MEASURED.first;
    const ArvixOpticDevice aom = UnitAt(AoDeviceType::Aom, 30.0);
    const double t = 30.0 * (PI / 180.0);
    const double expected = v.Shift + v.Amplitude * std::cos(v.Phase - t);
    EXPECT_NEAR(live.RecalculateCircle(aom, v, Reading(0.5), Mode::Horizontal, 0.0), (0.5 - expected) / std::sin(t),
                1e-12);
    EXPECT_NEAR(live.RecalculateCircle(aom, v, Reading(0.5), Mode::Vertical, 0.0), (0.5 - expected) / std::cos(t),
                1e-12);
    // The other plane's fixed shift moves the circle along its own axis first.
    const double o = 0.2;
    // The vector is split into its cos part x and sin part y, the fixed shift is added to the part
    // the mode does not measure, and hypot and atan2 turn the sum back into amplitude and phase.
    // At 30 degrees a shift of 0.2 raises the expected value by 0.2 * cos 30 = 0.173 in the
    // horizontal mode and by 0.2 * sin 30 = 0.1 in the vertical one.
    const double x = v.Amplitude * std::cos(v.Phase), y = v.Amplitude * std::sin(v.Phase);
    const double movedH = v.Shift + std::hypot(x + o, y) * std::cos(std::atan2(y, x + o) - t);
    const double movedV = v.Shift + std::hypot(x, y + o) * std::cos(std::atan2(y + o, x) - t);
    EXPECT_NEAR(live.RecalculateCircle(aom, v, Reading(0.5), Mode::Horizontal, o), (0.5 - movedH) / std::sin(t), 1e-12);
    EXPECT_NEAR(live.RecalculateCircle(aom, v, Reading(0.5), Mode::Vertical, o), (0.5 - movedV) / std::cos(t), 1e-12);
    // An unknown mode has no divisor and throws here, whereas RecalulateProjections answers the
    // same mode with unchanged projections.
    EXPECT_THROW(live.RecalculateCircle(aom, v, Reading(0.5), static_cast<Mode>(7), 0.0), std::logic_error);
}

TEST(LiveAlignment, ProjectionsMoveByTheLivePairInItsPlaneAndByTheFixedPairInTheOther) {
    LiveAlignment live(ConvertVectorsToProjections(MEASURED.first, MEASURED.second), Train(), Units::Mm);
    const Projections base = ConvertVectorsToProjections(MEASURED.first, MEASURED.second);
    const LiveAlignment::ShiftPair s{0.1, 0.2}, o{0.03, 0.04};
    // Takes the projection by value, so the base stays untouched for the later comparisons.
    // Opposite clock points get opposite signs: with a shift of 0.1 half their difference changes
    // by 0.1 and their sum stays the same.
    auto moved = [](ProjectionOfMeasurement p, LiveAlignment::ShiftPair by, double sign) {
        p.AomLaserValue += sign * by.first;
        p.AosLaserValue += sign * by.second;
        return p;
    };
    // Indexes 0 to 3 are twelve, three, six and nine o'clock. The vertical plane owns 0 and 2, the
    // horizontal plane 1 and 3.
    const Projections vertical = live.RecalulateProjections(s, o, Mode::Vertical);
    EXPECT_EQ(vertical, (Projections{moved(base[0], s, 1), moved(base[1], o, 1), moved(base[2], s, -1),
                                     moved(base[3], o, -1)}));
    const Projections horizontal = live.RecalulateProjections(s, o, Mode::Horizontal);
    EXPECT_EQ(horizontal, (Projections{moved(base[0], o, 1), moved(base[1], s, 1), moved(base[2], o, -1),
                                       moved(base[3], s, -1)}));
    EXPECT_EQ(live.RecalulateProjections(s, o, static_cast<Mode>(7)), base);
}

TEST(LiveAlignment, FixedHorizontalShiftsMoveThreeAndNineInTheVerticalMode) {
    const Projections base = ConvertVectorsToProjections(MEASURED.first, MEASURED.second);
    // Given out of clock order: the result sorts them.
    LiveAlignment live(Projections{base[3], base[1], base[2], base[0]}, Train(), Units::Mm);
    ASSERT_TRUE(Present(Live(live, 90.0, 0.1, 0.05, Mode::Horizontal)));
    // The argument is the mode about to start, so the live horizontal pair is stored as X. The
    // returned array holds the X pair first and then the Y pair, AOM before AOS in each.
    EXPECT_EQ(live.Fix(Mode::Vertical), (std::array<double, 4>{0.1, 0.05, 0.0, 0.0}));
    EXPECT_EQ(live.FixedShiftX(), (LiveAlignment::ShiftPair{0.1, 0.05}));

    // On the circle moved by the fixed pair, a zero reading at 0 degrees shows no vertical shift.
    const auto result = Present(Live(live, 0.0, 0.0, 0.0, Mode::Vertical));
    ASSERT_TRUE(result);
    EXPECT_EQ(live.SortedShifts(), (LiveAlignment::ShiftPair{0.0, 0.0}));
    // The vertical live shifts are zero, so twelve and six stay at their base values and only the
    // fixed pair acts.
    Projections expected = base;
    expected[1].AomLaserValue += 0.1;
    expected[1].AosLaserValue += 0.05;
    expected[3].AomLaserValue -= 0.1;
    expected[3].AosLaserValue -= 0.05;
    EXPECT_EQ(*result, CalculateMeasurementProjections(expected, Train(), Units::Mm));
    // Guards against a pass in which the fixed pair has no effect on the result at all.
    EXPECT_NE(result->HorizontalOffset, CalculateMeasurementProjections(base, Train(), Units::Mm).HorizontalOffset);

    // Back to the horizontal plane: the vertical live shift becomes the Y pair.
    ASSERT_TRUE(Present(Live(live, 0.0, 0.02, -0.01, Mode::Vertical)));
    // The circle moved along y by the X pair reads o cos 90 degrees, a few ulps, at 0 degrees.
    EXPECT_DOUBLE_EQ(live.Fix(Mode::Horizontal)[2], 0.02);
    EXPECT_DOUBLE_EQ(live.FixedShiftY().second, -0.01);
}

// A list is taken whole or not at all. The refused lists begin with 1, so even a partly stored
// list would show as a change of the X pair.
TEST(LiveAlignment, SetBothShiftsTakesExactlyFourFiniteValues) {
    LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
    const std::vector<double> four{0.1, 0.2, 0.3, 0.4};
    live.SetBothShifts(four);
    EXPECT_EQ(live.FixedShiftX(), (LiveAlignment::ShiftPair{0.1, 0.2}));
    EXPECT_EQ(live.FixedShiftY(), (LiveAlignment::ShiftPair{0.3, 0.4}));
    const std::vector<std::vector<double>> refused{
        {}, {1, 2, 3}, {1, 2, 3, 4, 5}, {1, std::numeric_limits<double>::quiet_NaN(), 3, 4},
        {1, 2, std::numeric_limits<double>::infinity(), 4}};
    for (const auto& shifts : refused) {
        live.SetBothShifts(shifts);
        EXPECT_EQ(live.FixedShiftX(), (LiveAlignment::ShiftPair{0.1, 0.2})) << shifts.size();
        EXPECT_EQ(live.FixedShiftY(), (LiveAlignment::ShiftPair{0.3, 0.4})) << shifts.size();
    }
    // The mode names the plane about to be changed, as in Fix: Horizontal replaces the Y pair and
    // Vertical the X pair. A refused pair leaves the stored values, and the call still returns all
    // four.
    EXPECT_EQ(live.SetShift(Mode::Horizontal, {0.5, 0.6}), (std::array<double, 4>{0.1, 0.2, 0.5, 0.6}));
    EXPECT_EQ(live.SetShift(Mode::Vertical, {std::numeric_limits<double>::quiet_NaN(), 0.0}),
              (std::array<double, 4>{0.1, 0.2, 0.5, 0.6}));
}

TEST(LiveAlignment, ValuesThatAreNotFiniteAreFailuresAndNeverBecomeFixedShifts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
    ASSERT_TRUE(Present(Live(live, 90.0, 0.1, 0.05, Mode::Horizontal)));
    // Only the AOM vector is broken. The pair is refused as a whole, so the valid AOS shift of 0.2
    // is not kept either and Fix still finds the shifts of the last good reading.
    const auto broken = Live(live, 90.0, 0.2, 0.2, Mode::Horizontal, {MeasurementVector(nan, 0, 0), FLAT.second});
    ASSERT_FALSE(broken.IsOk());
    EXPECT_EQ(broken.AsError()->Name, "LiveAlignment");
    EXPECT_EQ(live.Fix(Mode::Vertical), (std::array<double, 4>{0.1, 0.05, 0.0, 0.0}));

    // Units 30 mm apart put the detectors on top of each other: the formulas divide by zero.
    EquipmentParameters touching = Train();
    std::get<0>(touching.Dimensions)[0] = 2 * SENSOR_POSITION_CORRECTION;
    LiveAlignment degenerate(ConvertVectorsToProjections(MEASURED.first, MEASURED.second), touching, Units::Mm);
    // The shifts themselves are finite here, so the failure comes from the projection formulas and
    // is reported as a warning instead of an infinite result.
    const auto result = Live(degenerate, 90.0, 0.1, 0.05, Mode::Horizontal);
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.AsError()->Type, Libraries::FailureType::Warning);
}

// Wrong arguments are kept apart from bad measured values: they fault the task, and Result
// rethrows the exception, while bad values come back as a failure inside a completed task.
TEST(LiveAlignment, BrokenPreconditionsEndTheTaskWithTheException) {
    LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
    ArvixOpticDevice both = UnitAt(AoDeviceType::Aom, 90.0);
    both.Type = AoDeviceType::Both;
    auto unit = live.AddUnitMeasure(both, Reading(0.1), FLAT.first, Mode::Horizontal);
    EXPECT_TRUE(unit.IsFaulted());
    EXPECT_THROW(unit.Result(), std::logic_error);

    // The constructor accepts the unknown unit system; it is noticed only when a result is
    // calculated.
    LiveAlignment unknownUnits(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), static_cast<Units>(5));
    auto task = unknownUnits.CalculateLiveResult({UnitAt(AoDeviceType::Aom, 90), UnitAt(AoDeviceType::Aos, 90)},
                                                 {Reading(0.1), Reading(0.1)}, FLAT, Mode::Horizontal);
    EXPECT_TRUE(task.IsFaulted());
}

TEST(LiveAlignment, AddUnitMeasureUsesTheFixedShiftOfItsOwnUnit) {
    LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
    live.SetBothShifts(std::vector<double>{0.0, 0.0, 0.1, 0.3});
    // Horizontal: the Y pair moves each unit's circle along x; at 90 degrees that is no change of
    // the expected value, at 45 degrees it is o cos 45.
    for (auto type : {AoDeviceType::Aom, AoDeviceType::Aos}) {
        // At 45 degrees cos and sin are equal, so a zero reading gives -0.1 for AOM and -0.3 for
        // AOS. Different values for the two units reveal a swap.
        const double o = type == AoDeviceType::Aom ? 0.1 : 0.3;
        auto task = live.AddUnitMeasure(UnitAt(type, 45.0), Reading(0.0), FLAT.first, Mode::Horizontal);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result().first, type);
        const double t = 45.0 * (PI / 180.0);
        EXPECT_NEAR(task.Result().second, -o * std::cos(t) / std::sin(t), 1e-12);
    }
}

// The asked mode chooses the fixed pair that opens the shift buffer, and the readings of the other
// plane follow it. The shift buffer is therefore one longer than the angle buffer: 6 and 5 here.
TEST(LiveAlignment, FillAndGetDataBufferCollectsForThreeSecondsAndAtLeastOneReading) {
    platform::FakeClock clock;
    LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
    live.SetBothShifts(std::vector<double>{0.01, 0.02, 0.03, 0.04});
    auto fill = live.FillAndGetDataBuffer(Mode::Vertical);
    EXPECT_TRUE(live.IsFilling());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Present(Live(live, 90.0, 0.1, 0.05, Mode::Horizontal)));
        clock.Advance(100);
    }
    // A reading in an excluded zone is not collected.
    ASSERT_FALSE(Present(Live(live, 0.5, 0.1, 0.05, Mode::Horizontal)));
    // The loop has used 500 ms, so this reaches 2900 ms, just short of the three seconds; the next
    // 200 ms pass the limit.
    clock.Advance(2400);
    EXPECT_FALSE(fill.IsCompleted());
    clock.Advance(200);
    ASSERT_TRUE(fill.IsCompleted());
    EXPECT_FALSE(live.IsFilling());
    const auto [shifts, angles] = fill.Result();
    ASSERT_EQ(shifts->size(), 6u);
    EXPECT_EQ(shifts->front(), (LiveAlignment::ShiftPair{0.01, 0.02}));
    EXPECT_EQ(shifts->back(), (LiveAlignment::ShiftPair{0.1, 0.05}));
    ASSERT_EQ(angles->size(), 5u);
    EXPECT_EQ(angles->front(), (LiveAlignment::AnglePair{90.0, 90.0}));
    // Not collected once the wait is over.
    ASSERT_TRUE(Present(Live(live, 90.0, 0.1, 0.05, Mode::Horizontal)));
    EXPECT_EQ(angles->size(), 5u);

    // With no reading in the three seconds it waits for the first one; the pair to be replaced
    // for a horizontal change is the Y pair.
    auto second = live.FillAndGetDataBuffer(Mode::Horizontal);
    clock.Advance(5000);
    EXPECT_FALSE(second.IsCompleted());
    ASSERT_TRUE(Present(Live(live, 0.0, 0.02, 0.0, Mode::Vertical)));
    // The reading only fills the buffer; the waiting task needs frames to notice it and complete.
    clock.RunFrames(2);
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(second.Result().first->front(), (LiveAlignment::ShiftPair{0.03, 0.04}));
    EXPECT_EQ(second.Result().second->size(), 1u);
}

TEST(LiveAlignment, CancelledCollectionStopsCollecting) {
    platform::FakeClock clock;
    LiveAlignment live(ConvertVectorsToProjections(FLAT.first, FLAT.second), Train(), Units::Mm);
    platform::CancellationTokenSource source;
    auto fill = live.FillAndGetDataBuffer(Mode::Vertical, source.Token());
    // Past three seconds without a reading, the task is waiting for its first one, so the
    // cancellation has to end that wait too. It ends as a fault and clears the filling state.
    clock.Advance(4000);
    source.Cancel();
    clock.RunFrames(2);
    ASSERT_TRUE(fill.IsFaulted());
    EXPECT_FALSE(live.IsFilling());
}

}  // namespace
