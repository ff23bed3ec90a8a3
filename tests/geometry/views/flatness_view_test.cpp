// The geometry grid view without rendering: names and positions of the points, the platform fit,
// spacing fields, readings and base-point marks, pooling, the translucent plate, and taps.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/geometry/views/flatness_view_fixture.h"

using namespace Geometry;
using namespace GeometryTesting;
namespace s3 = platform::scene3d;
using Point = FlatnessView::Point;
using Axis = DimensionField::AxisType;

namespace {

// Counts direct children by their own active flag, so pooled nodes that are switched off are left
// out and the container's own state plays no part.
int ActiveChildren(const s3::Node& container) {
    int n = 0;
    for (const auto& c : container.Children()) n += c->ActiveSelf() ? 1 : 0;
    return n;
}

}  // namespace

// Without a SetSize call the view starts at 2 x 2. Grid points are written {column, row}, both
// counted from 0, so {1, 0} is the second column of the first row.
TEST(FlatnessViewLayout, DefaultGridNamesPointsAndRunsColumnsAgainstWorldX) {
    FlatnessViewRig rig;
    FlatnessView& view = rig.view;
    ASSERT_EQ(view.HorizontalSize(), 2);
    ASSERT_EQ(view.VerticalSize(), 2);
    EXPECT_EQ(view.GetPointData({0, 0})->Label->Text(), "A1");
    EXPECT_EQ(view.GetPointData({1, 0})->Label->Text(), "A2");
    EXPECT_EQ(view.GetPointData({0, 1})->Label->Text(), "B1");
    EXPECT_EQ(view.GetPointData({1, 1})->Label->Text(), "B2");
    EXPECT_EQ(view.GetPointData({1, 1})->Transform->Name(), "B2");
    // The letter comes from the row and the number is the column plus one: {4, 2} gives C for row
    // 2 and 5 for column 4. GetPointName needs no view, so it also names points beyond the current
    // grid.
    EXPECT_EQ(Point::GetPointName({4, 2}), "C5");
    EXPECT_EQ(Point::GetPointName({19, 19}), "T20");
    // Row 0: the point with the smaller world x is A2; rows run along +z.
    EXPECT_LT(rig.At(1, 0).x, rig.At(0, 0).x);
    EXPECT_LT(rig.At(0, 0).z, rig.At(0, 1).z);

    // Points stand on the top face, padding inside the platform's edges.
    const s3::Bounds b = view.PlatformRenderer()->WorldBounds();
    EXPECT_NEAR(rig.At(0, 0).y, b.Max().y + 0.001f, 1e-5f);
    // Column 0 sits at the platform's larger x edge and the last column at the smaller one,
    // because columns run against world x. The padding is 0.037 on each side.
    EXPECT_NEAR(rig.At(0, 0).x, b.Max().x - 0.037f, 1e-5f);
    EXPECT_NEAR(rig.At(1, 1).x, b.Min().x + 0.037f, 1e-5f);
    EXPECT_NEAR(rig.At(1, 1).z, b.Max().z - 0.037f, 1e-5f);
    // Two columns have a single gap, which spans the width less both paddings, 2 * 0.037 = 0.074.
    EXPECT_NEAR(view.GridStep().x, b.Size().x - 0.074f, 1e-5f);

    // One step outside each of the four sides. Both lookups report a missing point, as null or as
    // an empty optional, so callers can test an index before using it.
    for (GridPoint outside : {GridPoint{-1, 0}, GridPoint{0, -1}, GridPoint{2, 0}, GridPoint{0, 2}}) {
        EXPECT_EQ(view.GetPointData(outside), nullptr);
        EXPECT_FALSE(view.FindPointPosition(outside).has_value());
    }
}

// Each case starts from the size the previous one left, so the order of the table matters. A size
// of zero or less keeps the current value on that axis alone: {0, 5} on a 2 x 2 grid gives 2 x 5.
TEST(FlatnessViewLayout, SizeChangesRebuildOnlyWhenAPositiveValueDiffers) {
    FlatnessViewRig rig;
    int rebuilds = 0;
    // The handler holds a reference to the local counter, which is destroyed before the rig, so
    // the subscription is undone at the end of the test.
    auto undo = rig.view.LayoutRebuilt().Subscribe([&] { ++rebuilds; });
    struct Case {
        int h, v;
        int expectH, expectV;
        bool rebuilt;
    };
    const Case cases[] = {
        {0, 5, 2, 5, true},    // only the vertical size
        {2, 5, 2, 5, false},   // unchanged
        {-3, 0, 2, 5, false},  // nothing positive
        {4, 3, 4, 3, true},
    };
    for (const Case& c : cases) {
        const int before = rebuilds;
        rig.view.SetSize(c.h, c.v);
        EXPECT_EQ(rig.view.HorizontalSize(), c.expectH) << c.h << "x" << c.v;
        EXPECT_EQ(rig.view.VerticalSize(), c.expectV) << c.h << "x" << c.v;
        EXPECT_EQ(rebuilds - before, c.rebuilt ? 1 : 0) << c.h << "x" << c.v;
        // The grid is stored row by row: the outer size is the vertical one and each inner size
        // the horizontal one.
        ASSERT_EQ(static_cast<int>(rig.view.PointsGrid().size()), c.expectV);
        for (const auto& row : rig.view.PointsGrid()) {
            ASSERT_EQ(static_cast<int>(row.size()), c.expectH);
            for (Point* p : row) ASSERT_NE(p, nullptr);
        }
        // Nodes left over from a larger grid must be inactive, otherwise the count would exceed
        // columns times rows.
        EXPECT_EQ(ActiveChildren(*rig.content->PointsContainer), c.expectH * c.expectV);
    }
    undo();
}

// A line of n points has n - 1 gaps and so n - 1 spacing fields: 1 x 4 gives three vertical fields
// and no horizontal one. The step along the single-point axis is 0 and the point takes the
// platform's centre there.
TEST(FlatnessViewLayout, SingleRowOrColumnLiesOnTheCentreLineWithoutFieldsAlongIt) {
    FlatnessViewRig rig;
    rig.view.SetSize(1, 4);
    const s3::Vec3 c = rig.view.PlatformRenderer()->WorldBounds().Center;
    EXPECT_EQ(rig.view.GridStep().x, 0.0f);
    for (int y = 0; y < 4; ++y) EXPECT_NEAR(rig.At(0, y).x, c.x, 1e-6f);
    EXPECT_TRUE(rig.view.HorizontalDimensionFields().empty());
    EXPECT_EQ(rig.view.VerticalDimensionFields().size(), 3u);

    rig.view.SetSize(5, 1);
    EXPECT_EQ(rig.view.GridStep().y, 0.0f);
    for (int x = 0; x < 5; ++x) EXPECT_NEAR(rig.At(x, 0).z, c.z, 1e-6f);
    EXPECT_EQ(rig.view.HorizontalDimensionFields().size(), 4u);
    EXPECT_TRUE(rig.view.VerticalDimensionFields().empty());
    EXPECT_EQ(rig.view.GetDimensionField(Axis::Vertical, 0), nullptr);
}

TEST(FlatnessViewLayout, PlatformGrowsForCrowdedPointsAndShrinksNoLowerThanHalf) {
    // The content's platform is 2 x 1.5 units; padding 2 x 0.037.
    struct Case {
        int h;
        float sx;
    };
    // The factor is relative to the content's width of 2. Four columns leave gaps of (2 - 0.074) /
    // 3 = 0.642, within 0.2 to 0.76, so nothing changes. Twenty would leave about 0.101, so the
    // width grows to 19 * 0.2 + 0.074 = 3.874.
    const Case cases[] = {
        {1, 1.0f},                     // no spacing: unchanged
        {2, 0.5f},                     // one gap of at most 0.76 would be 0.417: held at half
        {3, (2 * 0.76f + 0.074f) / 2},  // two gaps of 0.76
        {4, 1.0f},                     // gaps between the limits
        {20, (19 * 0.2f + 0.074f) / 2}, // 19 gaps of at least 0.2
    };
    for (const Case& c : cases) {
        // A new rig for each case, so that every fit starts from the content's own platform size
        // and not from an earlier fit.
        FlatnessViewRig rig;
        rig.view.SetSize(c.h, 1);
        EXPECT_NEAR(rig.content->Platform->LocalScale().x, c.sx * 2.0f, 1e-5f) << c.h;
        EXPECT_NEAR(rig.content->Platform->LocalScale().y, 0.1f, 1e-7f);
        // A single column has a step of 0, so the lower limit on gaps applies from two columns on.
        if (c.h >= 2) {
            EXPECT_GE(rig.view.GridStep().x, 0.2f - 1e-5f) << c.h;
        }
    }
}

TEST(FlatnessViewLayout, SpacingFieldsSitBetweenGridLinesAndShowTheSpacings) {
    FlatnessViewRig rig;
    rig.setup.SetDimensionValue(DimensionAxisType::Horizontal, 0, 150.0f);
    rig.setup.SetDimensionValue(DimensionAxisType::Horizontal, 1, 12.5f);
    rig.view.SetSize(3, 3);
    FlatnessView& view = rig.view;
    ASSERT_EQ(view.HorizontalDimensionFields().size(), 2u);
    ASSERT_EQ(view.VerticalDimensionFields().size(), 2u);
    // The texts drop needless decimals: 150.0 reads "150" while 12.5 keeps its fraction. A
    // vertical spacing this test does not set reads "0".
    EXPECT_EQ(view.GetDimensionField(Axis::Horizontal, 0)->Value(), "150");
    EXPECT_EQ(view.GetDimensionField(Axis::Horizontal, 1)->Value(), "12.5");
    EXPECT_EQ(view.GetDimensionField(Axis::Vertical, 1)->Value(), "0");
    EXPECT_EQ(view.GetDimensionField(Axis::Horizontal, 2), nullptr);
    EXPECT_EQ(view.GetDimensionField(Axis::Horizontal, -1), nullptr);

    DimensionField* h1 = view.GetDimensionField(Axis::Horizontal, 1);
    EXPECT_EQ(h1->Id(), 1);
    EXPECT_EQ(h1->Axis(), Axis::Horizontal);
    // Field 1 lies between columns 1 and 2. Its start point belongs to column 2, which has the
    // smaller world x, so the field runs along +x although the column numbers fall.
    const s3::Vec3 a = rig.At(2, 0), b = rig.At(1, 0);
    EXPECT_NEAR(h1->GetNode().WorldPosition().x, (a.x + b.x) / 2, 1e-5f);
    // Horizontal fields lie 0.16 outside row 0 towards -z, and vertical fields lie 0.16 outside
    // column 0 towards +x.
    EXPECT_NEAR(h1->GetNode().WorldPosition().z, a.z - 0.16f, 1e-5f);
    EXPECT_NEAR(h1->DimensionStartPoint()->WorldPosition().x, a.x, 1e-5f);
    EXPECT_NEAR(h1->DimensionEndPoint()->WorldPosition().x, b.x, 1e-5f);

    DimensionField* v0 = view.GetDimensionField(Axis::Vertical, 0);
    EXPECT_NEAR(v0->GetNode().WorldPosition().x, rig.At(0, 0).x + 0.16f, 1e-5f);
    EXPECT_NEAR(v0->GetNode().WorldPosition().z, (rig.At(0, 0).z + rig.At(0, 1).z) / 2, 1e-5f);
    // Vertical fields are the same object turned by -90 about y; horizontal ones keep the identity
    // rotation.
    EXPECT_NEAR(s3::Quat::Angle(v0->GetNode().WorldRotation(), s3::Quat::FromEuler(0, -90, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(s3::Quat::Angle(h1->GetNode().WorldRotation(), s3::Quat::Identity()), 0.0f, 1e-2f);
    // Five arrow lines per field.
    EXPECT_EQ(rig.content->Lines->ActiveLineCount(), 4 * 5);

    // The switch acts on the three containers that hold fields, lines and end points.
    view.SetActiveDimensionFields(false);
    EXPECT_FALSE(rig.content->FieldsContainer->ActiveSelf());
    EXPECT_FALSE(rig.content->LinesHolder->ActiveSelf());
    EXPECT_FALSE(rig.content->DimensionPointsContainer->ActiveSelf());
}

TEST(FlatnessViewLayout, PoolsAreReusedAcrossSizeChanges) {
    FlatnessViewRig rig;
    rig.view.SetSize(6, 5);
    // The node count is taken after the largest grid. Smaller grids and a return to 6 x 5 must be
    // served from the pools, so the scene may not gain a node.
    const size_t nodes = rig.scene.NodeCount();
    rig.view.SetSize(2, 2);
    rig.view.SetSize(6, 5);
    rig.view.SetSize(3, 4);
    EXPECT_EQ(rig.scene.NodeCount(), nodes);
    EXPECT_EQ(ActiveChildren(*rig.content->PointsContainer), 12);
    EXPECT_EQ(ActiveChildren(*rig.content->FieldsContainer), 2 + 3);
    // The 3 x 4 grid has 2 + 3 = 5 fields, and each field uses two end points.
    EXPECT_EQ(ActiveChildren(*rig.content->DimensionPointsContainer), 2 * 5);
}

// The view's objects come from the shared pools: the containers' children first, copies only when
// none is free, every one back in its pool at the next rebuild, and a pool at its capacity says so
// and lays out what it has.
TEST(FlatnessViewLayout, PointsFieldsAndEndPointsComeFromThePoolsUpToTheirCapacity) {
    // The capture is opened before the rig so that it also sees messages logged while the view
    // lays out its first grid.
    platform::Log::ScopedCapture log;
    FlatnessViewRig rig([](FlatnessScene&, FlatnessView::SceneParts& parts) { parts.PoolCapacity = 8; });
    const auto* points = rig.view.PointsPool();
    const auto* fields = rig.view.DimensionFieldPool();
    const auto* ends = rig.view.DimensionPointPool();
    ASSERT_NE(points, nullptr);
    ASSERT_NE(fields, nullptr);
    ASSERT_NE(ends, nullptr);
    // The default 2 x 2 grid: four points (the prefilled ones), two fields and four end points.
    EXPECT_EQ(points->TotalCount(), 4);
    EXPECT_EQ(points->AvailableCount(), 0);
    EXPECT_EQ(fields->TotalCount(), 4);
    EXPECT_EQ(fields->AvailableCount(), 2);
    EXPECT_EQ(ends->TotalCount(), 4);
    EXPECT_EQ(log.Count("reached max capacity"), 0u);

    rig.view.SetSize(3, 2);
    EXPECT_EQ(points->TotalCount(), 6) << "two copies of the template";
    EXPECT_EQ(points->AvailableCount(), 0);
    EXPECT_EQ(ends->TotalCount(), 6);
    // A 3 x 2 grid takes two horizontal fields and one vertical, leaving one of the four prefilled
    // fields free. Three fields need six end points.
    EXPECT_EQ(fields->AvailableCount(), 1);
    rig.view.SetSize(2, 2);
    // Shrinking does not destroy copies: the total stays at six, four are in use and two wait in
    // the pool.
    EXPECT_EQ(points->AvailableCount(), 2) << "back in the pool";
    EXPECT_EQ(ends->AvailableCount(), 2);
    EXPECT_EQ(fields->AvailableCount(), 2);

    // Nine points from a pool of eight: the warning, and the ninth point is missing.
    rig.view.SetSize(3, 3);
    EXPECT_TRUE(log.Contains("PrefilledObjectPool<Node> reached max capacity (8)."));
    // A point the pool could not supply leaves a null entry in the grid, so code that walks
    // PointsGrid after an overflow has to check for it. The 3 x 3 grid's four fields need exactly
    // eight end points, so that pool still suffices.
    int laidOut = 0;
    for (const auto& row : rig.view.PointsGrid())
        for (const auto* p : row) laidOut += p != nullptr;
    EXPECT_EQ(laidOut, 8);
    EXPECT_EQ(points->TotalCount(), 8);
    EXPECT_EQ(ActiveChildren(*rig.content->PointsContainer), 8);
}

TEST(FlatnessViewPoints, AReadingMarksOnlyItsPointAndAnimatesItsMarker) {
    FlatnessViewRig rig;
    rig.view.SetSize(3, 2);
    Point* measured = rig.view.GetPointData({1, 0});
    Point* other = rig.view.GetPointData({0, 0});
    EXPECT_EQ(measured->Label->GetColor(), Point::UNFILLED_COLOR);
    EXPECT_FALSE(measured->Filled->ActiveSelf());

    rig.MeasureAt({{1, 0, 0.25}});
    EXPECT_TRUE(measured->IsFilled());
    EXPECT_EQ(measured->Label->GetColor(), Point::FILLED_COLOR);
    EXPECT_TRUE(measured->Filled->ActiveSelf());
    EXPECT_EQ(measured->Filled->LocalScale(), (s3::Vec3{0, 0, 0}));  // grows from nothing
    rig.clock.Advance(100);
    // An out-cubic curve has covered 1 - 0.5^3 = 0.875 of the way at half time, so the scale must
    // lie clearly between half and full.
    const float half = measured->Filled->LocalScale().x;
    EXPECT_GT(half, 0.5f * Point::FILLED_SCALE.x);  // out-cubic: past half way at half time
    EXPECT_LT(half, Point::FILLED_SCALE.x);
    rig.clock.Advance(150);
    EXPECT_EQ(measured->Filled->LocalScale(), Point::FILLED_SCALE);

    EXPECT_FALSE(other->IsFilled());
    EXPECT_EQ(other->Label->GetColor(), Point::UNFILLED_COLOR);
    EXPECT_FALSE(other->Filled->ActiveSelf());

    // A rebuild shows stored readings at once.
    rig.view.SetSize(4, 2);
    // Points are fetched anew after a resize, because the rebuild returns them to the pool and an
    // older pointer may now stand for another grid position.
    Point* again = rig.view.GetPointData({1, 0});
    EXPECT_TRUE(again->IsFilled());
    EXPECT_EQ(again->Filled->LocalScale(), Point::FILLED_SCALE);
    EXPECT_FALSE(rig.view.GetPointData({3, 1})->IsFilled());
}

TEST(FlatnessViewPoints, LabelColourFollowsHighlightThenHeightMapThenReading) {
    FlatnessViewRig rig;
    rig.MeasureAt({{0, 0, 0.1}});
    Point* p = rig.view.GetPointData({0, 0});
    p->SetHeightMapMode(true);
    EXPECT_EQ(p->Label->GetColor(), Point::HEIGHT_MAP_COLOR);
    // Height map mode is still on here, so this shows that the base-point highlight wins over it.
    p->SetBasePointHighlighted(true);
    EXPECT_EQ(p->Label->GetColor(), Point::BASE_POINT_TEXT_COLOR);
    EXPECT_EQ(p->Background->GetColor(), Point::BASE_POINT_BACKGROUND_COLOR);
    p->SetBasePointHighlighted(false);
    p->SetHeightMapMode(false);
    // With both modes off the label falls back to the stored reading's colour, and the background
    // returns to white.
    EXPECT_EQ(p->Label->GetColor(), Point::FILLED_COLOR);
    EXPECT_EQ(p->Background->GetColor(), (s3::Color{1, 1, 1, 1}));
}

TEST(FlatnessViewPoints, BasePointHighlightsUseTheGridIndex) {
    FlatnessViewRig rig;
    rig.view.SetSize(3, 2);
    // The index is column + row * columns, so with three columns 2 is the end of row 0 and 3 the
    // start of row 1. The same indices mean other points at another width.
    rig.view.SetBasePointHighlights(std::vector<int>{2, 3});  // (2, 0) and (0, 1)
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool expected = (x == 2 && y == 0) || (x == 0 && y == 1);
            EXPECT_EQ(rig.view.GetPointData({x, y})->IsBasePointHighlighted(), expected) << x << "," << y;
        }
    }
    // Passing null clears every highlight.
    rig.view.SetBasePointHighlights(nullptr);
    for (const auto& row : rig.view.PointsGrid()) {
        for (Point* p : row) EXPECT_FALSE(p->IsBasePointHighlighted());
    }
}

TEST(FlatnessViewPlatform, TranslucentPlateFlattensAndComesBack) {
    FlatnessViewRig rig;
    s3::Node* platform = rig.content->Platform;
    s3::MeshRenderer* renderer = platform->GetMeshRenderer();
    const s3::Vec3 scale = platform->LocalScale();
    const s3::Vec3 position = platform->LocalPosition();

    rig.view.SetTransparent(true);
    EXPECT_NE(renderer->GetMaterial(), rig.content->PlatformMaterial);
    // The view recolours a copy, so the content's shared materials keep their own colours.
    EXPECT_NE(renderer->GetMaterial(), rig.content->TransparentMaterial);  // a private copy
    EXPECT_EQ(renderer->GetMaterial()->BaseColor(), FlatnessScene::TRANSPARENT_PLATFORM_COLOR);
    EXPECT_FALSE(rig.content->Shadow->ActiveSelf());
    rig.clock.Advance(220);
    EXPECT_NEAR(platform->LocalScale().y, FlatnessView::TRANSPARENT_SCALE_Y, 1e-6f);
    EXPECT_NEAR(platform->LocalPosition().y, FlatnessView::TRANSPARENT_POSITION_Y, 1e-6f);
    // Only the height changes; the width set by the platform fit must survive the switch.
    EXPECT_EQ(platform->LocalScale().x, scale.x);

    rig.view.SetTransparent(false);
    // Part of the way back the plate is still translucent and without its shadow. Both return only
    // once the plate has regained its height.
    rig.clock.Advance(100);
    EXPECT_NE(renderer->GetMaterial(), rig.content->PlatformMaterial);  // swapped back at the end
    EXPECT_FALSE(rig.content->Shadow->ActiveSelf());
    rig.clock.Advance(80);
    EXPECT_NEAR(platform->LocalScale().y, scale.y, 1e-6f);
    EXPECT_NEAR(platform->LocalPosition().y, position.y, 1e-6f);
    EXPECT_EQ(renderer->GetMaterial(), rig.content->PlatformMaterial);
    EXPECT_TRUE(rig.content->Shadow->ActiveSelf());
}

TEST(FlatnessViewPlatform, OrbitSwitchStopsTheCameraWhereItIs) {
    FlatnessViewRig rig;
    OrbitControl& orbit = *rig.content->Camera;
    // The camera has to be on the frame loop for the clock to move it; otherwise the stillness
    // checked below would prove nothing.
    orbit.AttachToFrameLoop();
    rig.clock.Advance(500);
    rig.view.SetActiveOrbitCamera(false);
    EXPECT_FALSE(orbit.Enabled());
    orbit.Orbit().ResetInstant();
    // The position is read after the instant reset, so a jump caused by the reset itself is not
    // taken for movement.
    const s3::Vec3 before = orbit.CameraNode()->WorldPosition();
    // Twelve columns need 11 * 0.2 + 0.074 = 2.274 units, more than the content's 2, so the
    // platform really grows.
    rig.view.SetSize(12, 12);  // a refit would move an enabled camera
    rig.clock.Advance(1000);
    EXPECT_EQ(orbit.CameraNode()->WorldPosition(), before);
    // Enabling the camera and waiting equally long must move it, which shows that the switch was
    // what held it still.
    rig.view.SetActiveOrbitCamera(true);
    rig.clock.Advance(1000);
    EXPECT_NE(orbit.CameraNode()->WorldPosition(), before);
}
