/*
 * Feeds short hand-made laser readings to the three point filters and checks the convergence and
 * filtered reading against values worked out by hand. The filters share one interface, so the
 * helpers at the top drive them all, but each keeps its own history: every call adds a reading,
 * and the order of calls decides the answer. The cases cover settling, outliers, rounding,
 * non-finite input and clearing. A last test checks the ring buffer on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "alignment/math/circular_buffer.h"
#include "alignment/math/fast_filter.h"
#include "alignment/math/mirel_filter.h"
#include "alignment/math/ultra_fast_filter.h"

namespace {

using namespace ArvixOpticAlgorithms;

// The laser value comes first here because most tests vary only that, while the struct takes it
// last.
UnitMeasurement Reading(double laser, int32_t cos = 0, int32_t sin = 0) { return {cos, sin, laser}; }

struct Answer {
    double convergence;
    bool hasReading;
};

// Feeds the readings and checks the convergence answered after each one.
void ExpectSequence(ICustomFilter& filter, const std::vector<UnitMeasurement>& readings,
                    const std::vector<Answer>& answers) {
    // A fatal failure leaves only this helper, not the calling test, but it keeps the loop from
    // indexing past the end of the answers.
    ASSERT_EQ(readings.size(), answers.size());
    for (size_t i = 0; i < readings.size(); ++i) {
        auto [convergence, filtered] = filter.AddNewPoint(readings[i]);
        UnitMeasurement r;
        EXPECT_NEAR(convergence, answers[i].convergence, 1e-12) << "reading " << i + 1;
        EXPECT_EQ(filtered.TryPick(r), answers[i].hasReading) << "reading " << i + 1;
    }
}

// This adds the reading as well as returning the answer, so each call moves the filter on by one.
// Use it only where a filtered reading is due: without one the check fails and a default reading
// comes back.
UnitMeasurement Filtered(ICustomFilter& filter, const UnitMeasurement& reading, double* convergence = nullptr) {
    auto [c, filtered] = filter.AddNewPoint(reading);
    if (convergence) *convergence = c;
    UnitMeasurement r;
    EXPECT_TRUE(filtered.TryPick(r));
    return r;
}

TEST(FastFilterTest, SettlesOnSixSteadyReadings) {
    FastFilter filter(2);
    // Steady readings converge by n / 6, and a filtered reading is first given at the third. The
    // seventh shows that the value stays at 1.
    std::vector<UnitMeasurement> same(7, Reading(1.234, 10, -20));
    ExpectSequence(filter, same,
                   {{1.0 / 6, false}, {1.0 / 3, false}, {0.5, true}, {4.0 / 6, true}, {5.0 / 6, true}, {1, true}, {1, true}});
    EXPECT_EQ(Filtered(filter, Reading(1.234, 10, -20)), Reading(1.234, 10, -20));
}

TEST(FastFilterTest, NoisyWindowSettlesBelowOne) {
    FastFilter filter(2);
    double convergence = 0;
    UnitMeasurement last;
    for (double v : {0.96, 1.04, 0.96, 1.04, 0.96, 1.04}) {
        auto answer = filter.AddNewPoint(Reading(v));
        convergence = answer.first;
        answer.second.TryPick(last);
    }
    EXPECT_NEAR(convergence, 0.5, 1e-12);  // population deviation 0.04: 0.02 / 0.04
    // Three readings of each value average to (3 x 0.96 + 3 x 1.04) / 6 = 1.0.
    EXPECT_NEAR(last.LaserValue, 1.0, 1e-12);
    // Precision 3 has a threshold ten times smaller.
    FastFilter fine(3);
    // The spread is still 0.04, so the expected value is 0.002 / 0.04 = 0.05.
    for (double v : {0.96, 1.04, 0.96, 1.04, 0.96, 1.04}) convergence = fine.AddNewPoint(Reading(v)).first;
    EXPECT_NEAR(convergence, 0.05, 1e-12);
}

TEST(FastFilterTest, OutliersFromTheFourthReadingOn) {
    // A negative convergence means that it is not checked. In the first case the mean is 7/3 and
    // the variance 32/9, so the deviation is about 1.886; 0.02 / 1.886 times 3/6 gives about
    // 0.0053. In the second the mean is 1.667 and 2 s about 2.98, and 5.0 lies 3.33 away, so it is
    // dropped and five of six readings remain.
    struct Case {
        std::vector<double> lasers;
        double filteredLaser, convergence;
    } cases[] = {
        {{1.0, 1.0, 5.0}, 7.0 / 3, 0.02 / std::sqrt(32.0 / 9) * 0.5},  // three: no outlier test
        {{1.0, 1.0, 1.0, 1.0, 1.0, 5.0}, 1.0, 5.0 / 6},                  // beyond 2 s of the mean
        {{1.0, 1.0, 1.0, 1.0, 1.0, 1.025}, 1.0, 5.0 / 6},                // 2 s is small: the 0.02 floor
        {{1.0, 1.0, 1.0, 1.0, 1.0, 1.019}, 1.019 / 6 + 5.0 / 6, -1},     // within the floor: kept
    };
    // The last two cases sit on either side of the floor. With 1.025 the distance from the mean is
    // 0.0208, over 0.02. With 1.019 it is 0.0158, which is more than 2 s (about 0.0142) but under
    // the floor, so the reading stays in the mean.
    for (const auto& c : cases) {
        FastFilter filter(2);
        double convergence = 0;
        UnitMeasurement last;
        for (double v : c.lasers) {
            auto [conv, filtered] = filter.AddNewPoint(Reading(v));
            convergence = conv;
            filtered.TryPick(last);
        }
        EXPECT_NEAR(last.LaserValue, c.filteredLaser, 1e-12) << c.lasers.back();
        if (c.convergence >= 0) {
            EXPECT_NEAR(convergence, c.convergence, 1e-12) << c.lasers.back();
        }
    }
}

TEST(FastFilterTest, WindowOfFiftyAndNonFiniteReadings) {
    FastFilter filter(2);
    filter.AddNewPoint(Reading(1.0));
    auto inf = filter.AddNewPoint(Reading(std::numeric_limits<double>::infinity()));
    UnitMeasurement r;
    // An infinite reading is answered with zero convergence and no filtered reading.
    EXPECT_EQ(inf.first, 0.0);
    EXPECT_FALSE(inf.second.TryPick(r));
    auto nan = filter.AddNewPoint(Reading(std::nan("")));
    EXPECT_FALSE(nan.second.TryPick(r));
    // Neither entered the window: this is the second reading.
    EXPECT_NEAR(filter.AddNewPoint(Reading(1.0)).first, 1.0 / 3, 1e-12);

    FastFilter window(2);
    // The marker is in Cos and the laser value never changes, so no outlier test can remove it;
    // only the window length can. If it were still present among 51 readings, the mean would be
    // about 19.6 and round to 20, not 0.
    window.AddNewPoint(Reading(1.0, 1000));
    for (int i = 1; i < 50; ++i) window.AddNewPoint(Reading(1.0, 0));
    EXPECT_EQ(Filtered(window, Reading(1.0, 0)).Cos, 0);  // the 51st pushes the first out
    FastFilter full(2);
    full.AddNewPoint(Reading(1.0, 1000));
    for (int i = 1; i < 49; ++i) full.AddNewPoint(Reading(1.0, 0));
    EXPECT_EQ(Filtered(full, Reading(1.0, 0)).Cos, 20);  // 50 readings: 1000 / 50
}

// The means are 1.5, 2.5, -1.5, 1.75 and 0.25. The first two tell half-to-even from half-up, which
// would give 3 for 2.5. Equal laser values keep every reading in the mean.
TEST(FastFilterTest, RawPairMeansRoundHalfToEven) {
    struct Case {
        std::vector<int32_t> cos;
        int32_t expected;
    } cases[] = {{{1, 1, 2, 2}, 2}, {{2, 2, 3, 3}, 2}, {{-1, -1, -2, -2}, -2}, {{1, 2, 2, 2}, 2}, {{0, 0, 0, 1}, 0}};
    for (const auto& c : cases) {
        FastFilter filter(2);
        UnitMeasurement last;
        for (int32_t v : c.cos) filter.AddNewPoint(Reading(0.5, v, v)).second.TryPick(last);
        EXPECT_EQ(last.Cos, c.expected);
        EXPECT_EQ(last.Sin, c.expected);
    }
}

TEST(FastFilterTest, ClearForgetsTheWindow) {
    FastFilter filter(2);
    for (int i = 0; i < 6; ++i) filter.AddNewPoint(Reading(1.0));
    filter.Clear();
    // Six steady readings had brought the convergence to 1; 1/6 shows that counting starts again.
    EXPECT_NEAR(filter.AddNewPoint(Reading(1.0)).first, 1.0 / 6, 1e-12);
}

// Unlike the fast filter, this one gives a filtered reading from the first call. The expected
// convergence follows (n - 1) / 3, with the first answer held at 1/3.
TEST(MirelFilterTest, OneBarConvergesOnTheFourthReading) {
    MirelFilter filter(2);
    ExpectSequence(filter, std::vector<UnitMeasurement>(5, Reading(0.5)),
                   {{1.0 / 3, true}, {1.0 / 3, true}, {2.0 / 3, true}, {1, true}, {1, true}});
    // The public members carry the latest answer, so Clear must reset them along with the bars.
    // The next reading then comes back unchanged, with nothing of the earlier 0.5 mixed in.
    EXPECT_NEAR(filter.ConvergenceCoefficient, 1, 1e-12);
    filter.Clear();
    EXPECT_EQ(filter.ConvergenceCoefficient, 0);
    EXPECT_EQ(filter.FilteredPoint, UnitMeasurement{});
    auto first = Filtered(filter, Reading(0.731, 5, 6));
    EXPECT_EQ(first, Reading(0.731, 5, 6));
}

// The convergence tells whether two readings share a bar. Rounding halves away from zero would put
// 0.125 in bar 13 and 0.12 in bar 12, giving 0.25 instead of 1/3; the negative pair checks the
// same below zero.
TEST(MirelFilterTest, BarsOfOneHundredthRoundHalfToEven) {
    struct Case {
        double a, b;
        double convergence;  // one bar: 1/3; two neighbouring bars: 0.25
    } cases[] = {
        {1.004, 1.006, 0.25},  // bars 1.00 and 1.01
        {1.004, 0.996, 1.0 / 3},
        {0.125, 0.12, 1.0 / 3},   // 12.5 rounds to 12
        {0.135, 0.14, 1.0 / 3},   // 13.5 rounds to 14
        {-0.125, -0.12, 1.0 / 3},
    };
    for (const auto& c : cases) {
        MirelFilter filter(2);
        filter.AddNewPoint(Reading(c.a));
        EXPECT_NEAR(filter.AddNewPoint(Reading(c.b)).first, c.convergence, 1e-12) << c.a << " " << c.b;
    }
}

TEST(MirelFilterTest, SpreadBarsLowerTheConvergence) {
    MirelFilter filter(2);
    // The filtered value weighs each bar by its count: 7.09 / 7 is about 1.0129, where the
    // midpoint of the two bars would be 1.015.
    for (int i = 0; i < 4; ++i) filter.AddNewPoint(Reading(1.00));
    double c = 0;
    for (int i = 0; i < 3; ++i) c = filter.AddNewPoint(Reading(1.03)).first;
    // Counts 4 and 3, both at least round(0.7 x 4) = 3, spread over 0.03 mm.
    EXPECT_NEAR(c, 0.5, 1e-12);
    EXPECT_NEAR(filter.FilteredPoint.LaserValue, (4 * 1.00 + 3 * 1.03) / 7, 1e-12);
}

TEST(MirelFilterTest, TallestBarSetsWhichBarsTakePart) {
    // Five readings make the cut round(3.5) = 4: a bar of three is left out.
    MirelFilter five(2);
    // Cos differs between the bars, so it shows which of them entered the mean: 10 means that only
    // the tall bar did.
    for (int i = 0; i < 5; ++i) five.AddNewPoint(Reading(1.00, 10));
    for (int i = 0; i < 3; ++i) five.AddNewPoint(Reading(1.05, 90));
    EXPECT_NEAR(five.FilteredPoint.LaserValue, 1.00, 1e-12);
    EXPECT_EQ(five.FilteredPoint.Cos, 10);
    // Fifteen make it round(10.5) = 10: a bar of ten takes part.
    MirelFilter fifteen(2);
    for (int i = 0; i < 15; ++i) fifteen.AddNewPoint(Reading(1.00, 10));
    for (int i = 0; i < 10; ++i) fifteen.AddNewPoint(Reading(1.05, 90));
    // Both bars count: (150 + 900) / 25 = 42. Leaving out the shorter one would give 10.
    EXPECT_EQ(fifteen.FilteredPoint.Cos, (15 * 10 + 10 * 90) / 25);
}

// The means are 1.5 and -1.5. Half-to-even, as in the fast filter, would give 2 and -2.
TEST(MirelFilterTest, RawPairMeanTruncates) {
    MirelFilter filter(2);
    filter.AddNewPoint(Reading(0.5, 1, -1));
    auto r = Filtered(filter, Reading(0.5, 2, -2));
    EXPECT_EQ(r.Cos, 1);
    EXPECT_EQ(r.Sin, -1);  // toward zero
}

// A NaN reading is answered with the previous result and not counted. Had it entered the bar, the
// last call would be the third reading and answer 2/3 instead of 1/3.
TEST(MirelFilterTest, NonFiniteReadingsLeaveTheBarsAlone) {
    MirelFilter filter(2);
    filter.AddNewPoint(Reading(0.5));
    auto [c, r] = filter.AddNewPoint(Reading(std::nan("")));
    UnitMeasurement value;
    ASSERT_TRUE(r.TryPick(value));
    EXPECT_EQ(value.LaserValue, 0.5);
    EXPECT_NEAR(c, 1.0 / 3, 1e-12);
    EXPECT_NEAR(filter.AddNewPoint(Reading(0.5)).first, 1.0 / 3, 1e-12);  // second reading of the bar
}

TEST(UltraFastFilterTest, MedianOfThree) {
    UltraFastFilter filter(2);
    ExpectSequence(filter, {Reading(1.0), Reading(1.0), Reading(1.0)}, {{1.0 / 6, false}, {1.0 / 3, false}, {1, true}});

    UltraFastFilter outlier(2);
    // The median laser value is 1.0 and the reading at 1.5 takes no part in the raw mean: (4 + 5)
    // / 2 = 4.5. With it, the mean of Cos would be about 36.
    outlier.AddNewPoint(Reading(1.0, 4));
    outlier.AddNewPoint(Reading(1.5, 100));
    double c = 0;
    auto r = Filtered(outlier, Reading(1.0, 5), &c);
    EXPECT_EQ(r.LaserValue, 1.0);
    EXPECT_EQ(r.Cos, 4);  // 4.5 to even
    EXPECT_EQ(c, 1.0);

    UltraFastFilter noisy(2);
    noisy.AddNewPoint(Reading(1.00));
    noisy.AddNewPoint(Reading(1.04));
    r = Filtered(noisy, Reading(1.08), &c);
    EXPECT_NEAR(c, 0.5, 1e-9);
    EXPECT_NEAR(r.LaserValue, 1.04, 1e-12);
    r = Filtered(noisy, Reading(1.12), &c);  // the ring now holds 1.04, 1.08, 1.12
    EXPECT_NEAR(r.LaserValue, 1.08, 1e-12);
}

// Four additions to a ring of three lose the 1, and the array runs from oldest to newest. Clearing
// leaves the ring usable, and a capacity of zero is refused at construction.
TEST(CircularBufferTest, OverwritesTheOldest) {
    CircularBuffer<int> ring(3);
    for (int v : {1, 2, 3, 4}) ring.Add(v);
    EXPECT_EQ(ring.ToArray(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ring.Count(), 3);
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_TRUE(ring.ToArray().empty());
    ring.Add(9);
    EXPECT_EQ(ring.ToArray(), (std::vector<int>{9}));
    EXPECT_THROW(CircularBuffer<int>(0), std::invalid_argument);
}

}  // namespace
