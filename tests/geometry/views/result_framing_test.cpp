// The result charts fitted to the part of the view the panels leave free: the framing fit alone on
// a box, both charts framed from their own cameras, and the value axis labels set clear of the
// grid lines and of each other from any camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/views/chart_framing.h"
#include "tests/geometry/views/axis_label_check.h"
#include "tests/geometry/views/visualizers_fixture.h"

using namespace Geometry;
using namespace GeometryTesting;
namespace s3 = platform::scene3d;

namespace {

struct AreaCase {
    const char* Name;
    ViewArea Area;
    // Where the box is expected: the area itself, or the whole view for an area too small.
    ViewArea Expected;
};

constexpr s3::Vec2 WIDE{1280, 800};
constexpr s3::Vec2 SQUARE{1024, 768};

std::string Describe(const ChartFraming::Box& b) {
    return std::to_string(b.Left) + "," + std::to_string(b.Top) + ".." + std::to_string(b.Right) + "," + std::to_string(b.Bottom);
}

// The box lies inside the area less the margin, fills it in one direction and is centred in it.
void ExpectFramed(const ChartFraming::Box& b, const ViewArea& area, const std::string& what) {
    const float m = ChartFraming::MARGIN_PX;
    EXPECT_GE(b.Left, area.Left + m - 0.6f) << what << ": " << Describe(b);
    EXPECT_LE(b.Right, area.Right - m + 0.6f) << what << ": " << Describe(b);
    EXPECT_GE(b.Top, area.Top + m - 0.6f) << what << ": " << Describe(b);
    EXPECT_LE(b.Bottom, area.Bottom - m + 0.6f) << what << ": " << Describe(b);
    const float fill = std::max((b.Right - b.Left) / (area.Width() - 2 * m), (b.Bottom - b.Top) / (area.Height() - 2 * m));
    EXPECT_GT(fill, 0.95f) << what << ": " << Describe(b);
    EXPECT_NEAR((b.Left + b.Right) * 0.5f, (area.Left + area.Right) * 0.5f, 2.0f) << what;
    EXPECT_NEAR((b.Top + b.Bottom) * 0.5f, (area.Top + area.Bottom) * 0.5f, 2.0f) << what;
}

}  // namespace

TEST(ChartFraming, TheMarksFillTheFreePartCentredInIt) {
    const AreaCase cases[] = {
        {"whole view", ViewArea::Whole(WIDE), ViewArea::Whole(WIDE)},
        {"result screen at 1280x800", {WIDE, 120, 88, 996, 720}, {WIDE, 120, 88, 996, 720}},
        {"result screen at 1024x768", {SQUARE, 120, 88, 740, 688}, {SQUARE, 120, 88, 740, 688}},
        {"a tall strip", {WIDE, 900, 100, 1200, 780}, {WIDE, 900, 100, 1200, 780}},
        {"too narrow for a chart", {WIDE, 600, 100, 660, 700}, ViewArea::Whole(WIDE)},
    };
    for (const AreaCase& c : cases) {
        s3::Scene scene;
        scene.SetViewportSize(c.Area.Viewport);
        s3::Node& target = scene.CreateNode("target");
        target.SetLocalPosition({0.3f, 0.1f, -0.2f});
        s3::VirtualCamera& cam = scene.CreateNode("camera").AddVirtualCamera(0);
        s3::OrbitCamera::Settings settings;
        settings.OverrideDefaultView = true;
        settings.DefaultEuler = {35, 205, 0};
        settings.AutoDistance = false;
        settings.MinDistance = 0.1f;
        settings.MaxDistance = 50;
        s3::OrbitCamera orbit(scene, &cam, &target, nullptr, settings);
        // A box off the pivot: the fit centres what it sees, not the pivot.
        const FrameMarks marks = [](const s3::CameraPlacement&) {
            std::vector<s3::Vec3> corners;
            for (int k = 0; k < 8; ++k) corners.push_back({k & 1 ? 0.9f : -0.3f, k & 2 ? 0.4f : 0.0f, k & 4 ? 0.5f : -0.6f});
            return corners;
        };
        const s3::OrbitCamera::Framing f = ChartFraming::Fit(orbit, c.Area, marks);
        const s3::Vec3 rest = orbit.InitialRotation();
        const s3::CameraPlacement placed = orbit.PlacementFor(rest.x, rest.y, f.Distance, f.ViewOffset);
        const auto box = ChartFraming::Project(marks(placed), placed, cam.GetLens().FieldOfView, c.Area.Viewport);
        ASSERT_TRUE(box.has_value()) << c.Name;
        ExpectFramed(*box, c.Expected, c.Name);
    }
}

namespace {

// The demo's 3 x 2 grid as the walk measures it.
const Residuals DEMO{{0.0f, -1.31f, 0.0f}, {0.0f, -1.54f, 2.65f}};

// A grid of columns x rows with deviations of both signs, the largest one max.
Residuals Wavy(int columns, int rows, float max) {
    Residuals values(static_cast<size_t>(rows), std::vector<float>(static_cast<size_t>(columns), 0.0f));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) values[r][c] = max * std::sin(1.3f * static_cast<float>(c) + 2.1f * static_cast<float>(r) + 0.4f);
    }
    values[0][0] = max;
    return values;
}

struct ChartsRig : VisualizersRig {
    s3::Node& eye = scene.CreateNode("Eye");
    s3::Camera& camera = eye.AddCamera();

    explicit ChartsRig(s3::Vec2 viewport, int columnsCount = 3, int rows = 2) {
        scene.SetViewportSize(viewport);
        Size(columnsCount, rows);
        results->ColumnsCamera->AttachToFrameLoop();
        results->SurfaceCamera->AttachToFrameLoop();
        if (columnsCount == 3 && rows == 2) registry.Apply(DEMO, 2.65f);
        else registry.Apply(Wavy(columnsCount, rows, 0.8f), 0.8f);
    }
    // The eye where the orbit camera is, with its lens.
    void LookThrough(OrbitControl& orbit) {
        eye.SetWorldPosition(orbit.CameraNode()->WorldPosition());
        eye.SetWorldRotation(orbit.CameraNode()->WorldRotation());
        camera.SetLens(orbit.Orbit().GetCamera()->GetLens());
    }
    void LookAt(s3::Vec3 target, float yaw, float pitch, float distance) {
        const s3::Quat rotation = s3::Quat::FromEuler(-pitch, yaw, 0);
        eye.SetWorldRotation(rotation);
        eye.SetWorldPosition(target - rotation * s3::Vec3::Forward() * distance);
    }
};

struct ChartCase {
    const char* Name;
    bool Surface;
    ViewArea Area;
    int Columns = 3, Rows = 2;
};

}  // namespace

// Shown in a part of the view, each chart's box and labels stand inside that part, from its own
// camera at rest.
TEST(ChartFraming, EachChartIsFramedInTheFreePartFromItsOwnCamera) {
    const ChartCase cases[] = {
        {"columns at 1280x800", false, {WIDE, 120, 88, 996, 720}},
        {"surface at 1280x800", true, {WIDE, 120, 88, 996, 720}},
        {"columns at 1024x768", false, {SQUARE, 120, 88, 740, 688}},
        {"surface at 1024x768", true, {SQUARE, 120, 88, 740, 688}},
        {"columns of 12 x 9 at 1280x800", false, {WIDE, 120, 88, 996, 720}, 12, 9},
        {"surface of 12 x 9 at 1280x800", true, {WIDE, 120, 88, 996, 720}, 12, 9},
        {"surface of a row of 5 at 1024x768", true, {SQUARE, 120, 88, 740, 688}, 5, 1},
    };
    for (const ChartCase& c : cases) {
        ChartsRig rig(c.Area.Viewport, c.Columns, c.Rows);
        OrbitControl& orbit = c.Surface ? *rig.results->SurfaceCamera : *rig.results->ColumnsCamera;
        orbit.SetFreeArea([area = c.Area] { return area; });
        if (c.Surface) rig.registry.ChangeVisualizer(ResultVisualizerType::SurfaceChart);
        rig.registry.Show();
        rig.clock.Advance(4000);
        EXPECT_EQ(orbit.FramedArea(), c.Area) << c.Name;
        ASSERT_FALSE(orbit.Orbit().IsDistanceChanging()) << c.Name;
        rig.LookThrough(orbit);
        const s3::CameraPlacement live{rig.eye.WorldPosition(), rig.eye.WorldRotation()};
        const auto marks = c.Surface ? rig.surface.FrameMarks(live) : rig.columns.FrameMarks(live);
        ASSERT_GT(marks.size(), 8u) << c.Name;
        const auto box = ChartFraming::Project(marks, live, rig.camera.GetLens().FieldOfView, c.Area.Viewport);
        ASSERT_TRUE(box.has_value()) << c.Name;
        ExpectFramed(*box, c.Area, c.Name);
    }
}

// From its own camera and from the others a user can turn to on the side the walls were chosen
// for, no grid line runs through an axis label and no two labels overlap, on both charts.
TEST(ValueAxisLabels, StandClearOfTheGridLinesAndOfEachOther) {
    struct GridCase {
        int Columns, Rows;
    };
    for (const GridCase grid : {GridCase{3, 2}, GridCase{6, 4}, GridCase{12, 9}, GridCase{5, 1}})
    for (const bool surface : {true, false}) {
        ChartsRig rig(WIDE, grid.Columns, grid.Rows);
        if (surface) rig.registry.ChangeVisualizer(ResultVisualizerType::SurfaceChart);
        rig.registry.Show();
        rig.clock.Advance(4000);
        OrbitControl& orbit = surface ? *rig.results->SurfaceCamera : *rig.results->ColumnsCamera;
        ResultYAxisGrid& axis = surface ? rig.surface.ValueGrid() : rig.columns.ValueGrid();
        ASSERT_EQ(axis.ActiveLabelCount(), 12);
        const std::string chart = std::string(surface ? "surface " : "columns ") + std::to_string(grid.Columns) + "x" +
                                  std::to_string(grid.Rows);
        // From the chart's own camera at rest.
        rig.LookThrough(orbit);
        for (const std::string& fault : AxisLabelFaults(axis, rig.camera, WIDE)) ADD_FAILURE() << chart << " at rest: " << fault;
        // From the angles the orbit allows, at its distance.
        const s3::Vec3 pivot = orbit.Orbit().Pivot();
        const float distance = orbit.Orbit().RestDistance();
        for (const float yaw : {185.0f, 205.0f, 225.0f, 245.0f}) {
            for (const float pitch : {20.0f, 45.0f, 75.0f}) {
                rig.LookAt(pivot, yaw, pitch, distance);
                axis.FaceCamera(&rig.eye);
                for (const std::string& fault : AxisLabelFaults(axis, rig.camera, WIDE))
                    ADD_FAILURE() << chart << " from yaw " << yaw << ", pitch " << pitch << ": " << fault;
            }
        }
    }
}
