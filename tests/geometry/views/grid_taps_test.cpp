// Taps on the geometry grid view: where a tap lands, what a press must not do to stay a tap, and
// where a tap goes on each screen. Also the measuring head's placement over the current point
// while the grid changes size.
#include <gtest/gtest.h>

#include "geometry/views/measuring_head_placement.h"
#include "tests/geometry/views/flatness_view_fixture.h"

using namespace Geometry;
using namespace GeometryTesting;
namespace s3 = platform::scene3d;

namespace {

// A 5 x 3 plate without padding or fitting: with 6 x 4 points the step is exactly 1 along both
// axes, the first laid-out column at x = -2.5 and the first row at z = -1.5.
struct ExactGrid : FlatnessViewRig {
    ExactGrid()
        : FlatnessViewRig([](FlatnessScene& c, FlatnessView::SceneParts& parts) {
              c.Platform->SetLocalScale({5, 0.1f, 3});
              parts.Padding = 0;
              parts.MinMarginPoints = 0;
              parts.MaxMarginPoints = 0;
          }) {
        Grid(6, 4);
        view.SetSize(6, 4);
        view.SetTapTargets({[this] { return resultActive; },
                            [this](DimensionField& f) { fieldsActivated.push_back(&f); },
                            [this](GridPoint p) { pointsActivated.push_back(p); }});
    }

    // What the ray caster reports for a tap straight down onto the world point (x, z).
    std::optional<FlatnessView::PointerHit> HitAt(float x, float z) {
        auto hit = scene.Raycast({{x, 5, z}, {0, -1, 0}}, 50, scene.LayerMask({"Dimensions"}));
        if (!hit) return std::nullopt;
        return FlatnessView::PointerHit{hit->HitNode, hit->Point};
    }
    void Tap(std::optional<FlatnessView::PointerHit> hit, s3::Vec2 from = {100, 100}, s3::Vec2 to = {100, 100}) {
        view.OnPointerDown(from);
        view.OnDrag(to);
        view.OnPointerUp(to, hit);
    }

    bool resultActive = false;
    std::vector<DimensionField*> fieldsActivated;
    std::vector<GridPoint> pointsActivated;
};

}  // namespace

TEST(GridTaps, TapPositionsMapToTheNearestPointWithHalfwayGoingToTheEvenColumn) {
    ExactGrid g;
    ASSERT_FLOAT_EQ(g.view.GridStep().x, 1.0f);
    ASSERT_FLOAT_EQ(g.view.GridStartPos().x, -2.5f);
    ASSERT_FLOAT_EQ(g.view.GridStartPos().z, -1.5f);
    struct Case {
        float x, z;
        GridPoint expected;
    };
    const Case cases[] = {
        {0.0f, -1.5f, {3, 0}},   // column quotient 2.5 -> laid-out column 2
        {1.0f, -1.5f, {1, 0}},   // 3.5 -> 4
        {-3.0f, -1.5f, {5, 0}},  // -0.5 -> 0
        {9.0f, 7.0f, {0, 3}},    // beyond the grid: the nearest corner
        {-2.4f, 0.0f, {5, 2}},   // row quotient 1.5 -> 2
        {-2.4f, -1.0f, {5, 0}},  // 0.5 -> 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.view.TapIndex({c.x, 0, c.z}), c.expected) << c.x << "," << c.z;
    }
    // Every point's own position maps back to it.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(g.view.TapIndex(g.At(x, y)), (GridPoint{x, y}));
    }
}

TEST(GridTaps, SingleColumnOrRowTakesEveryTap) {
    FlatnessViewRig rig;
    rig.view.SetSize(1, 3);
    EXPECT_EQ(rig.view.TapIndex({5, 0, rig.At(0, 2).z}).Column, 0);
    EXPECT_EQ(rig.view.TapIndex({-5, 0, rig.At(0, 2).z}), (GridPoint{0, 2}));
    rig.view.SetSize(4, 1);
    EXPECT_EQ(rig.view.TapIndex({rig.At(3, 0).x, 0, 9}), (GridPoint{3, 0}));
}

TEST(GridTaps, APressThatMovesMoreThanTenPixelsIsNoTap) {
    ExactGrid g;
    const auto hit = g.HitAt(g.At(2, 1).x, g.At(2, 1).z);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Object, g.content->Platform);
    g.Tap(hit, {100, 100}, {110, 100});  // exactly 10 px
    ASSERT_EQ(g.pointsActivated.size(), 1u);
    EXPECT_EQ(g.pointsActivated[0], (GridPoint{2, 1}));
    g.Tap(hit, {100, 100}, {108, 106.1f});  // just over
    EXPECT_EQ(g.pointsActivated.size(), 1u);
    g.view.SetClickEnabled(false);
    g.Tap(hit);
    EXPECT_EQ(g.pointsActivated.size(), 1u);
    g.view.SetClickEnabled(true);
    g.Tap(hit);
    EXPECT_EQ(g.pointsActivated.size(), 2u);
    g.Tap(std::nullopt);  // nothing under the pointer
    EXPECT_EQ(g.pointsActivated.size(), 2u);
}

TEST(GridTaps, FieldsAlwaysTakeTapsButPointsWaitForEverySpacing) {
    ExactGrid g;
    g.setup.SetDimensionValue(DimensionAxisType::Vertical, 1, 0);  // one spacing missing
    ASSERT_FALSE(g.setup.IsDimensionsFilled());
    DimensionField* field = g.view.GetDimensionField(DimensionField::AxisType::Vertical, 1);
    const s3::Vec3 at = field->GetNode().WorldPosition();
    const auto fieldHit = g.HitAt(at.x, at.z);
    ASSERT_TRUE(fieldHit.has_value());
    g.Tap(fieldHit);
    ASSERT_EQ(g.fieldsActivated.size(), 1u);
    EXPECT_EQ(g.fieldsActivated[0], field);

    g.Tap(g.HitAt(0, 0));
    EXPECT_TRUE(g.pointsActivated.empty());
    g.setup.SetDimensionValue(DimensionAxisType::Vertical, 1, 50);
    g.Tap(g.HitAt(0, 0));
    EXPECT_EQ(g.pointsActivated.size(), 1u);
    EXPECT_EQ(g.fieldsActivated.size(), 1u);
}

TEST(GridTaps, OnTheResultScreenATapPicksTheCurrentPointOrABasePoint) {
    ExactGrid g;
    g.MeasureAll(std::vector<double>(24, 0.0));
    g.resultActive = true;
    const s3::Vec3 p = g.At(4, 2);
    g.Tap(g.HitAt(p.x, p.z));
    EXPECT_EQ(g.measurement.CurrentMeasurementPoint(), (GridPoint{4, 2}));
    EXPECT_TRUE(g.pointsActivated.empty());
    EXPECT_TRUE(g.result.ManualBasePointIndices().empty());

    g.result.SetBasePointSelectionMode(true);
    const s3::Vec3 q = g.At(1, 3);
    g.Tap(g.HitAt(q.x, q.z));
    const auto& manual = g.result.ManualBasePointIndices();
    EXPECT_NE(std::find(manual.begin(), manual.end(), 1 + 6 * 3), manual.end());
    EXPECT_EQ(g.measurement.CurrentMeasurementPoint(), (GridPoint{4, 2}));
    EXPECT_TRUE(g.pointsActivated.empty());

    // Without a result screen the same tap opens the measurement screen on the point.
    g.resultActive = false;
    g.Tap(g.HitAt(q.x, q.z));
    ASSERT_EQ(g.pointsActivated.size(), 1u);
    EXPECT_EQ(g.pointsActivated[0], (GridPoint{1, 3}));
}

TEST(MeasuringHead, FollowsThePointAndWaitsForTheRebuildWhenTheGridShrinksUnderIt) {
    FlatnessViewRig rig;
    s3::Node& head = rig.scene.CreateNode("Head");
    MeasuringHeadPlacement placement(rig.view, head);
    const s3::Vec3 lift = s3::Vec3::Up() * MeasuringHeadPlacement::HEAD_LIFT;
    rig.view.SetSize(4, 4);

    placement.MoveHeadToPoint({3, 3});
    rig.clock.Advance(320);
    EXPECT_EQ(head.WorldPosition(), rig.At(3, 3) + lift);

    // The grid shrinks under the point: the head stays, nothing is read outside the grid.
    rig.view.SetSize(2, 2);
    const s3::Vec3 stayed = head.WorldPosition();
    placement.MoveHeadToPoint({3, 3});
    EXPECT_TRUE(placement.IsMovePending());
    rig.clock.Advance(320);
    EXPECT_EQ(head.WorldPosition(), stayed);

    // Once the grid holds it again, the move is redone at the point's new position.
    rig.view.SetSize(5, 5);
    EXPECT_FALSE(placement.IsMovePending());
    rig.clock.Advance(320);
    EXPECT_EQ(head.WorldPosition(), rig.At(3, 3) + lift);

    // A move asked for before the view lays out a new size lands where the rebuild puts the point.
    placement.MoveHeadToPoint({1, 1});
    rig.view.SetSize(3, 3);
    rig.clock.Advance(320);
    EXPECT_EQ(head.WorldPosition(), rig.At(1, 1) + lift);

    // No current point: the head is not moved.
    placement.MoveHeadToPoint({-1, -1});
    rig.clock.Advance(320);
    EXPECT_EQ(head.WorldPosition(), rig.At(1, 1) + lift);
}

TEST(MeasuringHead, JumpsWhileHiddenAndGlidesWhileShown) {
    FlatnessViewRig rig;
    s3::Node& head = rig.scene.CreateNode("Head", false);
    MeasuringHeadPlacement placement(rig.view, head);
    const s3::Vec3 lift = s3::Vec3::Up() * MeasuringHeadPlacement::HEAD_LIFT;
    placement.MoveHeadToPoint({1, 1});
    EXPECT_EQ(head.WorldPosition(), rig.At(1, 1) + lift);
    head.SetActive(true);
    placement.MoveHeadToPoint({0, 0});
    rig.clock.Advance(150);
    const s3::Vec3 mid = head.WorldPosition();
    EXPECT_GT(s3::Vec3::Distance(mid, rig.At(1, 1) + lift), 0.01f);
    EXPECT_GT(s3::Vec3::Distance(mid, rig.At(0, 0) + lift), 0.01f);
    rig.clock.Advance(200);
    EXPECT_EQ(head.WorldPosition(), rig.At(0, 0) + lift);
}
