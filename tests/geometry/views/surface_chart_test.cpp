// The surface chart: vertices, colours, triangle and wireframe indices for grids and single rows,
// the heights of the extremes, the symmetric value axis, and the grid view hidden while shown.
#include <gtest/gtest.h>

#include "tests/geometry/views/visualizers_fixture.h"

using namespace Geometry;
using namespace GeometryTesting;
namespace s3 = platform::scene3d;

TEST(SurfaceChart, ThreeRowsOfFourGiveTwelveVerticesCentredOnTheOrigin) {
    VisualizersRig rig;
    Residuals values(3, std::vector<float>(4, 0.0f));
    values[2][3] = 0.5f;
    rig.surface.Apply(values, 1.0f);
    const auto& v = rig.surface.Vertices();
    ASSERT_EQ(v.size(), 12u);
    const float xs[] = {-1.5f, -0.5f, 0.5f, 1.5f};
    const float zs[] = {-1, 0, 1};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(v[r * 4 + c].x, xs[c]);
            EXPECT_FLOAT_EQ(v[r * 4 + c].z, zs[r]);
        }
    }
    const float H = rig.surface.MaxHeight;
    EXPECT_FLOAT_EQ(v[11].y, H / 2 - H / 2);  // half the scale: half the span below the rest height
    EXPECT_EQ(rig.surface.Colors()[11], rig.registry.AcceptableDown);
    EXPECT_EQ(rig.surface.Colors()[0], rig.registry.Excellent);
    ASSERT_EQ(rig.surface.Triangles().size(), 36u);
    EXPECT_EQ(std::vector<uint32_t>(rig.surface.Triangles().begin(), rig.surface.Triangles().begin() + 6),
              (std::vector<uint32_t>{0, 4, 1, 1, 4, 5}));
    ASSERT_EQ(rig.surface.Lines().size(), 34u);
    // Rows first, then columns.
    EXPECT_EQ(rig.surface.Lines()[0], 0u);
    EXPECT_EQ(rig.surface.Lines()[1], 1u);
    EXPECT_EQ(rig.surface.Lines()[18], 0u);
    EXPECT_EQ(rig.surface.Lines()[19], 4u);
    EXPECT_EQ(rig.surface.DrawnWireLines(), 17);
    EXPECT_EQ(rig.surface.DrawnColorGroups(), 2);
}

TEST(SurfaceChart, ASingleRowIsDrawnAsAStripOfTwoVertexRows) {
    VisualizersRig rig;
    rig.surface.Apply(Residuals{{0.1f, -0.2f, 0.0f, 0.3f, 0.4f}}, 0.4f);
    ASSERT_EQ(rig.surface.VertexRows(), 2);
    ASSERT_EQ(rig.surface.VertexColumns(), 5);
    const auto& v = rig.surface.Vertices();
    ASSERT_EQ(v.size(), 10u);
    for (int c = 0; c < 5; ++c) {
        EXPECT_FLOAT_EQ(v[c].z, -0.5f);
        EXPECT_FLOAT_EQ(v[5 + c].z, 0.5f);
        EXPECT_FLOAT_EQ(v[c].y, v[5 + c].y);
    }
    const float H = rig.surface.MaxHeight;
    EXPECT_FLOAT_EQ(v[4].y, H / 2 - H);
    EXPECT_FLOAT_EQ(v[1].y, H / 2 + H / 2);
    EXPECT_EQ(rig.surface.Triangles().size(), 24u);
    // A single column likewise.
    rig.surface.Apply(Residuals{{0.1f}, {0.2f}, {0.3f}}, 0.4f);
    ASSERT_EQ(rig.surface.VertexColumns(), 2);
    EXPECT_FLOAT_EQ(rig.surface.Vertices()[0].x, -0.5f);
    EXPECT_FLOAT_EQ(rig.surface.Vertices()[1].x, 0.5f);
    EXPECT_EQ(rig.surface.Triangles().size(), 12u);
}

TEST(SurfaceChart, FlatResultLiesAtRestHeightAndTheAxisIsSymmetric) {
    VisualizersRig rig;
    rig.surface.MaxHeight = 0.15f;  // the default, as the figures below
    rig.surface.Apply(Residuals(2, std::vector<float>(3, 0.0f)), 1.0f);
    for (const s3::Vec3& v : rig.surface.Vertices()) EXPECT_FLOAT_EQ(v.y, 0.075f);
    for (const s3::Color& c : rig.surface.Colors()) EXPECT_EQ(c, rig.registry.Excellent);
    EXPECT_EQ(rig.surface.DrawnColorGroups(), 1);
    const ResultYAxisGrid& axis = rig.surface.ValueGrid();
    ASSERT_EQ(axis.ActiveLabelCount(), 12);
    const char* texts[] = {"1.00", "0.60", "0.20", "-0.20", "-0.60", "-1.00"};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(axis.Labels()[2 * k]->Text(), texts[k]);
    // The axis maps like the vertices: +scale at the bottom of the span, -scale at its top.
    EXPECT_NEAR(axis.Labels()[0]->GetNode().LocalPosition().y, 0.075f - 0.15f, 1e-6f);
    EXPECT_NEAR(axis.Labels()[10]->GetNode().LocalPosition().y, 0.075f + 0.15f, 1e-6f);

    // Extremes of the display scale.
    rig.surface.Apply(Residuals{{0.8f, -0.8f}, {0, 0}}, 0.8f);
    EXPECT_FLOAT_EQ(rig.surface.Vertices()[0].y, -0.075f);
    EXPECT_FLOAT_EQ(rig.surface.Vertices()[1].y, 0.225f);
    EXPECT_EQ(rig.surface.Colors()[0], rig.registry.AcceptableDown);
    EXPECT_EQ(rig.surface.Colors()[1], rig.registry.AcceptableUp);

    // A display scale of 0: heights divide by a tiny scale; the axis keeps one level.
    rig.surface.Apply(Residuals{{0, 0}, {0, 0}}, 0);
    EXPECT_EQ(axis.ActiveLabelCount(), 2);
    // Nothing to draw clears the mesh and the axis.
    rig.surface.Apply(Residuals{}, 1.0f);
    EXPECT_TRUE(rig.surface.Vertices().empty());
    EXPECT_EQ(rig.surface.DrawnColorGroups(), 0);
    EXPECT_EQ(rig.surface.DrawnWireLines(), 0);
    EXPECT_EQ(axis.ActiveLabelCount(), 0);
}

TEST(SurfaceChart, ShowingTheChartHidesTheGridViewAndBack) {
    VisualizersRig rig;
    rig.surface.Apply(Residuals{{0.1f, -0.4f}, {0.2f, 0.0f}}, 0.4f);
    rig.registry.ChangeVisualizer(ResultVisualizerType::SurfaceChart);
    EXPECT_FALSE(rig.content->Root->ActiveSelf());
    EXPECT_TRUE(rig.results->SurfaceRoot->ActiveSelf());
    EXPECT_EQ(rig.results->SurfaceCamera->Orbit().GetCamera()->Priority(), 1);
    EXPECT_TRUE(rig.surface.ValueGrid().GetNode().ActiveInHierarchy());
    rig.registry.ChangeVisualizer(ResultVisualizerType::HeightColumn);
    // The chart's camera goes out of the rig's choice with its object.
    EXPECT_FALSE(rig.results->SurfaceCamera->Orbit().GetCamera()->IsActiveAndEnabled());
    EXPECT_TRUE(rig.content->Root->ActiveSelf());
    EXPECT_FALSE(rig.results->SurfaceRoot->ActiveSelf());
    EXPECT_TRUE(rig.results->ColumnsRoot->ActiveSelf());
}
