/*
 * Checks how the grid set-up stores its size and the spacings between neighbouring points, and how
 * it judges them complete, along with the tolerance used for grading. An axis with n points uses
 * its first n - 1 spacings, while further stored ones keep their values without counting. The
 * straightness mode, the completeness check and the next spacing to enter follow from the current
 * size and those values.
 */
#include "geometry/model/setup_model.h"

#include <gtest/gtest.h>

#include "geometry/model/tolerance_model.h"
#include "platform/core/reactive.h"

using Geometry::DimensionAxisType;
using Geometry::SetupModel;

namespace {

// Enters 50 for the spacings the given size uses, one fewer than the points on each axis; an axis
// of one point gets none. Spacings beyond the size are left as they were.
void Fill(SetupModel& setup, int columns, int rows) {
    setup.SetHorizontalLength(columns);
    setup.SetVerticalLength(rows);
    for (int i = 0; i < columns - 1; ++i) setup.SetDimensionValue(DimensionAxisType::Horizontal, i, 50.0f);
    for (int i = 0; i < rows - 1; ++i) setup.SetDimensionValue(DimensionAxisType::Vertical, i, 50.0f);
}

}  // namespace

TEST(SetupModel, StartsAsTwoByTwoWithoutSpacings) {
    SetupModel setup;
    EXPECT_EQ(setup.HorizontalLength(), 2);
    EXPECT_EQ(setup.VerticalLength(), 2);
    // The lists have a fixed length whatever the current size: 19 spacings are enough for 20
    // points in a row.
    EXPECT_EQ(setup.HorizontalDimensions(), std::vector<float>(19, 0.0f));
    EXPECT_EQ(setup.VerticalDimensions(), std::vector<float>(19, 0.0f));
    EXPECT_FALSE(setup.IsStraightnessMode());
    EXPECT_FALSE(setup.IsDimensionsFilled());
    // Constructing a model does not make it the shared instance. Initialize registers it and
    // Destroy withdraws it, so tests can create models freely without disturbing one another.
    EXPECT_EQ(SetupModel::Instance(), nullptr);
    setup.Initialize();
    EXPECT_EQ(SetupModel::Instance(), &setup);
    setup.Destroy();
    EXPECT_EQ(SetupModel::Instance(), nullptr);
}

TEST(SetupModel, OneRowIsStraightnessAndOneColumnIsNot) {
    const struct {
        int columns, rows;
        bool straightness;
    } cases[] = {{5, 1, true}, {1, 1, true}, {1, 2, false}, {20, 20, false}};
    // One model serves all the cases, so the mode must follow each change of size and not stick at
    // an earlier answer.
    SetupModel setup;
    for (const auto& c : cases) {
        setup.SetHorizontalLength(c.columns);
        setup.SetVerticalLength(c.rows);
        EXPECT_EQ(setup.IsStraightnessMode(), c.straightness) << c.columns << "x" << c.rows;
    }
}

TEST(SetupModel, SpacingsAreWrittenByAxisAndOutOfRangeIdsIgnored) {
    SetupModel setup;
    platform::Lifetime lifetime;
    int horizontalChanges = 0;
    // The last argument suppresses the call for the starting value, so the counter shows changes
    // alone.
    platform::Reaction<std::vector<float>>(
        lifetime, [&] { return setup.HorizontalDimensions(); }, [&](const auto&) { ++horizontalChanges; }, false);

    setup.SetDimensionValue(DimensionAxisType::Vertical, 3, 12.5f);
    setup.SetDimensionValue(DimensionAxisType::Horizontal, 0, 7.0f);
    setup.SetDimensionValue(DimensionAxisType::Horizontal, 18, 9.0f);
    // The valid ids run from 0 to 18. Both neighbours of that range are tried: writing there does
    // nothing, and reading there gives 0.
    setup.SetDimensionValue(DimensionAxisType::Horizontal, -1, 1.0f);
    setup.SetDimensionValue(DimensionAxisType::Horizontal, 19, 1.0f);

    EXPECT_EQ(setup.GetDimensionValue(DimensionAxisType::Vertical, 3), 12.5f);
    // The vertical write to id 3 must not show up under the same id on the other axis.
    EXPECT_EQ(setup.GetDimensionValue(DimensionAxisType::Horizontal, 3), 0.0f);
    EXPECT_EQ(setup.GetDimensionValue(DimensionAxisType::Horizontal, 0), 7.0f);
    EXPECT_EQ(setup.GetDimensionValue(DimensionAxisType::Horizontal, 18), 9.0f);
    EXPECT_EQ(setup.GetDimensionValue(DimensionAxisType::Horizontal, -1), 0.0f);
    EXPECT_EQ(setup.GetDimensionValue(DimensionAxisType::Horizontal, 19), 0.0f);
    // The two changes are ids 0 and 18. The vertical write and the two out-of-range writes leave
    // the horizontal list alone and notify nobody.
    EXPECT_EQ(horizontalChanges, 2);
    EXPECT_EQ(setup.HorizontalDimensions().size(), 19u);
}

TEST(SetupModel, SpacingsInUseAndCompleteness) {
    SetupModel setup;
    Fill(setup, 4, 3);
    EXPECT_EQ(setup.GetDimensionCount(DimensionAxisType::Horizontal), 3);
    EXPECT_EQ(setup.GetDimensionCount(DimensionAxisType::Vertical), 2);
    EXPECT_TRUE(setup.IsDimensionsFilled());

    // Shrinking keeps the spacings beyond the grid; growing over an unentered one is incomplete.
    setup.SetHorizontalLength(2);
    EXPECT_EQ(setup.GetDimensionValue(DimensionAxisType::Horizontal, 2), 50.0f);
    EXPECT_TRUE(setup.IsDimensionsFilled());
    // Five columns use spacings 0 to 3, and spacing 3 was never entered. Going back to four
    // columns puts it out of use again, so the grid is complete once more.
    setup.SetHorizontalLength(5);
    EXPECT_FALSE(setup.IsDimensionsFilled());
    setup.SetHorizontalLength(4);
    EXPECT_TRUE(setup.IsDimensionsFilled());

    // A spacing must be positive to count as entered; a negative one is stored but leaves the grid
    // incomplete.
    setup.SetDimensionValue(DimensionAxisType::Vertical, 1, -2.0f);
    EXPECT_FALSE(setup.IsDimensionsFilled());

    // A single point has no spacings, so nothing can be missing, and the negative vertical value
    // left from above no longer counts.
    setup.SetHorizontalLength(1);
    setup.SetVerticalLength(1);
    EXPECT_EQ(setup.GetDimensionCount(DimensionAxisType::Horizontal), 0);
    EXPECT_EQ(setup.GetDimensionCount(DimensionAxisType::Vertical), 0);
    EXPECT_TRUE(setup.IsDimensionsFilled());
    // The count stops at 0 where length minus one would give -1.
    setup.SetHorizontalLength(0);
    EXPECT_EQ(setup.GetDimensionCount(DimensionAxisType::Horizontal), 0);
}

// The horizontal axis is searched before the vertical one, and the lowest missing id wins. When
// nothing is missing the answer is the first spacing of the grid: horizontal 0, or vertical 0 if
// there is a single column. A single point has none, which is reported as id -1.
TEST(SetupModel, SpacingToEnterNext) {
    const struct {
        const char* name;
        int columns, rows;
        std::vector<std::pair<DimensionAxisType, int>> missing;
        std::pair<DimensionAxisType, int> expected;
    } cases[] = {
        {"one point", 1, 1, {}, {DimensionAxisType::Horizontal, -1}},
        {"one column, all entered", 1, 4, {}, {DimensionAxisType::Vertical, 0}},
        {"3 x 3, second vertical missing", 3, 3, {{DimensionAxisType::Vertical, 1}}, {DimensionAxisType::Vertical, 1}},
        {"horizontal before vertical", 3, 3, {{DimensionAxisType::Vertical, 0}, {DimensionAxisType::Horizontal, 1}},
         {DimensionAxisType::Horizontal, 1}},
        {"all entered", 3, 3, {}, {DimensionAxisType::Horizontal, 0}},
    };
    for (const auto& c : cases) {
        SetupModel setup;
        Fill(setup, c.columns, c.rows);
        // Zero marks a spacing as not entered, so the case is built by filling the whole grid and
        // then clearing the listed ones.
        for (auto [axis, id] : c.missing) setup.SetDimensionValue(axis, id, 0.0f);
        EXPECT_EQ(setup.GetUnFilledDimension(), c.expected) << c.name;
    }
}

TEST(ToleranceModel, DefaultToleranceAndReplacement) {
    Geometry::ToleranceModel model;
    ASSERT_NE(model.Current(), nullptr);
    EXPECT_EQ(model.Current()->Name, "default");
    EXPECT_FLOAT_EQ(model.Current()->Excellent, 0.3f);
    EXPECT_FLOAT_EQ(model.Current()->Acceptable, 1.0f);

    platform::Lifetime lifetime;
    int changes = 0;
    platform::Autorun(lifetime, [&] {
        model.Current();
        ++changes;
    });
    // Setting the object that is already current is not a change, so the count stays at the
    // Autorun's first run. A different object counts as one.
    model.SetCurrent(model.Current());
    EXPECT_EQ(changes, 1);
    model.SetCurrent(std::make_shared<Geometry::Tolerance>());
    EXPECT_EQ(changes, 2);
}
