// The geometry grid and its result visualisers rendered on the X server: the grid with measured
// points, base points and spacing fields; the height columns over the translucent plate; the
// surface chart with its labelled value axis. Pictures go to AO_GALLERY_DIR when it is set; the
// grade colours are checked at the projected points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "tests/platform/qt/run_qt.h"
#include "geometry/views/result_visualizers_scene.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/scene3d/camera_rig.h"
#include "tests/geometry/views/flatness_view_fixture.h"

using namespace Geometry;
using namespace GeometryTesting;
namespace s3 = platform::scene3d;

namespace {

using ui_test::RunQt;

std::string Describe(QColor c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

struct RenderRig : FlatnessViewRig {
    std::unique_ptr<ResultVisualizersScene> results =
        ResultVisualizersScene::Build(scene, *content->Platform, measurement, result);
    QWidget window;
    platform::view3d::SceneView* sceneView = nullptr;
    s3::Node& eye = scene.CreateNode("PictureCamera");
    static constexpr QSize SIZE{900, 600};

    RenderRig() {
        results->Registry->Initialize();
        eye.AddCamera();
        window.resize(SIZE);
        window.move(1280 - SIZE.width(), 1024 - SIZE.height());
        sceneView = platform::view3d::SceneView::CreateUnder(window, scene);
        window.show();
    }
    // A pose looking at the target from the given yaw and pitch (degrees) and distance.
    s3::CameraPose Pose(s3::Vec3 target, float yaw, float pitch, float distance) {
        const s3::Quat rotation = s3::Quat::FromEuler(-pitch, yaw, 0);
        const s3::Vec3 position = target - (rotation * s3::Vec3::Forward()) * distance;
        eye.SetWorldPosition(position);
        eye.SetWorldRotation(rotation);
        return {position, rotation, {40, 0.05f, 100}};
    }
    // The live pose of an orbit camera (attached to the frame clock, so that it has placed itself).
    s3::CameraPose PoseOf(OrbitControl& orbit) {
        s3::Node& node = *orbit.CameraNode();
        eye.SetWorldPosition(node.WorldPosition());
        eye.SetWorldRotation(node.WorldRotation());
        return {node.WorldPosition(), node.WorldRotation(), {40, 0.05f, 100}};
    }
    QPoint Project(s3::Vec3 world) const {
        const s3::Vec3 p = eye.GetCamera()->WorldToScreenPoint(world, {float(SIZE.width()), float(SIZE.height())});
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    QImage Picture(const s3::CameraPose& pose, const char* name) {
        RunQt(50);
        QImage img = sceneView->Render(pose, SIZE);
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            img.save(QString(dir) + "/" + name);
        }
        return img;
    }
    // The colour is the strongest channel of the pixel (shading changes the brightness only).
    static bool Dominant(QColor c, char channel) {
        const int r = c.red(), g = c.green(), b = c.blue();
        switch (channel) {
            case 'r': return r > g + 40 && r > b + 40;
            case 'g': return g > r + 40 && g > b + 20;
            case 'b': return b > r + 40 && b > g + 40;
        }
        return false;
    }
};

void MeasureGrid(RenderRig& rig, const std::vector<double>& heights) {
    rig.MeasureAll(heights);
    const auto task = rig.result.CalculateResultForCurrentMeasurements();
    ASSERT_TRUE(rig.Finish(task));
    ASSERT_NE(rig.result.Result(), nullptr);
}

}  // namespace

TEST(GeometryViewsPictures, GridWithMeasuredPointsBasePointsAndSpacings) {
    RenderRig rig;
    ASSERT_TRUE(rig.sceneView->CanRender()) << "needs an X server with OpenGL";
    rig.Grid(5, 4, 250);
    rig.view.SetSize(5, 4);
    rig.MeasureAt({{0, 0, 0.1}, {1, 0, 0.2}, {2, 0, -0.1}, {0, 1, 0.3}, {1, 1, 0.0}});
    rig.clock.Advance(300);
    rig.view.SetBasePointHighlights(std::vector<int>{0, 4, 15});
    const QImage img = rig.Picture(rig.Pose({0, 0.1f, 0}, 180, 50, 3.0f), "geometry-grid.png");
    ASSERT_FALSE(img.isNull());
    // A base point's ring is drawn in its blue.
    const QColor base = img.pixelColor(rig.Project(rig.At(4, 0) + s3::Vec3{0.0f, 0, 0.021f}));
    EXPECT_TRUE(RenderRig::Dominant(base, 'b')) << Describe(base);
    // The plate between the points is the plate's own grey.
    const QColor plate = img.pixelColor(rig.Project((rig.At(2, 1) + rig.At(3, 2)) * 0.5f));
    EXPECT_NEAR(plate.red(), plate.blue(), 30) << Describe(plate);
    rig.Picture(rig.Pose(rig.At(1, 0), 180, 55, 0.9f), "geometry-grid-closeup.png");

    // The field being entered, from its own camera: its label reads upright in the active blue.
    DimensionField* field = rig.view.GetDimensionField(DimensionField::AxisType::Horizontal, 1);
    field->SetActiveField(true);
    rig.clock.Advance(350);
    s3::Node& cam = field->FieldCamera()->GetNode();
    rig.eye.SetWorldPosition(cam.WorldPosition());
    rig.eye.SetWorldRotation(cam.WorldRotation());
    const QImage active = rig.Picture({cam.WorldPosition(), cam.WorldRotation(), {40, 0.05f, 100}}, "geometry-field-active.png");
    const QColor plateColor = active.pixelColor(rig.Project(field->GetNode().WorldPosition() + s3::Vec3{0.08f, 0, 0}));
    EXPECT_TRUE(RenderRig::Dominant(plateColor, 'b')) << Describe(plateColor);
}

TEST(GeometryViewsPictures, HeightColumnsStandOnTheTranslucentPlate) {
    RenderRig rig;
    ASSERT_TRUE(rig.sceneView->CanRender());
    rig.Grid(4, 3, 300);
    rig.view.SetSize(4, 3);
    MeasureGrid(rig, {0.0, 0.4, 0.1, -0.2, 0.5, 1.6, 0.2, 0.0, -0.3, 0.1, 0.9, 0.0});
    const auto& r = *rig.result.Result();
    rig.results->Registry->Apply(r.Residuals, r.Max);
    rig.view.SetActiveOrbitCamera(false);
    rig.view.SetTransparent(true);
    rig.view.SetBasePointHighlights(rig.result.BasePointIndices());
    rig.results->ColumnsCamera->AttachToFrameLoop();
    rig.results->Registry->Show();
    rig.clock.Advance(4000);
    ASSERT_TRUE(rig.results->Columns->IsHeightMapVisible());
    const QImage img = rig.Picture(rig.PoseOf(*rig.results->ColumnsCamera), "geometry-height-columns.png");
    ASSERT_FALSE(img.isNull());
    // The column of the largest deviation: bad and positive, so blue and reaching down.
    int worst = 0;
    for (int i = 1; i < 12; ++i) {
        if (std::abs(r.Residuals[i / 4][i % 4]) > std::abs(r.Residuals[worst / 4][worst % 4])) worst = i;
    }
    const FlatnessView::Point& p = *rig.view.GetPointData({worst % 4, worst / 4});
    const s3::Bounds column = p.HeightIndicator->GetMeshRenderer()->WorldBounds();
    const float dz = r.Residuals[worst / 4][worst % 4];
    const s3::Color expected = rig.results->Registry->GetStatusColor(rig.result.GetStatus(dz), dz);
    const QColor c = img.pixelColor(rig.Project(column.Center));
    const char channel = expected.b > 0.5f && expected.g < 0.5f ? 'b' : (expected.r > 0.5f ? 'r' : 'g');
    EXPECT_TRUE(RenderRig::Dominant(c, channel)) << Describe(c) << " dz " << dz;
}

TEST(GeometryViewsPictures, SurfaceChartWithItsLabelledValueAxis) {
    RenderRig rig;
    ASSERT_TRUE(rig.sceneView->CanRender());
    rig.Grid(5, 4, 300);
    rig.view.SetSize(5, 4);
    MeasureGrid(rig, {0.0, 0.2, 0.4, 0.3, 0.1, -0.2, 0.1, 0.6, 0.8, 0.2, -0.5, -0.1, 0.3, 1.5, 0.4, -0.3, 0.0,
                      0.2, 0.5, 0.1});
    const auto& r = *rig.result.Result();
    rig.results->Registry->Apply(r.Residuals, r.Max);
    rig.results->SurfaceCamera->AttachToFrameLoop();
    rig.results->Registry->ChangeVisualizer(ResultVisualizerType::SurfaceChart);
    rig.clock.Advance(4000);
    rig.results->Surface->Apply(r.Residuals, r.Max);  // the walls away from the placed camera
    rig.clock.Advance(100);
    const QImage img = rig.Picture(rig.PoseOf(*rig.results->SurfaceCamera), "geometry-surface-chart.png");
    ASSERT_FALSE(img.isNull());
    EXPECT_FALSE(rig.content->Root->ActiveSelf());
    EXPECT_EQ(rig.results->Surface->ValueGrid().ActiveLabelCount(), 12);
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    setenv("QT3D_RENDERER", "opengl", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
