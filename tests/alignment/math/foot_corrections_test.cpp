/*
 * Works out by hand what the feet of two coupled machines must move to bring their shafts into
 * line, and compares the library's answers with it. Offset and angularity become a straight line
 * along the train, which gives a correction at each foot. Those corrections feed two further
 * calculations: the tilt of each machine as a fraction of the tolerance, and the reverse step that
 * turns corrections and moves already made back into a measurement. Most cases share one small
 * train and one measurement, changed locally, and unusable input must come back as a failure of
 * type Warning.
 */
#include "alignment/math/foot_corrections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "alignment/math/machine_view.h"
#include "alignment/math/virtual_alignment.h"

namespace {

using namespace ArvixOpticAlgorithms;

// Wide enough for rounding in the hand-worked decimals. Results that must be exactly zero are
// compared with EXPECT_EQ instead.
constexpr double EPS = 1e-12;

// Two feet per machine, S = M = [100, 400], no spacer, coupling 100.
EquipmentParameters Train(std::optional<int32_t> first = 0, std::optional<int32_t> second = 1) {
    EquipmentParameters e;
    // The first group ends with the spacer length, then come the M distances and the S distances.
    // Each machine's list starts with the distance from the coupling to its near foot and goes on
    // with the gaps between feet.
    e.Dimensions = {{300, 50, 0}, {100, 400}, {100, 400}};
    e.Coupling = 100;
    // Locked feet are indexes counted along the train from the far S foot: 0 far S, 1 near S, 2
    // near M, 3 far M.
    e.Locked = {first, second};
    return e;
}

// Over the coupling of 100 this is a slope of 0.05 / 100 = 0.0005 starting from an offset of 0.1.
// The horizontal fields are left at zero, so a mix-up of the two planes shows at once.
MeasurementResult Measured() {
    MeasurementResult r;
    r.VerticalOffset = 0.1;
    r.VerticalFissure = 0.05;
    return r;
}

template <class T>
T Value(const Libraries::AOResult<T>& result) {
    T value{};
    Libraries::FailurePtr error;
    // A failure is recorded with its text but does not end the test, so the caller carries on with
    // whatever value holds.
    EXPECT_TRUE(result.TryPick(value, error)) << (error ? error->ToString() : "");
    return value;
}

template <class T>
Libraries::FailurePtr Error(const Libraries::AOResult<T>& result) {
    T value{};
    Libraries::FailurePtr error;
    EXPECT_FALSE(result.TryPick(value, error));
    // The type is checked only when there is an error object. Callers compare the returned pointer
    // with nullptr themselves, so that a missing one fails there.
    if (error) {
        EXPECT_EQ(error->Type, Libraries::FailureType::Warning);
    }
    return error;
}

void ExpectFeet(const std::vector<FootCorrections>& actual, const std::vector<FootCorrections>& expected) {
    // The sizes must match before the loop, since it indexes actual by the length of expected.
    // ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].Vertical, expected[i].Vertical, EPS) << "foot " << i;
        EXPECT_NEAR(actual[i].Horizontal, expected[i].Horizontal, EPS) << "foot " << i;
    }
}

TEST(FeetCorrections, TwoMovableFeetAgainstTheStationaryShaft) {
    // The M feet lie 100 and 500 from the coupling, so they are out by 0.1 + 0.0005 x 100 = 0.15
    // and 0.1 + 0.0005 x 500 = 0.35. The correction is the opposite of the error.
    const FeetCorrections c = Value(CalculateFeetCorrections(Measured(), Train()));
    EXPECT_NEAR(c.VerticalLeft, -0.15, EPS);
    EXPECT_NEAR(c.VerticalRight, -0.35, EPS);
    EXPECT_EQ(c.HorizontalLeft, 0.0);
    EXPECT_EQ(c.HorizontalRight, 0.0);

    MeasurementResult h;
    h.HorizontalOffset = -0.2;
    h.HorizontalFissure = 0.03;
    h.HorizontalFissureSpacerShaft = 0.01;  // adds to the angularity of its axis
    // Both angularities add up to 0.04 per 100. The near foot is out by -0.2 + 0.04 = -0.16 and
    // the far one by -0.2 + 0.2 = 0, so only the near foot has to move.
    const FeetCorrections ch = Value(CalculateFeetCorrections(h, Train()));
    EXPECT_NEAR(ch.HorizontalLeft, 0.16, EPS);
    EXPECT_NEAR(ch.HorizontalRight, 0.0, EPS);
    EXPECT_EQ(ch.VerticalLeft, 0.0);
}

// With the M feet locked, the line runs through errors 0.15 at 600 and 0.35 at 1000. Carried back
// at slope 0.0005 it gives 0.15 - 0.3 = -0.15 at 0 and 0.15 - 0.1 = 0.05 at 400, which are the S
// moves.
TEST(FeetCorrections, AllFeetAgainstTheLineThroughTheLockedFeet) {
    // Locked on the stationary machine: the S feet stay, the M feet get the two-foot moves.
    ExpectFeet(Value(CalculateAllFeetCorrections(Measured(), Train(0, 1))), {{0, 0}, {0, 0}, {-0.15, 0}, {-0.35, 0}});
    // Locked on the movable machine (positions 0, 400, 600, 1000): the S feet move onto the line.
    ExpectFeet(Value(CalculateAllFeetCorrections(Measured(), Train(2, 3))), {{-0.15, 0}, {0.05, 0}, {0, 0}, {0, 0}});
    // Locked in the order far-near gives the same line.
    ExpectFeet(Value(CalculateAllFeetCorrections(Measured(), Train(3, 2))), {{-0.15, 0}, {0.05, 0}, {0, 0}, {0, 0}});
}

TEST(FeetCorrections, PositionsFollowTheTrainAcrossTheCouplingAndSpacer) {
    EquipmentParameters e = Train();
    e.Dimensions = {{300, 50, 250}, {100, 400}, {120, 380, 500}};
    // Far S foot at 0, then S[2], S[1], then S[0] + spacer + M[0], then M[1].
    const std::vector<double> p = FeetPositions(e);
    // The third entry below depends on this size, so a wrong count stops the test before indexing.
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 500.0);
    EXPECT_EQ(p[2], 880.0);
    EXPECT_EQ(p[3], 880.0 + 120 + 250 + 100);
    EXPECT_EQ(p[4], 880.0 + 120 + 250 + 100 + 400);
}

TEST(FeetCorrections, StationaryShaftIsTheLineWithoutItsDimensions) {
    // The locks name the M feet, yet the expected moves are those for a fixed stationary shaft: a
    // zero first S distance makes the S feet unusable for a line, and they stay at zero moves.
    EquipmentParameters e = Train(2, 3);
    e.Dimensions = {{300, 50, 0}, {100, 400}, {0, 400}};  // coupling to the near S foot not given
    ExpectFeet(Value(CalculateAllFeetCorrections(Measured(), e)), {{0, 0}, {0, 0}, {-0.15, 0}, {-0.35, 0}});

    e.Dimensions = {{300, 50, 0}, {100, 400}, {}};  // no stationary feet at all
    // Without S feet the indexes 0 and 1 fall on the two M feet. These still get their full moves,
    // and the answer has two entries instead of four.
    e.Locked = {0, 1};
    ExpectFeet(Value(CalculateAllFeetCorrections(Measured(), e)), {{-0.15, 0}, {-0.35, 0}});
}

TEST(FeetCorrections, BadLockedFeetAndNonFiniteValuesAreFailures) {
    const struct {
        const char* what;
        std::optional<int32_t> first, second;
    } lockedCases[] = {
        {"first absent", std::nullopt, 1}, {"second absent", 0, std::nullopt}, {"both absent", std::nullopt, std::nullopt},
        {"beyond the feet", 0, 4},         {"negative", -1, 1},                {"the same foot", 2, 2},
    };
    for (const auto& c : lockedCases) {
        // Four feet allow indexes 0 to 3, so 4 is just past the end. Two equal indexes give one
        // point, which fixes no line.
        EXPECT_NE(Error(CalculateAllFeetCorrections(Measured(), Train(c.first, c.second))), nullptr) << c.what;
    }

    EquipmentParameters zeroCoupling = Train();
    // The slope is angularity divided by the coupling size, so zero has to be refused by both
    // calculations.
    zeroCoupling.Coupling = 0;
    EXPECT_NE(Error(CalculateAllFeetCorrections(Measured(), zeroCoupling)), nullptr);
    EXPECT_NE(Error(CalculateFeetCorrections(Measured(), zeroCoupling)), nullptr);

    MeasurementResult nan = Measured();
    // Only the horizontal plane is spoilt. The whole answer must fail even though the vertical
    // plane could still be worked out.
    nan.HorizontalOffset = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(Error(CalculateAllFeetCorrections(nan, Train())), nullptr);
    EXPECT_NE(Error(CalculateFeetCorrections(nan, Train())), nullptr);

    EquipmentParameters noM = Train();
    std::get<1>(noM.Dimensions).clear();
    EXPECT_NE(Error(CalculateFeetCorrections(Measured(), noM)), nullptr);
}

TEST(FeetCorrections, EachCallAnswersItsOwnArray) {
    const auto first = Value(CalculateAllFeetCorrections(Measured(), Train(0, 1)));
    const auto second = Value(CalculateAllFeetCorrections(Measured(), Train(2, 3)));
    // The second call has foot 2 locked with a move of 0, so storage shared between calls would
    // turn this -0.15 into 0.
    EXPECT_NEAR(first[2].Vertical, -0.15, EPS) << "a later call leaves an earlier answer alone";
    EXPECT_NEAR(second[0].Vertical, -0.15, EPS);
}

TEST(MachineView, RotationOfAMachine) {
    for (double length : {1.0, 100.0, 1e6}) EXPECT_EQ(CalculateMachineRotation(0, 0, length), 0.0) << length;
    EXPECT_EQ(CalculateMachineRotation(0, 0, 0), 0.0) << "a machine without length and moves stands still";
    EXPECT_EQ(CalculateMachineRotation(-1, 1, 100), -CalculateMachineRotation(1, -1, 100));
    // The angle is the arcsine of second move minus first over length: (1 - (-1)) / 100 = 0.02.
    EXPECT_NEAR(CalculateMachineRotation(-1, 1, 100), std::asin(0.02), 1e-15);
    // Same signs: the difference counts, its sign from the order.
    EXPECT_NEAR(CalculateMachineRotation(1, 3, 100), std::asin(0.02), 1e-15);
    EXPECT_NEAR(CalculateMachineRotation(3, 1, 100), -std::asin(0.02), 1e-15);
    EXPECT_TRUE(std::isnan(CalculateMachineRotation(0, 1, 0)));
    // The ratio here is 200 / 100 = 2, outside the range of a sine.
    EXPECT_TRUE(std::isnan(CalculateMachineRotation(0, 200, 100))) << "moves wider than the machine";

    // Corrections enter with their signs turned: vertical 1 and 3 become -1 and -3, horizontal -3
    // and -1 become 3 and 1.
    const auto [horizontal, vertical] = CalculateMachineRotation2({1, -3}, {3, -1}, 100);
    EXPECT_EQ(horizontal, CalculateMachineRotation(3, 1, 100));
    EXPECT_EQ(vertical, CalculateMachineRotation(-1, -3, 100));
}

TEST(MachineView, NormalisedToTheTolerance) {
    MeasurementResult r;
    r.VerticalOffset = 0.05;
    r.HorizontalOffset = -0.4;
    r.VerticalFissure = 0.02;
    r.VerticalFissureSpacerShaft = 0.03;
    r.HorizontalFissure = -0.01;
    r.HorizontalFissureSpacerShaft = 0.5;
    // Values are divided by their limit and held within -1 to 1, so -0.4 / 0.1 = -4 becomes -1.
    // The plain angularity is taken together with the spacer's: (0.02 + 0.03) / 0.1 = 0.5, while
    // the spacer's own field stays separate at 0.3.
    const MeasurementResult n = NormalizeBasedTolerance(r, {0.1, 0.1});
    EXPECT_DOUBLE_EQ(n.VerticalOffset, 0.5);
    EXPECT_EQ(n.HorizontalOffset, -1.0);
    EXPECT_DOUBLE_EQ(n.VerticalFissure, 0.5);
    EXPECT_DOUBLE_EQ(n.VerticalFissureSpacerShaft, 0.3);
    EXPECT_EQ(n.HorizontalFissure, 1.0);
    EXPECT_EQ(n.HorizontalFissureSpacerShaft, 1.0);
}

TEST(MachineView, RotationsOfBothMachines) {
    // Locked on the movable machine: M stands still, S tilts onto the line (slope 0.2 / 400).
    const AcceptableLimits tolerance{0.2, 0.1};
    const auto [m, s] = Value(CalculateMachineViewResult(Measured(), Train(2, 3), tolerance));
    // The angular tolerance as an angle, 0.1 across a coupling of 100, or about 0.001 radians.
    // Dividing a tilt by it gives the share of the tolerance used: S tilts by about -0.0005, which
    // comes to -0.5.
    const double limit = std::atan2(0.1, 100.0);
    // S corrections -0.15 (far) and 0.05 (near) over 400.
    EXPECT_DOUBLE_EQ(s.VerticalFissure, CalculateMachineRotation(0.15, -0.05, 400) / limit);
    EXPECT_EQ(s.HorizontalFissure, 0.0);
    EXPECT_EQ(s.VerticalOffset, 0.0);
    EXPECT_EQ(s.VerticalFissureSpacerShaft, 0.0);
    EXPECT_EQ(m.VerticalFissure, 0.0);
    EXPECT_EQ(m.HorizontalFissure, 0.0);
    EXPECT_DOUBLE_EQ(m.VerticalOffset, 0.5) << "the other fields are the normalised result";

    // Locked on the stationary machine: M corrections -0.15 and -0.35 over 400.
    const auto [m2, s2] = Value(CalculateMachineViewResult(Measured(), Train(0, 1), tolerance));
    EXPECT_EQ(s2.VerticalFissure, 0.0);
    // The tilt is about 0.2 / 400 = 0.0005, half the limit, so the clamp does not act on these
    // numbers.
    EXPECT_DOUBLE_EQ(m2.VerticalFissure, std::clamp(CalculateMachineRotation(0.15, 0.35, 400) / limit, -1.0, 1.0));
}

TEST(MachineView, FailuresInsteadOfValuesThatAreNotNumbers) {
    EXPECT_NE(Error(CalculateMachineViewResult(Measured(), Train(std::nullopt, 1), {0.2, 0.1})), nullptr);
    // A zero acceptable offset with a zero horizontal offset: 0 / 0.
    EXPECT_NE(Error(CalculateMachineViewResult(Measured(), Train(0, 1), {0.0, 0.1})), nullptr);
    // The movable machine's feet at one place.
    EquipmentParameters shortM = Train(0, 1);
    std::get<1>(shortM.Dimensions) = {100, 0};
    MeasurementResult tilted = Measured();
    // Without angularity both M feet need the same move, so the zero length between them meets a
    // zero difference.
    tilted.VerticalFissure = 0.0;
    EXPECT_TRUE(Value(CalculateMachineViewResult(tilted, shortM, {0.2, 0.1})).first.VerticalFissure == 0.0)
        << "no moves over no length is no tilt";
    // An angularity wider than the coupling: the feet moves outgrow the machine, no angle has that sine.
    MeasurementResult wide = Measured();
    wide.VerticalFissure = 150;
    // The slope is 150 / 100 = 1.5, so the M moves differ by 600 over a machine of 400.
    EXPECT_NE(Error(CalculateMachineViewResult(wide, Train(0, 1), {0.2, 0.1})), nullptr);
}

TEST(VirtualAlignment, MovesEqualToTheCorrectionsLeaveNothing) {
    const auto base = Value(CalculateAllFeetCorrections(Measured(), Train()));
    const MeasurementResult r = Value(InvertMeasurementResultFromFeetCorrectionsOriginal(base, base, Train()));
    // Equal corrections and moves must cancel to exact zeros, so no tolerance is needed.
    EXPECT_EQ(r, MeasurementResult{});
}

TEST(VirtualAlignment, NoMovesGiveTheMeasuredResultBack) {
    const struct {
        const char* what;
        std::optional<int32_t> first, second;
    } cases[] = {{"locked on S", 0, 1}, {"locked on M", 2, 3}};
    for (const auto& c : cases) {
        MeasurementResult measured = Measured();
        measured.HorizontalOffset = -0.07;
        measured.HorizontalFissure = 0.02;
        const auto base = Value(CalculateAllFeetCorrections(measured, Train(c.first, c.second)));
        const std::vector<FootCorrections> none(4);
        // The locks shape only the base corrections; the way back gets the default train in both
        // cases. It must recover the measurement from how the S and M lines lie to each other,
        // whichever machine carries the corrections.
        const MeasurementResult r = Value(InvertMeasurementResultFromFeetCorrectionsOriginal(base, none, Train()));
        EXPECT_NEAR(r.VerticalOffset, 0.1, EPS) << c.what;
        EXPECT_NEAR(r.VerticalFissure, 0.05, EPS) << c.what;
        EXPECT_NEAR(r.HorizontalOffset, -0.07, EPS) << c.what;
        EXPECT_NEAR(r.HorizontalFissure, 0.02, EPS) << c.what;
        EXPECT_EQ(r.VerticalFissureSpacerShaft, 0.0) << c.what;
    }

    // Without stationary feet the two M moves alone carry the result.
    EquipmentParameters noS = Train(0, 1);
    std::get<2>(noS.Dimensions).clear();
    const auto base = Value(CalculateAllFeetCorrections(Measured(), noS));
    const MeasurementResult r = Value(InvertMeasurementResultFromFeetCorrectionsOriginal(base, {{}, {}}, noS));
    EXPECT_NEAR(r.VerticalOffset, 0.1, EPS);
    EXPECT_NEAR(r.VerticalFissure, 0.05, EPS);
}

TEST(VirtualAlignment, SpacerShaftSplitsTheAngularity) {
    EquipmentParameters e = Train();
    e.CouplingType = Models::CouplingType::SpacerShaft;
    std::get<0>(e.Dimensions) = {300, 50, 200};
    const std::vector<FootCorrections> base(4);
    // Only the far M foot moves, by -0.4 from its correction.
    const std::vector<FootCorrections> moved{{0, 0}, {0, 0}, {0, 0}, {-0.4, 0}};
    const MeasurementResult r = Value(InvertMeasurementResultFromFeetCorrectionsOriginal(base, moved, e));
    // The remaining correction of the far M foot is 0.4 over 400, an angularity of 0.1 per 100.
    // The offset is then -0.4 + 0.5 = 0.1, the spacer takes 100 x 0.1 / 200 = 0.05, and -0.1 -
    // 0.05 = -0.15 is left for the other angularity.
    const double c = 100 * (0.4 / 400);
    const double offset = -0.4 + c * 500 / 100;
    EXPECT_NEAR(r.VerticalOffset, offset, EPS);
    EXPECT_NEAR(r.VerticalFissureSpacerShaft, 100 * (offset / 200), EPS);
    EXPECT_NEAR(r.VerticalFissure, -c - 100 * (offset / 200), EPS);
}

TEST(VirtualAlignment, WithASpacerShaftNoMovesGiveTheMeasuredResultBackWhereverTheFeetAreLocked) {
    // S = M = [100, 400], spacer 200, coupling 100: the stationary coupling end at 500, the
    // movable one at 700. A measured spacer angularity is 100 x offset / 200.
    MeasurementResult measured;
    measured.VerticalOffset = 0.1;
    measured.VerticalFissureSpacerShaft = 0.05;
    measured.VerticalFissure = 0.02;
    measured.HorizontalOffset = -0.06;
    measured.HorizontalFissureSpacerShaft = -0.03;
    measured.HorizontalFissure = 0.01;
    const struct {
        int32_t first, second;
    } locked[] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    // The pairs 1, 2 and 0, 3 lock one foot on each machine, so corrections fall on both sides of
    // the coupling at once.
    for (const auto& l : locked) {
        SCOPED_TRACE(l.first * 10 + l.second);
        EquipmentParameters e = Train(l.first, l.second);
        e.CouplingType = Models::CouplingType::SpacerShaft;
        std::get<0>(e.Dimensions) = {300, 50, 200};
        const auto base = Value(CalculateAllFeetCorrections(measured, e));
        const MeasurementResult r = Value(InvertMeasurementResultFromFeetCorrectionsOriginal(base, {{}, {}, {}, {}}, e));
        EXPECT_NEAR(r.VerticalOffset, measured.VerticalOffset, 1e-9);
        EXPECT_NEAR(r.VerticalFissure, measured.VerticalFissure, 1e-9);
        EXPECT_NEAR(r.VerticalFissureSpacerShaft, measured.VerticalFissureSpacerShaft, 1e-9);
        EXPECT_NEAR(r.HorizontalOffset, measured.HorizontalOffset, 1e-9);
        EXPECT_NEAR(r.HorizontalFissure, measured.HorizontalFissure, 1e-9);
        EXPECT_NEAR(r.HorizontalFissureSpacerShaft, measured.HorizontalFissureSpacerShaft, 1e-9);
    }

    // Locked on the movable machine the stationary feet carry the moves: far S foot -0.39, near
    // -0.11 in the vertical plane. Their line meets the movable coupling end at -0.10.
    EquipmentParameters e = Train(2, 3);
    e.CouplingType = Models::CouplingType::SpacerShaft;
    std::get<0>(e.Dimensions) = {300, 50, 200};
    const auto base = Value(CalculateAllFeetCorrections(measured, e));
    // The total angularity is 0.07 per 100, so the M feet at 800 and 1200 are out by 0.17 and
    // 0.45. Back along that slope of 0.0007, position 0 gets 0.17 - 0.56 = -0.39 and position 400
    // gets 0.17 - 0.28 = -0.11.
    EXPECT_NEAR(base[0].Vertical, -0.39, 1e-9);
    EXPECT_NEAR(base[1].Vertical, -0.11, 1e-9);
}

TEST(VirtualAlignment, ShapesAndDimensionsItCannotWorkWithAreFailures) {
    const std::vector<FootCorrections> four(4);
    EXPECT_NE(Error(InvertMeasurementResultFromFeetCorrectionsOriginal(four, std::vector<FootCorrections>(3), Train())),
              nullptr);
    EquipmentParameters threeS = Train();
    // Five corrections do match three S and two M feet, so it is the third stationary foot that is
    // refused here, not the count.
    std::get<2>(threeS.Dimensions) = {100, 200, 300};
    EXPECT_NE(Error(InvertMeasurementResultFromFeetCorrectionsOriginal(std::vector<FootCorrections>(5),
                                                                       std::vector<FootCorrections>(5), threeS)),
              nullptr);
    const std::vector<FootCorrections> moved{{0, 0}, {0, 0}, {0, 0}, {-0.4, 0}};
    EquipmentParameters zeroM = Train();
    // Both M feet now stand at one place, so their differing moves give no slope.
    std::get<1>(zeroM.Dimensions) = {100, 0};
    EXPECT_NE(Error(InvertMeasurementResultFromFeetCorrectionsOriginal(four, moved, zeroM)), nullptr);
    EquipmentParameters spacerWithoutLength = Train();
    spacerWithoutLength.CouplingType = Models::CouplingType::SpacerShaft;
    // The train's spacer length is 0, and the spacer angularity is the offset divided by that
    // length.
    EXPECT_NE(Error(InvertMeasurementResultFromFeetCorrectionsOriginal(four, moved, spacerWithoutLength)), nullptr);
}

}  // namespace
