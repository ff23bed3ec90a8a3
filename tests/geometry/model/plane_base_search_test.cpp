/*
 * Holds the fast plane-base search to the answer of the exhaustive one. The three-point solver is
 * compared first, coefficient by coefficient, because a difference in the last bit can turn a tie
 * between triples. ExpectSameChoice then runs both searches on generated grids and compares the
 * chosen triples as text. The remaining tests cover inputs without an answer, non-finite heights
 * and cancellation.
 */
#include "geometry/model/plane_base_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>

#include "geometry/model/base_fit_algorithms.h"
#include "platform/core/cancellation.h"
#include "tests/geometry/model/grid_points.h"
#include "tests/geometry/model/literal_plane_search.h"

using namespace Libraries::ArvixOpticAlgorithms::Geometry;
using GeometryTesting::Heights;
using GeometryTesting::LiteralPlaneBaseTriple;
using GeometryTesting::MakeGrid;
using GeometryTesting::Spacing;

namespace {

// Text makes a mismatch readable in the test output, and "none" lets an empty answer be compared
// like any other.
std::string Describe(const std::optional<std::array<int, 3>>& t) {
    if (!t) return "none";
    return std::to_string((*t)[0]) + "," + std::to_string((*t)[1]) + "," + std::to_string((*t)[2]);
}

void ExpectSameChoice(const MsrPoints& points, const std::string& what) {
    // Four threads only shorten the wait, since the reference merges its parts to the same triple
    // as a single pass.
    const auto literal = LiteralPlaneBaseTriple(points, 4);
    const auto fast = FindPlaneBaseTriple(points);
    EXPECT_EQ(Describe(fast), Describe(literal)) << what << " (" << points.size() << " points)";
}

}  // namespace

// The solver without allocation must give the allocating one's coefficients bit for bit, also for
// triples near the pivot limit and with rows the elimination leaves unreduced.
TEST(PlaneThroughThree, MatchesTheGeneralSolverBitForBit) {
    const Spacing spacings[] = {Spacing::Uniform, Spacing::Irregular, Spacing::Large, Spacing::Tiny};
    int solved = 0, singular = 0;
    for (Spacing spacing : spacings) {
        // 42 points give 74,088 ordered triples for each spacing. Order matters because it changes
        // the row swaps and so the rounding, and triples that repeat a point give equal rows and
        // hence singular systems.
        const MsrPoints points = MakeGrid(7, 6, spacing, Heights::Uniform, 11u + static_cast<unsigned>(spacing));
        for (size_t i = 0; i < points.size(); ++i) {
            for (size_t j = 0; j < points.size(); ++j) {
                for (size_t k = 0; k < points.size(); ++k) {
                    PlaneFit expected, actual;
                    const bool ok = BaseFitAlgorithms::TryFitPlaneFromThreePoints(points[i], points[j], points[k], expected);
                    ASSERT_EQ(SolvePlaneThroughThree(points[i], points[j], points[k], actual), ok);
                    // Comparing bits also tells 0.0 from -0.0, which == would not. The
                    // coefficients must agree after a failed solve as well.
                    ASSERT_EQ(std::bit_cast<uint64_t>(actual.A), std::bit_cast<uint64_t>(expected.A));
                    ASSERT_EQ(std::bit_cast<uint64_t>(actual.B), std::bit_cast<uint64_t>(expected.B));
                    ASSERT_EQ(std::bit_cast<uint64_t>(actual.C), std::bit_cast<uint64_t>(expected.C));
                    (ok ? solved : singular)++;
                }
            }
        }
    }
    // Both outcomes must have occurred, otherwise one side of the comparison would pass without
    // being tested.
    EXPECT_GT(solved, 0);
    EXPECT_GT(singular, 0);
}

// Small and middle grids of every kind: spacings from ordinary to far below the pivot limit,
// heights from continuous to a few levels (exact ties), mirrored rows (ties only up to
// rounding), exact and nearly exact planes (every sum is rounding noise), and holes.
TEST(PlaneBaseSearch, ChoosesWhatTheExhaustiveSearchChoosesOnManyGrids) {
    const Spacing spacings[] = {Spacing::Uniform, Spacing::Irregular, Spacing::Large, Spacing::Tiny};
    const Heights heights[] = {Heights::Uniform, Heights::Integers,  Heights::Halves,
                               Heights::Tenths,  Heights::AllEqual,  Heights::Planar,
                               Heights::Mirrored, Heights::Offset,   Heights::NearPlanar};
    // Eight sizes, four spacings and nine height kinds make 288 grids. The 3 x 1 row has no plane,
    // so there both searches must report none.
    const struct {
        int columns, rows;
        double share;
    } sizes[] = {{3, 1, 1.0}, {2, 2, 1.0}, {3, 2, 1.0}, {4, 4, 1.0}, {5, 3, 0.7}, {7, 7, 1.0}, {9, 6, 0.6}, {10, 10, 1.0}};
    unsigned seed = 1;
    for (const auto& size : sizes) {
        for (Spacing spacing : spacings) {
            for (Heights kind : heights) {
                // The seed advances for each combination, skipped ones included, so the seed in a
                // failure message rebuilds exactly that grid.
                const MsrPoints points = MakeGrid(size.columns, size.rows, spacing, kind, seed++, size.share);
                if (points.size() < 3) continue;
                ExpectSameChoice(points, "grid " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                                             " spacing " + std::to_string(static_cast<int>(spacing)) + " heights " +
                                             std::to_string(static_cast<int>(kind)) + " seed " + std::to_string(seed - 1));
            }
        }
    }
}

// 400 points have 10,586,800 triples, and the reference sums 400 errors for nearly all of them, so
// another case here costs billions of terms.
TEST(PlaneBaseSearch, ChoosesWhatTheExhaustiveSearchChoosesOnFullGrids) {
    const struct {
        Spacing spacing;
        Heights heights;
        unsigned seed;
    } cases[] = {
        {Spacing::Uniform, Heights::Uniform, 101},   {Spacing::Irregular, Heights::Uniform, 102},
        {Spacing::Uniform, Heights::Integers, 103},  {Spacing::Uniform, Heights::Halves, 104},
        {Spacing::Irregular, Heights::Mirrored, 105},
    };
    for (const auto& c : cases) {
        const MsrPoints points = MakeGrid(20, 20, c.spacing, c.heights, c.seed);
        ExpectSameChoice(points, "20x20 seed " + std::to_string(c.seed));
    }
}

TEST(PlaneBaseSearch, PointsOnOneLineHaveNoTriple) {
    // A single row has y = 0 throughout, so the y column never offers a pivot, whatever the
    // heights are.
    MsrPoints row = MakeGrid(6, 1, Spacing::Uniform, Heights::Uniform, 7);
    EXPECT_FALSE(FindPlaneBaseTriple(row).has_value());
    EXPECT_FALSE(LiteralPlaneBaseTriple(row).has_value());
}

TEST(PlaneBaseSearch, NonFiniteHeightsBehaveAsInTheExhaustiveSearch) {
    MsrPoints points = MakeGrid(4, 4, Spacing::Uniform, Heights::Uniform, 8);
    // Each sum runs over all points, so one NaN height spoils every triple and not just those that
    // use the point.
    points[5].Value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Describe(FindPlaneBaseTriple(points)), Describe(LiteralPlaneBaseTriple(points)));
    EXPECT_EQ(Describe(FindPlaneBaseTriple(points)), "none");  // every sum is NaN
    // Now the sums are infinite or NaN. Neither is below the infinity the reference starts from,
    // so it again finds no triple.
    points[5].Value = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Describe(FindPlaneBaseTriple(points)), Describe(LiteralPlaneBaseTriple(points)));
}

TEST(PlaneBaseSearch, StopsWhenCancelled) {
    const MsrPoints points = MakeGrid(12, 12, Spacing::Uniform, Heights::AllEqual, 9);
    std::atomic<bool> cancel{true};
    // The flag is already set when the search starts, so the exception does not depend on timing.
    // The same flag is then cleared to show that passing one does not by itself stop a search.
    EXPECT_THROW(FindPlaneBaseTriple(points, &cancel), platform::OperationCanceledException);
    cancel = false;
    EXPECT_TRUE(FindPlaneBaseTriple(points, &cancel).has_value());
}
