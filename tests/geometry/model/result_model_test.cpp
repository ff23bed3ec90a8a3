/*
 * Exercises the calculation that turns measured heights on a grid into a reference line or plane,
 * its residuals and the base points it rests on. Most tests set a grid, record heights, run a
 * calculation to its end and read the published result; a few call the static calculation directly
 * and inspect the outcome it returns. Base points come from an automatic search or from taps,
 * where an accepted tap edits a list kept in tap order and starts a new calculation. Calculations
 * finish later than the call that starts them, so a test keeps the old result pointer and waits
 * for it to change.
 */
#include "geometry/model/result_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "geometry/model/base_fit_algorithms.h"
#include "geometry/model/least_squares_fit.h"
#include "platform/core/cancellation.h"
#include "tests/geometry/model/geometry_models_fixture.h"
#include "tests/geometry/model/grid_points.h"

using Geometry::GridPoint;
using Geometry::ResultModel;
using Geometry::Tolerance;
using GeometryTesting::GeometryModels;
using Libraries::ArvixOpticAlgorithms::Geometry::BaseFitAlgorithms;
using Libraries::ArvixOpticAlgorithms::Geometry::LeastSquaresFit;
using Libraries::ArvixOpticAlgorithms::Geometry::MsrPoint;
using Libraries::ArvixOpticAlgorithms::Geometry::MsrPoints;

namespace {

struct Results : GeometryModels {
    // The returned flag says whether a result is present afterwards, not whether this run produced
    // it: a request that stops early still yields true while an older result stands.
    bool Calculate() {
        auto task = result.CalculateResultForCurrentMeasurements();
        EXPECT_TRUE(Finish(task));
        return task.Result();
    }
    // Waits for a fire-and-forget calculation to be applied.
    void AwaitNewResult(const ResultModel::ResultPtr& before) {
        // Compares pointers, not contents, so a recalculation that arrives at the same numbers
        // still ends the wait. The caller must read the old pointer before starting the
        // calculation.
        EXPECT_TRUE(Settle([&] { return result.RawResult() != before; }));
    }
    // Suits taps that are accepted and start a calculation. An ignored tap publishes nothing, so
    // the wait would fail; tests of ignored taps call SelectBasePoint directly.
    void Tap(int column, int row) {
        const auto before = result.RawResult();
        result.SelectBasePoint({column, row});
        AwaitNewResult(before);
    }
    // Splits a row-major index with the current column count: at 3 columns, index 5 is row 1,
    // column 2. The grid must still have the width the result was calculated with, and a result
    // must be present.
    float Residual(int index) const {
        const int columns = setup.HorizontalLength();
        return result.Result()->Residuals[index / columns][index % columns];
    }
};

// Puts the heights on a line with x = 0, 100, 200 and so on, and Index equal to the position, so
// the points can be compared with a one-row grid.
MsrPoints LinePoints(std::initializer_list<double> values) {
    MsrPoints points;
    int i = 0;
    for (double v : values) {
        MsrPoint p;
        p.Index = i;
        p.Xpos = 100.0 * i++;
        p.Value = v;
        points.push_back(p);
    }
    return points;
}

// Heights row by row, so -0.45 at index 4 is the centre of the grid. The tests that tap 0, 2, 4
// and 8 need the automatic search to leave those four points alone, and they assert it first.
const std::vector<double> HEIGHTS_3X3 = {0.5, 0.0, 0.6, 0.0, -0.45, 0.0, 0.05, 0.04, 0.4};

}  // namespace

TEST(ResultModel, StraightnessRunsThroughTheBestAutomaticPair) {
    Results r;
    r.Grid(5, 1);
    r.MeasureAll({0.1, 0.4, -0.2, 0.3, 0.25});
    ASSERT_TRUE(r.Calculate());
    ASSERT_NE(r.result.Result(), nullptr);

    MsrPoints points = LinePoints({0.1, 0.4, -0.2, 0.3, 0.25});
    // Rounds the heights to 32 bits, as measured grid cells hold them, so that the direct search
    // and the model choose from identical numbers.
    for (auto& p : points) p.Value = static_cast<float>(p.Value);
    BaseFitAlgorithms::AutoSelectLineBasePoints(points);
    const std::vector<int> expected = BaseFitAlgorithms::GetBaseIndices(points);
    EXPECT_EQ(r.result.BasePointIndices(), expected);
    // The line runs through its two base points, so their residuals vanish up to rounding.
    for (int index : expected) EXPECT_NEAR(r.Residual(index), 0.0f, 1e-6f);
    EXPECT_EQ(r.result.Result()->PlaneB, 0.0f);
    EXPECT_EQ(r.result.Result()->Residuals.size(), 1u);
    EXPECT_EQ(r.result.Result()->Residuals[0].size(), 5u);
    EXPECT_FALSE(r.result.IsManualBaseApplied());
    EXPECT_EQ(r.result.RequiredBasePointsCount(), 2);
}

// Manual taps 0, 4, 8 (one diagonal: singular, so least squares, but still the reported base), then 2.
TEST(ResultModel, ManualBaseFollowsTheTapsOldestFirstOut) {
    Results r;
    r.Grid(3, 3);
    r.MeasureAll(HEIGHTS_3X3);
    ASSERT_TRUE(r.Calculate());
    const std::vector<int> automatic = r.result.BasePointIndices();
    // A tap on a point already in the list is ignored, so the points to be tapped must not be
    // among the automatic ones. Otherwise a tap would start nothing and the expected order would
    // be wrong.
    for (int i : {0, 2, 4, 8}) ASSERT_FALSE(std::find(automatic.begin(), automatic.end(), i) != automatic.end());

    r.result.SetBasePointSelectionMode(true);
    EXPECT_EQ(r.result.ManualBasePointIndices(), automatic);  // seeded from what is shown
    // Three taps push out the three seeded points one at a time. Tap (1, 1) is index 1 x 3 + 1 =
    // 4, and after the third tap the list holds just 0, 4, 8.
    r.Tap(0, 0);
    r.Tap(1, 1);
    r.Tap(2, 2);
    EXPECT_EQ(r.result.ManualBasePointIndices(), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(r.result.BasePointIndices(), (std::vector<int>{0, 4, 8}));
    EXPECT_TRUE(r.result.IsManualBaseApplied());
    // Least squares through all nine: no point is exactly on the reference.
    EXPECT_GT(std::fabs(r.Residual(0)) + std::fabs(r.Residual(4)) + std::fabs(r.Residual(8)), 0.1f);

    r.Tap(2, 0);
    // The manual list stays in tap order so that the next tap knows which point is oldest; here 0
    // leaves and 2 joins at the back. The reported base holds the same points in index order.
    EXPECT_EQ(r.result.ManualBasePointIndices(), (std::vector<int>{4, 8, 2}));
    EXPECT_EQ(r.result.BasePointIndices(), (std::vector<int>{2, 4, 8}));
    // Points 2, 4 and 8 do not lie on one line of the grid, so they carry a plane and their own
    // residuals vanish.
    for (int i : {2, 4, 8}) EXPECT_NEAR(r.Residual(i), 0.0f, 1e-6f);
}

TEST(ResultModel, TapOnAChosenPointChangesNothing) {
    Results r;
    r.Grid(3, 3);
    r.MeasureAll(HEIGHTS_3X3);
    ASSERT_TRUE(r.Calculate());
    r.result.SetBasePointSelectionMode(true);
    const auto manual = r.result.ManualBasePointIndices();
    const auto before = r.result.RawResult();
    // Turns the index back into a position: the remainder by 3 is the column and the quotient is
    // the row.
    r.result.SelectBasePoint({manual[1] % 3, manual[1] / 3});
    // Nothing should be published, so there is no change to wait for. A few frames give a wrongly
    // started calculation the chance to show up before the checks.
    r.clock.RunFrames(3);
    EXPECT_EQ(r.result.ManualBasePointIndices(), manual);
    EXPECT_FALSE(r.result.IsManualBaseApplied());
    EXPECT_EQ(r.result.RawResult(), before);
}

TEST(ResultModel, TapsOutsideSelectionModeOrTheGridAreIgnored) {
    Results r;
    r.Grid(3, 3);
    r.MeasureAll(HEIGHTS_3X3);
    ASSERT_TRUE(r.Calculate());
    r.result.SelectBasePoint({0, 0});  // selection mode off
    r.result.SetBasePointSelectionMode(true);
    // The column has to be checked on its own: (3, 0) would give index 3, which is a real cell,
    // (0, 1). The next tap would give a negative index.
    r.result.SelectBasePoint({3, 0});
    r.result.SelectBasePoint({0, -1});
    EXPECT_FALSE(r.result.IsManualBaseApplied());
    // The three points are those seeded when selection mode was switched on; no tap added to them
    // or replaced one.
    EXPECT_EQ(r.result.ManualBasePointIndices().size(), 3u);
}

// Displayed base 3, 7, 12 (by taps); selection mode off and on again keeps that manual base, and a
// tap on 20 drops the oldest.
TEST(ResultModel, ManualBaseSurvivesTogglingSelectionMode) {
    Results r;
    r.Grid(5, 5);
    std::vector<double> heights(25);
    // Spreads the heights over 13 levels from -0.15 to 0.21 in a scrambled order, so they do not
    // lie on one plane. For i = 1 the level is 11 and the height 0.18.
    for (int i = 0; i < 25; ++i) heights[i] = 0.03 * ((i * 11) % 13) - 0.15;
    r.MeasureAll(heights);
    ASSERT_TRUE(r.Calculate());
    const auto automatic = r.result.BasePointIndices();
    // Same precondition as for the smaller grid: each tapped point must be new to the list, or its
    // tap would be ignored.
    for (int i : {3, 7, 12, 20}) ASSERT_EQ(std::count(automatic.begin(), automatic.end(), i), 0);

    r.result.ToggleBasePointSelectionMode();
    r.Tap(3, 0);
    r.Tap(2, 1);
    r.Tap(2, 2);
    EXPECT_EQ(r.result.BasePointIndices(), (std::vector<int>{3, 7, 12}));
    r.result.ToggleBasePointSelectionMode();
    EXPECT_FALSE(r.result.IsBasePointSelectionMode());
    EXPECT_TRUE(r.result.IsManualBaseApplied());
    // Switching on again must leave the tap order intact, because the next tap removes the point
    // at the front.
    r.result.ToggleBasePointSelectionMode();
    EXPECT_EQ(r.result.ManualBasePointIndices(), (std::vector<int>{3, 7, 12}));
    // Tap (0, 4) is index 4 x 5 + 0 = 20, and point 3, the oldest, makes room for it.
    r.Tap(0, 4);
    EXPECT_EQ(r.result.ManualBasePointIndices(), (std::vector<int>{7, 12, 20}));
    EXPECT_EQ(r.result.BasePointIndices(), (std::vector<int>{7, 12, 20}));

    // Back to automatic.
    const auto before = r.result.RawResult();
    // The manual list and its flag are cleared within this call, which is why they are checked
    // before the wait. The reported base belongs to the shown result and changes when the new one
    // arrives.
    r.result.RecalculateWithAutoBase();
    EXPECT_FALSE(r.result.IsManualBaseApplied());
    EXPECT_TRUE(r.result.ManualBasePointIndices().empty());
    r.AwaitNewResult(before);
    EXPECT_EQ(r.result.BasePointIndices(), automatic);
}

// Seeding fills the manual list without marking it as applied. Leaving selection mode keeps the
// list, and the next calculation, finding no applied manual base, chooses automatically and
// empties it.
TEST(ResultModel, SeededSelectionWithoutATapIsEmptiedByTheNextCalculation) {
    Results r;
    r.Grid(3, 3);
    r.MeasureAll(HEIGHTS_3X3);
    ASSERT_TRUE(r.Calculate());
    r.result.SetBasePointSelectionMode(true);
    r.result.SetBasePointSelectionMode(false);
    EXPECT_EQ(r.result.ManualBasePointIndices().size(), 3u);
    ASSERT_TRUE(r.Calculate());
    EXPECT_TRUE(r.result.ManualBasePointIndices().empty());
    EXPECT_FALSE(r.result.IsManualBaseApplied());
}

// Seeding when the shown base cannot fill the list: repeats and points outside the grid are skipped,
// measured points in row order complete it.
TEST(ResultModel, SeedingCompletesFromMeasuredPoints) {
    Results r;
    r.Grid(4, 2);
    // At 4 columns these points have indices 1, 3, 4 and 6, and the shown base is taken from them.
    // At 3 columns index 6 no longer exists, while the measured points still inside the grid are
    // 1, 3 and 5.
    r.MeasureAt({{1, 0, 0.2}, {3, 0, 0.1}, {0, 1, -0.1}, {2, 1, 0.3}});
    ASSERT_TRUE(r.Calculate());
    r.Grid(3, 2);  // indices are now row x 3 + column; the shown base may point outside or elsewhere
    r.result.SetBasePointSelectionMode(true);
    const auto& manual = r.result.ManualBasePointIndices();
    ASSERT_EQ(manual.size(), 3u);
    for (int index : manual) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 6);
    }
    // A set drops repeats, so a size of three proves that the seeded indices differ.
    EXPECT_EQ(std::set<int>(manual.begin(), manual.end()).size(), 3u);
}

// A manual base with an unmeasured point flags too few points: this calculation chooses
// automatically, while the manual list and its flag stay.
TEST(ResultModel, ManualBaseWithAnUnmeasuredPointFallsBackToTheAutomaticChoice) {
    Results r;
    r.Grid(3, 3);
    // Seven heights for nine cells: they are filled in row by row, and the last two cells stay
    // unmeasured.
    r.MeasureAll({0.1, 0.0, 0.2, -0.1, 0.3, 0.0, 0.05});  // (1, 2) and (2, 2) unmeasured
    ASSERT_TRUE(r.Calculate());
    const auto automatic = r.result.BasePointIndices();
    r.result.SetBasePointSelectionMode(true);
    // Index 8 joins the list although nothing was measured there, which leaves two usable base
    // points where a plane needs three. The calculation still publishes a new result, so the wait
    // ends.
    r.Tap(2, 2);
    EXPECT_TRUE(r.result.IsManualBaseApplied());
    EXPECT_EQ(r.result.BasePointIndices(), automatic);
    EXPECT_EQ(r.result.ManualBasePointIndices().back(), 8);
    EXPECT_EQ(r.result.ManualBasePointIndices().size(), 3u);
}

TEST(ResultModel, SingleColumnFallsBackToTheMean) {
    Results r;
    r.Grid(1, 4);
    r.MeasureAll({0.5, 0.1, -0.3, 0.9});
    ASSERT_TRUE(r.Calculate());
    const auto& res = *r.result.Result();
    EXPECT_EQ(res.PlaneA, 0.0f);
    EXPECT_EQ(res.PlaneB, 0.0f);
    EXPECT_FLOAT_EQ(res.PlaneC, 0.3f);
    EXPECT_EQ(r.result.BasePointIndices(), (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(res.Residuals[3][0], 0.6f);
    EXPECT_FLOAT_EQ(res.FlatnessT, 1.2f);
}

// Points on one diagonal: the plane fails, least squares fails, the line through the first two
// flags of the plane attempt is the reference and all three flags are reported.
TEST(ResultModel, PlaneThatFallsBackToALineKeepsThePlaneFlags) {
    Results r;
    r.Grid(3, 3);
    r.MeasureAt({{0, 0, 0.0}, {1, 1, 0.2}, {2, 2, 0.1}});
    ASSERT_TRUE(r.Calculate());
    EXPECT_EQ(r.result.BasePointIndices(), (std::vector<int>{0, 4, 8}));
    const auto& res = *r.result.Result();
    EXPECT_EQ(res.PlaneB, 0.0f);
    // The line goes through (x = 0, height 0.0) and (x = 100, height 0.2), a slope of 0.002. At x
    // = 200 it reaches 0.4, so the third point, at 0.1, lies 0.3 below it.
    EXPECT_NEAR(res.PlaneA, 0.002f, 1e-7f);
    EXPECT_NEAR(r.Residual(0), 0.0f, 1e-7f);
    EXPECT_NEAR(r.Residual(4), 0.0f, 1e-7f);
    EXPECT_NEAR(r.Residual(8), -0.3f, 1e-6f);
    EXPECT_EQ(r.Residual(1), 0.0f);  // unmeasured points read 0
}

// A manual base that carries no line or plane (two points at one x, three points on one line of
// the grid): the least-squares reference of all points is used and the manual points are reported.
TEST(ResultModel, ManualBaseWithoutAReferenceFallsBackToLeastSquares) {
    const struct {
        const char* name;
        int columns, rows;
        std::vector<int> manual;
    } cases[] = {
        {"line, both base points at one x", 4, 1, {1, 2}},
        {"plane, base on the diagonal", 3, 3, {0, 4, 8}},
        {"plane, base in one row", 3, 3, {3, 4, 5}},
        {"plane, base in one column", 3, 3, {1, 4, 7}},
    };
    for (const auto& c : cases) {
        const bool straightness = c.rows == 1;
        MsrPoints points;
        for (int i = 0; i < c.columns * c.rows; ++i) {
            MsrPoint p;
            p.Index = i;
            p.Xpos = 100.0 * (i % c.columns);
            // The row sets y and the column sets x: at 3 columns, point 5 lies at x = 200, y = 80.
            p.Ypos = 80.0 * (i / c.columns);
            p.Value = HEIGHTS_3X3[i];
            points.push_back(p);
        }
        // A spacing too small to move a 32-bit position: columns 1 and 2 share their x.
        if (straightness) points[2].Xpos = points[1].Xpos;

        // The expected reference comes from the same fit routines run on the same points, which is
        // why the comparisons below can demand exact equality after rounding to 32 bits.
        double a = 0.0, b = 0.0, cOffset = 0.0;
        if (straightness) {
            const auto fit = LeastSquaresFit::FitLineLSM(points);
            a = fit.A;
            cOffset = fit.C;
        } else {
            const auto fit = LeastSquaresFit::FitPlaneLSM(points);
            a = fit.A;
            b = fit.B;
            cOffset = fit.C;
        }
        const auto outcome =
            ResultModel::CalculateWithAlgorithms(points, c.columns, c.rows, straightness, 1.0f, c.manual, true);
        EXPECT_EQ(outcome.BasePointIndices, c.manual) << c.name;
        EXPECT_EQ(outcome.Result->PlaneA, static_cast<float>(a)) << c.name;
        EXPECT_EQ(outcome.Result->PlaneB, static_cast<float>(b)) << c.name;
        EXPECT_EQ(outcome.Result->PlaneC, static_cast<float>(cOffset)) << c.name;
        for (const auto& p : points) {
            // The grouping of the sum matters: floating-point addition gives slightly different
            // results in another order, and the residuals are compared exactly.
            const double reference = straightness ? cOffset + a * p.Xpos : cOffset + (a * p.Xpos + b * p.Ypos);
            EXPECT_EQ(outcome.Result->Residuals[p.Index / c.columns][p.Index % c.columns],
                      static_cast<float>(p.Value - reference))
                << c.name << " point " << p.Index;
        }
    }
}

TEST(ResultModel, DisplayScaleAndSpread) {
    const struct {
        double middle;
        float max, flatness;
    } cases[] = {{0.4, 1.0f, 0.4f}, {-0.4, 1.0f, 0.4f}, {-1.7, 1.7f, 1.7f}};
    for (const auto& c : cases) {
        // Both base points have height 0, so the reference line is zero and the middle height is
        // itself the residual. Max is the larger of the passed 1.0 and the largest absolute
        // residual: 0.4 leaves it at 1.0, -1.7 raises it to 1.7. FlatnessT is highest minus lowest
        // residual, for example 0 - (-1.7) = 1.7.
        MsrPoints points = LinePoints({0.0, c.middle, 0.0});
        const auto outcome = ResultModel::CalculateWithAlgorithms(points, 3, 1, true, 1.0f, {0, 2}, true);
        EXPECT_FLOAT_EQ(outcome.Result->Max, c.max) << c.middle;
        EXPECT_FLOAT_EQ(outcome.Result->FlatnessT, c.flatness) << c.middle;
        EXPECT_EQ(outcome.BasePointIndices, (std::vector<int>{0, 2}));
    }
    // Without points the outcome still has the full shape, 2 rows of 4 zeros, with the passed
    // scale as Max and no base points.
    const auto empty = ResultModel::CalculateWithAlgorithms({}, 4, 2, false, 0.8f, {}, false);
    EXPECT_FLOAT_EQ(empty.Result->Max, 0.8f);
    EXPECT_EQ(empty.Result->FlatnessT, 0.0f);
    EXPECT_TRUE(empty.BasePointIndices.empty());
    EXPECT_EQ(empty.Result->Residuals, std::vector<std::vector<float>>(2, std::vector<float>(4, 0.0f)));
}

TEST(ResultModel, GradesAgainstTheTolerance) {
    Results r;
    const struct {
        float dz;
        Tolerance::Status status;
    } cases[] = {{0.3f, Tolerance::Status::Excellent},   {-0.31f, Tolerance::Status::Acceptable},
                 {1.0f, Tolerance::Status::Acceptable},  {1.01f, Tolerance::Status::Bad},
                 {-2.0f, Tolerance::Status::Bad},        {std::numeric_limits<float>::quiet_NaN(), Tolerance::Status::Bad}};
    // The sign is ignored and both limits belong to the better grade: 0.3 is still Excellent and
    // 1.0 still Acceptable. NaN is not within either limit and so grades as Bad.
    for (const auto& c : cases) EXPECT_EQ(r.result.GetStatus(c.dz), c.status) << c.dz;
}

TEST(ResultModel, ResultFollowsTheNumberOfMeasuredPoints) {
    Results r;
    EXPECT_FALSE(r.Calculate());  // nothing measured
    r.Grid(4, 4);
    r.MeasureAt({{0, 0, 0.1}, {1, 0, 0.2}, {3, 3, 0.3}});
    ASSERT_TRUE(r.Calculate());
    const auto shown = r.result.Result();
    // The point at (3, 3) falls outside the smaller grid, leaving two measured points where a
    // plane needs three. The result is hidden rather than deleted: returning to 4 x 4 shows the
    // same object again.
    r.Grid(3, 3);
    EXPECT_EQ(r.result.Result(), nullptr);
    EXPECT_FALSE(r.Calculate());
    r.Grid(4, 4);
    EXPECT_EQ(r.result.Result(), shown);
}

TEST(ResultModel, RequestsThatStopEarlyLeaveThePreviousResult) {
    Results r;
    r.Grid(3, 2);
    r.MeasureAll({0.1, 0.2, 0.0, 0.3, -0.1, 0.05});
    ASSERT_TRUE(r.Calculate());
    const auto shown = r.result.RawResult();
    // Three columns use the horizontal spacings 0 and 1, so zeroing spacing 1 makes the grid
    // incomplete and the request ends before it calculates.
    r.setup.SetDimensionValue(Geometry::DimensionAxisType::Horizontal, 1, 0.0f);
    EXPECT_TRUE(r.Calculate());  // the old result is still there
    EXPECT_EQ(r.result.RawResult(), shown);
}

TEST(ResultModel, NewResultsNotifyAndUnchangedBasePointsDoNot) {
    Results r;
    r.Grid(3, 3);
    r.MeasureAll(HEIGHTS_3X3);
    platform::Lifetime lifetime;
    int results = 0, bases = 0;
    platform::Autorun(lifetime, [&] {
        // The value is not used; reading it inside the Autorun is what ties the counter to later
        // changes.
        r.result.RawResult();
        ++results;
    });
    platform::Autorun(lifetime, [&] {
        r.result.BasePointIndices();
        ++bases;
    });
    ASSERT_TRUE(r.Calculate());
    ASSERT_TRUE(r.Calculate());
    // An Autorun runs once when it is created. Two calculations add two runs for the result, which
    // is a new object each time, but one for the base points, because the second calculation finds
    // the same list.
    EXPECT_EQ(results, 3);
    EXPECT_EQ(bases, 2);
}

// A slow calculation superseded by a quick one: only the quick one's outcome is applied, and the
// slow one stops.
TEST(ResultModel, OnlyTheLatestCalculationIsApplied) {
    Results r;
    r.Grid(20, 20);
    Geometry::MeasurementModel::Grid slow{}, quick{};
    // Heights within float rounding of one plane keep every triple in play: a long search.
    const auto plane = GeometryTesting::MakeGrid(20, 20, GeometryTesting::Spacing::Uniform,
                                                 GeometryTesting::Heights::AllEqual, 1);
    for (const auto& p : plane) slow[p.Index / 20][p.Index % 20] = static_cast<float>(p.Value);
    // Three cells are set, which at 20 columns are indices 0, 1 and 20, so they must be the base.
    // The slope along x is 0.5 / 100 = 0.005.
    quick[0][0] = 0.0f;
    quick[0][1] = 0.5f;
    quick[1][0] = 0.25f;

    // Both calculations are started before either is awaited, so the second supersedes the first
    // while it is under way.
    auto first = r.result.CalculateResult(slow);
    auto second = r.result.CalculateResult(quick);
    ASSERT_TRUE(r.Finish(second));
    // Waiting for the slow one as well matters: if its outcome were applied late, it would replace
    // the quick result before the checks below.
    ASSERT_TRUE(r.Finish(first));
    ASSERT_NE(r.result.RawResult(), nullptr);
    EXPECT_EQ(r.result.BasePointIndices(), (std::vector<int>{0, 1, 20}));
    EXPECT_FLOAT_EQ(r.result.RawResult()->PlaneC, 0.0f);
    EXPECT_NEAR(r.result.RawResult()->PlaneA, 0.005f, 1e-7f);
}

// Line calculations cannot be stopped, so both finish; whichever finishes last, only the one
// started last is applied, and it is applied once.
TEST(ResultModel, StaleOutcomeThatFinishesIsDropped) {
    Results r;
    r.Grid(4, 1);
    Geometry::MeasurementModel::Grid older{}, newer{};
    for (int c = 0; c < 4; ++c) {
        // The older line rises by 0.1 per column and the newer one is flat at 0.5, so the slope
        // and offset tell which outcome was applied.
        older[0][c] = 0.1f * static_cast<float>(c);
        newer[0][c] = 0.5f;
    }
    platform::Lifetime lifetime;
    std::vector<ResultModel::ResultPtr> applied;
    // The final false leaves out the value present at the start, so the list records just the
    // results applied from here on.
    platform::Reaction<ResultModel::ResultPtr>(
        lifetime, [&] { return r.result.RawResult(); }, [&](const auto& v) { applied.push_back(v); }, false);

    auto first = r.result.CalculateResult(older);
    auto second = r.result.CalculateResult(newer);
    ASSERT_TRUE(r.Finish(first));
    ASSERT_TRUE(r.Finish(second));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0]->PlaneA, 0.0f);
    EXPECT_FLOAT_EQ(applied[0]->PlaneC, 0.5f);
}

TEST(ResultModel, CancelledCalculationDoesNotFallBack) {
    MsrPoints points = GeometryTesting::MakeGrid(12, 12, GeometryTesting::Spacing::Uniform,
                                                 GeometryTesting::Heights::AllEqual, 3);
    // The flag is set before the call, so the plane search meets it at once. Cancellation must
    // surface as an exception and not count as a failed plane, which would lead on to least
    // squares.
    std::atomic<bool> cancel{true};
    EXPECT_THROW(ResultModel::CalculateWithAlgorithms(points, 12, 12, false, 1.0f, {}, false, &cancel),
                 platform::OperationCanceledException);
}

TEST(ResultModel, ModelEndingDuringACalculationAppliesNothing) {
    Results r;
    r.Grid(3, 3);
    r.MeasureAll(HEIGHTS_3X3);
    auto task = r.result.CalculateResultForCurrentMeasurements();
    // Ends the model between the start of the calculation and its completion. The task must still
    // finish, so that a waiting caller is released, but it reports false and publishes nothing.
    r.result.Destroy();
    ASSERT_TRUE(r.Finish(task));
    EXPECT_FALSE(task.Result());
    EXPECT_EQ(r.result.RawResult(), nullptr);
}
