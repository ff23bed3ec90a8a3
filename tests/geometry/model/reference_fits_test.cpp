/*
 * Pins down the reference lines and planes that heights are measured against, with systems small
 * enough to work out by hand. It goes from the elimination to fits through chosen base points,
 * then to least squares and the errors for unusable input. The base fits and the least-squares
 * fits each have their own elimination, with different pivot limits, and several tests hold the
 * two side by side. The fits write BaseValue into the points they are given, and the base-point
 * functions also set flags, so tests build new points wherever earlier results would matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "geometry/model/base_fit_algorithms.h"
#include "geometry/model/fit_errors.h"
#include "geometry/model/least_squares_fit.h"

using namespace Libraries::ArvixOpticAlgorithms::Geometry;

namespace {

MsrPoint P(double x, double y, double v, bool base = false) {
    MsrPoint p;
    p.Xpos = x;
    p.Ypos = y;
    p.Value = v;
    p.IsBasePlate = base;
    return p;
}

// Points at x = 0, 1, 2 and so on, all with y = 0. That suits line fits and is degenerate for any
// plane.
MsrPoints Line(std::initializer_list<double> values) {
    MsrPoints points;
    double x = 0;
    for (double v : values) points.push_back(P(x++, 0, v));
    return points;
}

// Accepts only E with exactly this message. An exception of another type passes through and fails
// the test in the framework.
template <class E>
void ExpectThrows(const std::function<void()>& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Like ExpectThrows, but also requires the error to name the offending parameter.
void ExpectArgument(const std::function<void()>& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const ArgumentError& e) {
        EXPECT_EQ(std::string(e.what()), message);
        EXPECT_EQ(e.ParamName(), "points");
    }
}

}  // namespace

// ---- elimination ----

TEST(ReferenceGauss, SolvesWithRowSwapsAndLeavesItsInputs) {
    // The first column holds 1, 3 and 0, so the first two rows must be swapped at once. The
    // solution is (-49/11, 52/11, 5/11), which is not exact in binary, hence the check by putting
    // x back into the original rows with a tolerance.
    const Matrix m = {{1, 2, 0}, {3, 4, 1}, {0, 1, 5}};
    const std::vector<double> y = {5, 6, 7};
    std::vector<double> x;
    ASSERT_TRUE(BaseFitAlgorithms::TryGauss(m, y, x));
    ASSERT_EQ(x.size(), 3u);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[r][0] * x[0] + m[r][1] * x[1] + m[r][2] * x[2], y[r], 1e-12);
    EXPECT_EQ(m, (Matrix{{1, 2, 0}, {3, 4, 1}, {0, 1, 5}}));
    EXPECT_EQ(y, (std::vector<double>{5, 6, 7}));
}

// A pivot of 2e-6 lies between the two limits: the base fit calls the system singular and least
// squares solves it. Giving both fits one limit would change which measurements can be evaluated.
TEST(ReferenceGauss, PivotLimitDiffersBetweenTheTwoFits) {
    const struct {
        const char* name;
        Matrix m;
        bool baseOk, lsmOk;
    } cases[] = {
        {"pivot 2e-6", {{2e-6, 0}, {0, 1}}, false, true},
        {"largest of the column below both limits", {{1e-13, 1}, {-1e-13, 2}}, false, false},
        {"ordinary", {{2, 1}, {1, 3}}, true, true},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a failed solve has to empty it. A caller then cannot mistake
        // an old solution for a new one.
        std::vector<double> x = {42};
        EXPECT_EQ(BaseFitAlgorithms::TryGauss(c.m, {1, 1}, x), c.baseOk) << c.name;
        if (!c.baseOk) {
            EXPECT_TRUE(x.empty()) << c.name;
        }
        x = {42};
        EXPECT_EQ(LeastSquaresFit::TryGauss(c.m, {1, 1}, x), c.lsmOk) << c.name;
        if (!c.lsmOk) {
            EXPECT_TRUE(x.empty()) << c.name;
        }
    }
    std::vector<double> x;
    // The accepted small pivot must also give the right answer: 2e-6 / 2e-6 = 1 and 3 / 1 = 3.
    ASSERT_TRUE(LeastSquaresFit::TryGauss({{2e-6, 0}, {0, 1}}, {2e-6, 3}, x));
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_DOUBLE_EQ(x[1], 3.0);
}

// The second row's 1e-7 in the first column is below the base-fit limit: that row is neither divided
// nor reduced, so the solution satisfies the system as if the entry were 0.
TEST(ReferenceGauss, RowBelowTheLimitIsNeitherScaledNorReduced) {
    const Matrix m = {{2, 0}, {1e-7, 1}};
    const std::vector<double> y = {2, 1};
    std::vector<double> x;
    ASSERT_TRUE(BaseFitAlgorithms::TryGauss(m, y, x));
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 1.0);
    // The least-squares limit is below 1e-7, so here the second row is reduced and x[1] becomes 1
    // - 1e-7 * 1.
    ASSERT_TRUE(LeastSquaresFit::TryGauss(m, y, x));
    EXPECT_EQ(x[0], 1.0);
    EXPECT_NEAR(x[1], 1.0 - 1e-7, 1e-15);
}

TEST(ReferenceGauss, MismatchedSizesFail) {
    std::vector<double> x = {1};
    // First a right side that is too short, then a matrix whose second row is too short. Both are
    // reported as failure instead of being read past their ends.
    EXPECT_FALSE(BaseFitAlgorithms::TryGauss({{1, 0}, {0, 1}}, {1}, x));
    EXPECT_TRUE(x.empty());
    EXPECT_FALSE(BaseFitAlgorithms::TryGauss({{1, 0}, {0}}, {1, 1}, x));
}

// ---- reference line through base points ----

TEST(LineBase, TwoPointsMakeTheLine) {
    // The slope is (6 - 2) / (3 - 1) = 2 and the offset 2 - 2 * 1 = 0.
    LineFit fit = BaseFitAlgorithms::FitLineFromTwoPoints(P(1, 0, 2), P(3, 0, 6));
    EXPECT_DOUBLE_EQ(fit.A, 2.0);
    EXPECT_DOUBLE_EQ(fit.C, 0.0);
    // Equal x values give a slope of 2 / 0. The result is returned as non-finite and nothing is
    // thrown, so callers have to allow for it.
    fit = BaseFitAlgorithms::FitLineFromTwoPoints(P(2, 0, 1), P(2, 5, 3));
    EXPECT_FALSE(std::isfinite(fit.A));
    EXPECT_FALSE(std::isfinite(fit.C));
}

// Two or more flags are taken as the user's choice and stay as they are, even those beyond the
// second. With fewer, the flags are replaced by the pair with the least sum, here (0, 3).
TEST(LineBase, UsesTheFirstTwoFlaggedPointsOrChoosesItself) {
    const struct {
        const char* name;
        std::vector<bool> flags;
        std::vector<int> expectedBase;
    } cases[] = {
        {"two flagged", {false, true, false, true}, {1, 3}},
        {"three flagged: the first two count", {true, true, true, false}, {0, 1, 2}},
        {"one flagged: the flag is cleared, the best pair chosen", {false, false, true, false}, {0, 3}},
        {"none flagged", {false, false, false, false}, {0, 3}},
    };
    for (const auto& c : cases) {
        MsrPoints points = Line({0, 1, 1, 0});
        for (size_t i = 0; i < points.size(); ++i) points[i].IsBasePlate = c.flags[i];
        const LineFit fit = BaseFitAlgorithms::ChangeLineBase(points);
        EXPECT_EQ(BaseFitAlgorithms::GetBaseIndices(points), c.expectedBase) << c.name;
        const int b0 = c.expectedBase[0], b1 = c.expectedBase[1];
        // The line must run through its two base points, so their heights relative to it are zero
        // up to rounding.
        EXPECT_NEAR(points[b0].BaseValue, points[b0].Value, 1e-12) << c.name;
        EXPECT_NEAR(points[b1].BaseValue, points[b1].Value, 1e-12) << c.name;
        // BaseValue is filled in for all points, not only for the base pair.
        for (const auto& p : points) EXPECT_DOUBLE_EQ(p.BaseValue, fit.C + fit.A * p.Xpos) << c.name;
    }
}

// Pairs (0, 3) and (1, 2) both leave exactly 2, the least sum; the first in (i, j) order wins.
TEST(LineBase, AutomaticChoiceTieGoesToTheFirstPair) {
    // The level line at 0 misses the two middle points by 1 each, and the level line at 1 misses
    // the two ends by 1 each. Pair (0, 2) comes close with 2.5.
    MsrPoints points = Line({0, 1, 1, 0});
    // A flag set beforehand must not survive, or three points would be flagged afterwards.
    points[1].IsBasePlate = true;
    BaseFitAlgorithms::AutoSelectLineBasePoints(points);
    EXPECT_EQ(BaseFitAlgorithms::GetBaseIndices(points), (std::vector<int>{0, 3}));
}

TEST(LineBase, PairsWithNonFiniteSumsNeverWin) {
    // Every pair shares an x with another point, except (0, 2) and (1, 2); (0, 1) is vertical.
    MsrPoints points = {P(0, 0, 0), P(0, 1, 5), P(1, 0, 1)};
    // Pair (0, 2) misses the point of height 5 by 5, and pair (1, 2) misses the point of height 0
    // by 5. Both leave 25, so the earlier pair wins.
    BaseFitAlgorithms::AutoSelectLineBasePoints(points);
    EXPECT_EQ(BaseFitAlgorithms::GetBaseIndices(points), (std::vector<int>{0, 2}));
    // All x equal: no pair wins and the first two are flagged.
    points = {P(2, 0, 0), P(2, 1, 1), P(2, 2, 3)};
    BaseFitAlgorithms::AutoSelectLineBasePoints(points);
    EXPECT_EQ(BaseFitAlgorithms::GetBaseIndices(points), (std::vector<int>{0, 1}));
}

// ---- reference plane through base points ----

TEST(PlaneBase, UsesTheFirstThreeFlaggedPointsOrChoosesItself) {
    // A 3 x 3 grid with heights that favour no triple in particular.
    const double heights[9] = {0.1, 0.4, -0.2, 0.3, 0.0, 0.5, -0.1, 0.2, 0.6};
    // Three or more flags are kept and the first three define the plane. With only two, the choice
    // is made anew and exactly three flags remain.
    const struct {
        const char* name;
        std::vector<int> flagged;
        size_t expectedFlags;
    } cases[] = {
        {"three flagged", {0, 5, 7}, 3},
        {"four flagged: the first three count", {1, 3, 5, 7}, 4},
        {"two flagged: chosen automatically", {2, 6}, 3},
    };
    for (const auto& c : cases) {
        MsrPoints points;
        for (int i = 0; i < 9; ++i) points.push_back(P(i % 3, i / 3, heights[i]));
        for (int i : c.flagged) points[i].IsBasePlate = true;
        const PlaneFit fit = BaseFitAlgorithms::ChangePlaneBase(points);
        const auto base = BaseFitAlgorithms::GetBaseIndices(points);
        ASSERT_EQ(base.size(), c.expectedFlags) << c.name;
        // Only the first three flagged points are sure to lie on the plane; the fourth in the
        // second case need not.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[base[k]].BaseValue, points[base[k]].Value, 1e-12) << c.name;
        for (const auto& p : points) EXPECT_DOUBLE_EQ(p.BaseValue, fit.C + (fit.A * p.Xpos + fit.B * p.Ypos)) << c.name;
        if (c.flagged.size() == 2) {
            // Automatic selection clears the flags it finds, so running it again on the result
            // must give the same triple.
            MsrPoints copy = points;
            BaseFitAlgorithms::AutoSelectPlaneBasePoints(copy);
            EXPECT_EQ(base, BaseFitAlgorithms::GetBaseIndices(copy)) << c.name;
        } else {
            EXPECT_EQ(base, c.flagged) << c.name;
        }
    }
}

// Four corners with one raised: every triple leaves exactly 1, so the first triple wins.
TEST(PlaneBase, AutomaticChoiceTieGoesToTheFirstTriple) {
    // For example, (0, 1, 2) gives the plane z = 0 and misses the raised corner by 1, while (0, 1,
    // 3) gives z = y and misses the third point by 1.
    MsrPoints points = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 1)};
    points[3].IsBasePlate = true;
    BaseFitAlgorithms::AutoSelectPlaneBasePoints(points);
    EXPECT_EQ(BaseFitAlgorithms::GetBaseIndices(points), (std::vector<int>{0, 1, 2}));
}

TEST(PlaneBase, PointsInOneRowAreSingular) {
    // All y are 0, so no triple has a plane. Selection falls back to flagging the first three
    // without an error, and it is the later ChangePlaneBase that uses these flags and throws.
    MsrPoints points = {P(0, 0, 1), P(1, 0, 2), P(2, 0, 0), P(3, 0, 4)};
    BaseFitAlgorithms::AutoSelectPlaneBasePoints(points);
    EXPECT_EQ(BaseFitAlgorithms::GetBaseIndices(points), (std::vector<int>{0, 1, 2}));
    ExpectThrows<InvalidOperationError>([&] { BaseFitAlgorithms::ChangePlaneBase(points); },
                                        "Singular system; plane cannot be determined.");
    // Filled with other values first to show that a failed fit resets all three coefficients.
    PlaneFit fit{1, 2, 3};
    EXPECT_FALSE(BaseFitAlgorithms::TryFitPlaneFromThreePoints(points[0], points[1], points[2], fit));
    EXPECT_EQ(fit.A, 0.0);
    EXPECT_EQ(fit.B, 0.0);
    EXPECT_EQ(fit.C, 0.0);
}

// ---- least squares ----

TEST(LeastSquares, LineAndPlaneFits) {
    // The heights rise by 2 for each step in x from 1 at x = 0, so the fit is exact up to
    // rounding. The next line is symmetric, which leaves slope 0 and the mean height 0.5.
    LineFit line = LeastSquaresFit::FitLineLSM(Line({1, 3, 5}));
    EXPECT_NEAR(line.A, 2.0, 1e-12);
    EXPECT_NEAR(line.C, 1.0, 1e-12);
    line = LeastSquaresFit::FitLineLSM(Line({0, 1, 1, 0}));
    EXPECT_NEAR(line.A, 0.0, 1e-12);
    EXPECT_NEAR(line.C, 0.5, 1e-12);

    MsrPoints grid;
    for (int i = 0; i < 12; ++i) {
        const double x = (i % 4) * 150.0, y = (i / 4) * 80.0;
        // The heights lie on a known plane, so the fit has to return its coefficients. Half of the
        // points are flagged, which must make no difference.
        grid.push_back(P(x, y, 0.002 * x - 0.001 * y + 0.25, i % 2 == 0));
    }
    const PlaneFit plane = LeastSquaresFit::ApplyPlaneBaseLSM(grid);
    EXPECT_NEAR(plane.A, 0.002, 1e-12);
    EXPECT_NEAR(plane.B, -0.001, 1e-12);
    EXPECT_NEAR(plane.C, 0.25, 1e-10);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(grid[i].BaseValue, grid[i].Value, 1e-10);
        // Least squares uses all points and leaves the flags alone, so the user's base points are
        // still there when the method is switched back.
        EXPECT_EQ(grid[i].IsBasePlate, i % 2 == 0);
    }

    MsrPoints line4 = Line({0, 1, 1, 0});
    line4[2].IsBasePlate = true;
    const LineFit applied = LeastSquaresFit::ApplyLineBaseLSM(line4);
    for (const auto& p : line4) EXPECT_DOUBLE_EQ(p.BaseValue, applied.C + applied.A * p.Xpos);
    EXPECT_TRUE(line4[2].IsBasePlate);
}

TEST(LeastSquares, DegenerateFitsRaise) {
    // All x are 2, so no slope is defined. Unlike the two-point line, this fit throws instead of
    // returning non-finite values.
    ExpectThrows<InvalidOperationError>(
        [] { LeastSquaresFit::FitLineLSM({P(2, 0, 1), P(2, 1, 2), P(2, 2, 4)}); },
        "Degenerate line fit (all X are identical).");
    // A plane needs spread in both directions: here y never changes, and in the case below x never
    // does.
    ExpectThrows<InvalidOperationError>([] { LeastSquaresFit::FitPlaneLSM(Line({1, 2, 0, 3})); },
                                        "Degenerate plane fit.");
    ExpectThrows<InvalidOperationError>(
        [] { LeastSquaresFit::FitPlaneLSM({P(0, 0, 1), P(0, 1, 2), P(0, 2, 4)}); }, "Degenerate plane fit.");
}

// One point is too few for a line and two are too few for a plane. The functions that pick or
// apply a base must report this themselves with the same argument error, not with the one used for
// degenerate points.
TEST(ReferenceFits, TooFewPointsRaiseArgumentErrors) {
    MsrPoints one = {P(0, 0, 1)};
    MsrPoints two = {P(0, 0, 1), P(1, 1, 2)};
    ExpectArgument([&] { BaseFitAlgorithms::ChangeLineBase(one); }, "Need at least 2 points.");
    ExpectArgument([&] { BaseFitAlgorithms::AutoSelectLineBasePoints(one); }, "Need at least 2 points.");
    ExpectArgument([&] { LeastSquaresFit::FitLineLSM(one); }, "Need at least 2 points.");
    ExpectArgument([&] { LeastSquaresFit::ApplyLineBaseLSM(one); }, "Need at least 2 points.");
    ExpectArgument([&] { BaseFitAlgorithms::ChangePlaneBase(two); }, "Need at least 3 points.");
    ExpectArgument([&] { BaseFitAlgorithms::AutoSelectPlaneBasePoints(two); }, "Need at least 3 points.");
    ExpectArgument([&] { LeastSquaresFit::FitPlaneLSM(two); }, "Need at least 3 points.");
    ExpectArgument([&] { LeastSquaresFit::ApplyPlaneBaseLSM(two); }, "Need at least 3 points.");
}
