/*
 * Builds both result charts' scene objects and wires them in order of dependency. For each chart
 * the nodes come first, then the camera that targets them, then the visualiser that is handed
 * pointers to both. The registry and the framing callbacks follow, because they need the finished
 * visualisers. The returned struct owns cameras, visualisers and registry; the nodes are created
 * through the scene, which must outlive the struct because the framing callback keeps a reference
 * to it.
 */
#include "geometry/views/result_visualizers_scene.h"

namespace Geometry {

namespace s3 = platform::scene3d;

namespace {

// The virtual camera sits on a new child of parent, and the returned control reaches it through a
// pointer, so that node has to stay alive as long as the control.
std::unique_ptr<OrbitControl> MakeCamera(s3::Scene& scene, s3::Node& parent, const char* name, s3::Node* target,
                                         s3::MeshRenderer* renderer, s3::Vec3 angles) {
    s3::Node& node = parent.CreateChild(name);
    s3::VirtualCamera& cam = node.AddVirtualCamera(0);
    s3::OrbitCamera::Settings settings;
    settings.OverrideDefaultView = true;
    settings.DefaultEuler = angles;
    settings.DistanceOffset = 0.5f;
    // The framing brings a small chart near.
    settings.MinDistance = 0.3f;
    settings.MaxDistance = 20.0f;
    // Both rest yaws, 205 for the columns and 210 for the surface, lie inside this range; a new
    // rest angle should too.
    settings.HorizontalLimits = {120.0f, 250.0f};
    auto control = std::make_unique<OrbitControl>(std::make_unique<s3::OrbitCamera>(scene, &cam, target, renderer, settings));
    // Both cameras start inactive, so building the content does not yet take over the view.
    control->SetActive(false);
    return control;
}

}  // namespace

std::unique_ptr<ResultVisualizersScene> ResultVisualizersScene::Build(s3::Scene& scene, s3::Node& platform,
                                                                      MeasurementModel& measurement, ResultModel& result) {
    auto content = std::make_unique<ResultVisualizersScene>();
    ResultVisualizersScene& c = *content;

    // Height columns: the object sits at the world origin, so its space is the grid's.
    c.ColumnsRoot = &scene.CreateNode("HeightColumns", false);
    s3::Node& columnsAxis = c.ColumnsRoot->CreateChild("ValueAxis");
    s3::Node& marker = c.ColumnsRoot->CreateChild("SelectedPoint", false);
    s3::TextLabel& markerText = marker.AddTextLabel();
    markerText.SetSize(0.034f);
    markerText.SetBold(true);
    markerText.SetColor(s3::Color::FromRgba8(90, 219, 255));
    c.ColumnsCamera = MakeCamera(scene, *c.ColumnsRoot, "HeightColumnsCamera", &platform, platform.GetMeshRenderer(), COLUMNS_VIEW);
    HeightColumnVisualizer::SceneParts columns;
    columns.Node = c.ColumnsRoot;
    columns.ValueGrid = &columnsAxis;
    columns.SelectedPoint = &marker;
    columns.SelectedPointText = &markerText;
    columns.Camera = c.ColumnsCamera.get();
    c.Columns = std::make_unique<HeightColumnVisualizer>(columns, measurement, result);

    // Surface chart: the mesh object places and sizes the chart; the axis, the wireframe and the
    // extent box share its parent.
    c.SurfaceRoot = &scene.CreateNode("SurfaceChart", false);
    s3::Node& mesh = c.SurfaceRoot->CreateChild("Mesh");
    mesh.SetLocalPosition({0, 0.02f, 0});
    mesh.SetLocalScale(CHART_SCALE);
    s3::Node& surfaceAxis = c.SurfaceRoot->CreateChild("ValueAxis");
    s3::Node& wireframe = c.SurfaceRoot->CreateChild("Wireframe");
    s3::Node& bounds = c.SurfaceRoot->CreateChild("ChartBounds");
    s3::Material& boundsMaterial = scene.CreateMaterial("ChartBounds", {1, 1, 1, 0});
    // The renderer is switched off, so the box is never drawn; it exists to give the camera on the
    // next line a target and a renderer, and must therefore be added before that call.
    bounds.AddMeshRenderer(s3::Mesh::Box({1, 1, 1}), &boundsMaterial).SetEnabled(false);
    c.SurfaceCamera = MakeCamera(scene, *c.SurfaceRoot, "SurfaceChartCamera", &bounds, bounds.GetMeshRenderer(), SURFACE_VIEW);
    SurfaceChartVisualizer::SceneParts surface;
    surface.Node = c.SurfaceRoot;
    surface.MeshTransform = &mesh;
    surface.ValueGrid = &surfaceAxis;
    surface.Wireframe = &wireframe;
    surface.Bounds = &bounds;
    surface.Camera = c.SurfaceCamera.get();
    c.Surface = std::make_unique<SurfaceChartVisualizer>(surface, result);
    c.Surface->MaxHeight = CHART_MAX_HEIGHT;
    c.Surface->WorldExtent = CHART_WORLD_EXTENT;

    // The registry holds plain pointers. The struct declares cameras, then visualisers, then the
    // registry, and members are destroyed in reverse, so each user goes before what it points to.
    c.Registry = std::make_unique<ResultVisualizer>(c.Columns.get(), c.Surface.get());

    // Each camera frames its chart; in the whole view until the screens say what their panels cover.
    auto whole = [&scene] { return ViewArea::Whole(scene.ViewportSize()); };
    // The capture is the raw visualiser pointer, not a reference to the unique_ptr, so it stays
    // valid when the struct is handed to the caller.
    c.ColumnsCamera->SetFraming(whole, [columns = c.Columns.get()](const s3::CameraPlacement& camera) {
        return columns->FrameMarks(camera);
    });
    c.SurfaceCamera->SetFraming(whole, [chart = c.Surface.get()](const s3::CameraPlacement& camera) {
        return chart->FrameMarks(camera);
    });
    return content;
}

}  // namespace Geometry
