// The height-column visualiser: column lengths, offsets and colours, the value axis lined up with
// the extreme columns' tips, and the show and hide routines on the fake clock.
#include <gtest/gtest.h>

#include "tests/geometry/views/visualizers_fixture.h"

using namespace Geometry;
using namespace GeometryTesting;
namespace s3 = platform::scene3d;
using Point = FlatnessView::Point;

namespace {

float ColumnScale(const Point& p) { return p.HeightIndicator->LocalScale().y; }
float ColumnOffset(const Point& p) { return p.HeightIndicator->LocalPosition().z; }
s3::Color ColumnColor(const Point& p) { return p.HeightIndicatorMaterial->BaseColor(); }

}  // namespace

TEST(HeightColumns, LengthFollowsTheLargestDeviationAndColourTheGrade) {
    VisualizersRig rig;
    rig.Size(3, 2);
    // Tolerance: excellent up to 0.3, acceptable up to 1.0.
    rig.columns.Apply(Residuals{{-0.2f, 0.2f, 0.4f}, {0.0f, -0.4f, 0.1f}}, 99.0f);  // maxDz is not used
    struct Case {
        int x, y;
        float scale, offset;
        s3::Color color;
    };
    const Case cases[] = {
        {0, 0, 0.075f, -0.075f, rig.registry.Excellent},       // -0.2 with M = 0.4
        {1, 0, 0.075f, 0.055f, rig.registry.Excellent},        // +0.2
        {2, 0, 0.15f, 0.13f, rig.registry.AcceptableDown},     // the largest: full length
        {0, 1, 1e-4f, -0.02f, rig.registry.Excellent},         // 0: the shortest column
        {1, 1, 0.15f, -0.15f, rig.registry.AcceptableUp},      // -0.4
        {2, 1, 0.0375f, 0.0175f, rig.registry.Excellent},
    };
    for (const Case& c : cases) {
        const Point& p = *rig.view.GetPointData({c.x, c.y});
        EXPECT_NEAR(ColumnScale(p), c.scale, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(p.StoredScaleY, c.scale, 1e-6f);
        EXPECT_NEAR(ColumnOffset(p), c.offset, 1e-6f) << c.x << "," << c.y;
        EXPECT_EQ(ColumnColor(p), c.color) << c.x << "," << c.y;
    }
    // Bad deviations: positive down, negative up.
    rig.columns.Apply(Residuals{{1.5f, -1.5f, 0}, {0, 0, 0}}, 0);
    EXPECT_EQ(ColumnColor(*rig.view.GetPointData({0, 0})), rig.registry.BadDown);
    EXPECT_EQ(ColumnColor(*rig.view.GetPointData({1, 0})), rig.registry.BadUp);

    // Every deviation 0: shortest columns and a single axis level at 0.
    rig.columns.Apply(Residuals{{0, 0, 0}, {0, 0, 0}}, 0);
    EXPECT_NEAR(ColumnScale(*rig.view.GetPointData({2, 1})), 1e-4f, 1e-9f);
    EXPECT_EQ(rig.columns.ValueGrid().ActiveLabelCount(), 2);
    EXPECT_EQ(rig.columns.ValueGrid().Labels()[0]->Text(), "0.00");
}

TEST(HeightColumns, PositiveColumnsReachDownAndTheAxisMeetsTheirTips) {
    VisualizersRig rig;
    rig.Size(3, 2);
    rig.columns.Apply(Residuals{{-0.2f, 0.2f, 0.4f}, {0.0f, -0.3f, 0.1f}}, 0);
    // Activate the columns to read their rendered bounds.
    for (const auto& row : rig.view.PointsGrid()) {
        for (Point* p : row) p->HeightIndicator->SetActive(true);
    }
    const Point& deepest = *rig.view.GetPointData({2, 0});
    const Point& highest = *rig.view.GetPointData({1, 1});
    const s3::Bounds down = deepest.HeightIndicator->GetMeshRenderer()->WorldBounds();
    const s3::Bounds up = highest.HeightIndicator->GetMeshRenderer()->WorldBounds();
    const float pointY = deepest.Position.y;
    EXPECT_NEAR(down.Max().y, pointY + 0.02f, 1e-5f);  // the base sits at the point
    EXPECT_LT(down.Min().y, pointY - 0.25f);
    EXPECT_NEAR(up.Min().y, pointY, 1e-5f);
    EXPECT_GT(up.Max().y, pointY + 0.2f);

    EXPECT_NEAR(rig.columns.ValueToHeight(0), pointY, 1e-5f);
    EXPECT_NEAR(rig.columns.ValueToHeight(0.4f), down.Min().y, 1e-5f);
    EXPECT_NEAR(rig.columns.ValueToHeight(-0.3f), up.Max().y, 1e-5f);
    EXPECT_NEAR(rig.columns.ValueToHeight(0.2f), (pointY + down.Min().y) / 2, 1e-5f);
    EXPECT_NEAR(rig.columns.ValueToHeight(0.8f), down.Min().y, 1e-5f);  // clamped

    const ResultYAxisGrid& axis = rig.columns.ValueGrid();
    ASSERT_EQ(axis.ActiveLabelCount(), 12);
    EXPECT_EQ(axis.Labels()[0]->Text(), "0.40");
    EXPECT_EQ(axis.Labels()[10]->Text(), "-0.30");
    EXPECT_NEAR(axis.Labels()[0]->GetNode().WorldPosition().y, down.Min().y, 1e-5f);

    // Only positive deviations: the axis runs from the largest down to 0.
    rig.columns.Apply(Residuals{{0.1f, 0.2f, 0.5f}, {0.3f, 0.0f, 0.1f}}, 0);
    EXPECT_EQ(axis.Labels()[0]->Text(), "0.50");
    EXPECT_EQ(axis.Labels()[10]->Text(), "0.00");
}

TEST(HeightColumns, ShowGrowsTheColumnsThenMarksTheCurrentPoint) {
    VisualizersRig rig;
    rig.Size(2, 2);
    rig.MeasureAll({0.1, 0.5, 0.2, 0.0});
    rig.measurement.SetCurrentPoint({1, 0});
    rig.columns.Apply(Residuals{{0.1f, -0.4f}, {0.2f, 0.0f}}, 0);
    const s3::VirtualCamera& camera = *rig.results->ColumnsCamera->Orbit().GetCamera();
    s3::Node& marker = *rig.columns.Parts().SelectedPoint;
    Point& p = *rig.view.GetPointData({1, 0});

    rig.columns.Show();
    EXPECT_TRUE(rig.results->ColumnsRoot->ActiveSelf());
    EXPECT_EQ(camera.Priority(), 1);
    EXPECT_TRUE(rig.columns.ValueGrid().GetNode().ActiveSelf());
    rig.clock.Advance(700);  // the camera blend
    EXPECT_FALSE(p.HeightIndicator->ActiveSelf());
    rig.clock.Advance(200);
    EXPECT_TRUE(p.HeightIndicator->ActiveSelf());
    EXPECT_GT(ColumnScale(p), 0.0f);
    EXPECT_LT(ColumnScale(p), 0.15f);
    EXPECT_FALSE(marker.ActiveSelf());
    rig.clock.Advance(350);
    EXPECT_NEAR(ColumnScale(p), 0.15f, 1e-6f);
    // The whole label stands over the column's upper end (local z points down), half its height
    // above the gap since it is drawn centred on its position.
    const float half = p.Label->Size() / 2;
    ASSERT_GT(half, 0.0f);
    EXPECT_NEAR(p.LabelTransform->LocalPosition().z, -0.15f - 0.15f - 0.008f - half, 1e-6f);
    EXPECT_TRUE(p.IsHeightMapMode());
    EXPECT_EQ(p.Label->GetColor(), Point::HEIGHT_MAP_COLOR);
    // Readable on the dark plate: a light, nearly opaque text.
    const s3::Color text = p.Label->GetColor();
    EXPECT_GT(0.2126f * text.r + 0.7152f * text.g + 0.0722f * text.b, 0.6f);
    EXPECT_GE(text.a, 0.9f);
    ASSERT_TRUE(marker.ActiveSelf());
    EXPECT_EQ(marker.GetTextLabel()->Text(), "A2");
    EXPECT_NEAR(marker.WorldPosition().y, p.LabelTransform->WorldPosition().y + 0.001f, 1e-5f);

    // A new current point moves the marker at once; a new result changes the columns at once.
    rig.measurement.SetCurrentPoint({0, 1});
    EXPECT_EQ(marker.GetTextLabel()->Text(), "B1");
    rig.columns.Apply(Residuals{{0.1f, -0.2f}, {0.4f, 0.0f}}, 0);
    EXPECT_NEAR(ColumnScale(p), 0.075f, 1e-6f);
    EXPECT_NEAR(p.LabelTransform->LocalPosition().z, -0.075f - 0.075f - 0.008f - half, 1e-6f);

    rig.columns.Hide();
    EXPECT_FALSE(marker.ActiveSelf());
    EXPECT_EQ(camera.Priority(), 0);
    rig.clock.Advance(350);
    EXPECT_FALSE(p.HeightIndicator->ActiveSelf());
    EXPECT_FALSE(p.IsHeightMapMode());
    EXPECT_EQ(p.Label->GetColor(), Point::FILLED_COLOR);
    EXPECT_TRUE(rig.results->ColumnsRoot->ActiveSelf());
    rig.clock.Advance(700);
    EXPECT_FALSE(rig.results->ColumnsRoot->ActiveSelf());
}

TEST(HeightColumns, QuickShowAndHideNeverLeaveTheMarkerOrTheCameraOn) {
    VisualizersRig rig;
    rig.columns.Apply(Residuals{{0.1f, -0.4f}, {0.2f, 0.0f}}, 0);
    s3::Node& marker = *rig.columns.Parts().SelectedPoint;
    const s3::VirtualCamera& camera = *rig.results->ColumnsCamera->Orbit().GetCamera();
    for (int wait : {0, 500, 1000}) {
        rig.columns.Show();
        rig.clock.Advance(wait);
        rig.columns.Hide();
        rig.clock.Advance(2000);
        EXPECT_FALSE(marker.ActiveSelf()) << wait;
        EXPECT_EQ(camera.Priority(), 0) << wait;
        EXPECT_FALSE(rig.results->ColumnsRoot->ActiveSelf()) << wait;
        EXPECT_FALSE(rig.columns.IsHeightMapVisible());
    }
    // A show during the hide's last wait keeps the object active.
    rig.columns.Hide();
    rig.clock.Advance(600);
    rig.columns.Show();
    rig.clock.Advance(2000);
    EXPECT_TRUE(rig.results->ColumnsRoot->ActiveSelf());
    EXPECT_TRUE(marker.ActiveSelf());
}

TEST(HeightColumns, TheMarkerHidesTheLabelItStandsOnAndOnlyThatOne) {
    VisualizersRig rig;
    rig.Size(3, 2);
    rig.MeasureAll({0.1, 0.5, 0.2, 0.0, 0.3, 0.1});
    rig.measurement.SetCurrentPoint({1, 0});
    rig.columns.Apply(Residuals{{0.1f, -0.4f, 0.2f}, {0.2f, 0.0f, -0.1f}}, 0);
    // The labels shown, by point index x + H * y.
    auto shown = [&rig] {
        std::vector<bool> labels;
        for (const auto& row : rig.view.PointsGrid()) {
            for (const Point* p : row) labels.push_back(p->Label->Enabled());
        }
        return labels;
    };
    const std::vector<bool> all(6, true);

    rig.columns.Show();
    rig.clock.Advance(1000);  // the columns grow; no marker yet
    EXPECT_EQ(shown(), all);
    rig.clock.Advance(200);
    ASSERT_TRUE(rig.columns.Parts().SelectedPoint->ActiveSelf());
    EXPECT_EQ(rig.columns.Parts().SelectedPointText->Text(), "A2");
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, true, true, true, true}));

    // The marker moves on: the label it left shows again.
    rig.measurement.SetCurrentPoint({2, 1});
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false}));
    // A new result keeps the one label hidden.
    rig.columns.Apply(Residuals{{0.3f, -0.4f, 0.2f}, {0.2f, 0.0f, -0.1f}}, 0);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false}));

    rig.columns.Hide();
    EXPECT_EQ(shown(), all);

    // A grid rebuilt under the marker hands its point objects back to the pool with the label
    // hidden; they come out again with it shown.
    rig.columns.Show();
    rig.clock.Advance(1200);
    ASSERT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false}));
    rig.Size(2, 2);
    rig.columns.Hide();
    rig.clock.Advance(1200);
    rig.Size(3, 2);
    EXPECT_EQ(shown(), all);
}
