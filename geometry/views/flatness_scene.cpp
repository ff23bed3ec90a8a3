/*
 * Build creates the whole node tree of the grid view under one root: plate, shadow, templates,
 * pool containers with their first copies, line renderer and orbit camera. Parts then passes the
 * same objects on to FlatnessView as bare pointers. The view depends on the structure made here,
 * above all on the order of a point's children and on the containers' children being copies of the
 * matching template.
 */
#include "geometry/views/flatness_scene.h"

#include "geometry/views/node_copy.h"

namespace Geometry {

namespace s3 = platform::scene3d;

namespace {

s3::Sprite Circle(const char* image) {
    s3::Sprite sprite;
    sprite.Image = image;
    sprite.Width = 128;
    sprite.Height = 128;
    // Scales the 128-pixel image to exactly MARK_SIZE units across;
    // FlatnessView::Point::KeepReadable later changes the same value to enlarge the mark.
    sprite.PixelsPerUnit = 128.0f / FlatnessView::Point::MARK_SIZE;
    return sprite;
}

// A grid point: the ring on its root lies flat on the plate (the node is turned so that its
// local z points down), the label floats just above it, the column (a 2-unit box along its own
// y, turned onto the point's z) grows from it and the filled disk sits inside the ring.
s3::Node& MakePointTemplate(s3::Scene& scene, s3::Node& parent) {
    s3::Node& point = parent.CreateChild("Point", false);
    point.SetLocalEulerAngles({90, 0, 0});
    s3::SpriteRenderer& ring = point.AddSpriteRenderer();
    ring.SetSprite(Circle(FlatnessScene::POINT_RING_IMAGE));
    ring.SetSize({0.05f, 0.05f});
    ring.SetSortingOrder(2);

    // The order of the children is fixed: FlatnessView::Point::Create reads label, column and disk
    // as children 0, 1 and 2, so anything new must be added after them.
    s3::Node& label = point.CreateChild("Label");
    label.SetLocalPosition({0, 0, -0.012f});
    s3::TextLabel& text = label.AddTextLabel();
    text.SetSize(0.036f);
    text.SetBold(true);
    text.SetFaceCamera(true);

    s3::Node& column = point.CreateChild("Column", false);
    column.SetLocalEulerAngles({90, 0, 0});
    // Zero height until a height is given. With the 2-unit box, a y scale of 0.1 makes a column
    // 0.2 long.
    column.SetLocalScale({1, 0, 1});
    s3::Material& columnMaterial = scene.CreateMaterial("HeightColumn", FlatnessScene::COLUMN_COLOR);
    columnMaterial.SetFloat("_Smoothness", 0.3f);
    column.AddMeshRenderer(s3::Mesh::Box({0.03f, 2.0f, 0.03f}), &columnMaterial);

    s3::Node& filled = point.CreateChild("Filled", false);
    // Local z points down, so the disk lies a hair below the ring, and its lower sorting order
    // agrees with that.
    filled.SetLocalPosition({0, 0, 0.0005f});
    // An empty point: the disk is hidden at zero scale, so that the first animated fill grows from
    // nothing.
    filled.SetLocalScale({0, 0, 0});
    s3::SpriteRenderer& disk = filled.AddSpriteRenderer();
    disk.SetSprite(Circle(FlatnessScene::POINT_DISK_IMAGE));
    disk.SetSize({0.036f, 0.036f});
    disk.SetColor(FlatnessScene::FILLED_MARKER_COLOR);
    disk.SetSortingOrder(1);
    return point;
}

}  // namespace

std::unique_ptr<FlatnessScene> FlatnessScene::Build(s3::Scene& scene, int prefill) {
    auto content = std::make_unique<FlatnessScene>();
    FlatnessScene& c = *content;
    c.Root = &scene.CreateNode("Flatness");

    c.PlatformMaterial = &scene.CreateMaterial("Platform", PLATFORM_COLOR);
    c.PlatformMaterial->SetFloat("_Smoothness", 0.35f);
    c.TransparentMaterial = &scene.CreateMaterial("PlatformTransparent", TRANSPARENT_PLATFORM_COLOR);
    c.TransparentMaterial->SetDoubleSided(true);
    c.Platform = &c.Root->CreateChild("Platform");
    // The mesh is a unit cube, so the node's scale is the plate's size. Raising it by half its
    // height (0.05) puts the underside at y = 0.
    c.Platform->SetLocalPosition({0, PLATFORM_SIZE.y / 2, 0});
    c.Platform->SetLocalScale(PLATFORM_SIZE);
    c.Platform->AddMeshRenderer(s3::Mesh::Box({1, 1, 1}), c.PlatformMaterial);
    c.Platform->SetLayer(scene.NameToLayer("Dimensions"));
    // Given in the node's own units like the mesh, so both have the same extent before the node's
    // scale.
    c.Platform->AddBoxCollider({1, 1, 1});

    s3::Material& shadow = scene.CreateMaterial("PlatformShadow", {0, 0, 0, 0.45f});
    shadow.SetLit(false);
    c.Shadow = &c.Root->CreateChild("Shadow");
    c.Shadow->SetLocalPosition({0, 0.0005f, 0});
    c.Shadow->SetLocalEulerAngles({-90, 0, 0});
    // Eight percent larger than the plate, 2.16 by 1.62, so that a rim shows around it.
    c.Shadow->AddMeshRenderer(s3::Mesh::Quad({PLATFORM_SIZE.x * 1.08f, PLATFORM_SIZE.z * 1.08f}), &shadow);

    // The holder is inactive, so the templates under it stay out of view and serve only as sources
    // for copies.
    c.Templates = &c.Root->CreateChild("Templates", false);
    c.PointTemplate = &MakePointTemplate(scene, *c.Templates);
    c.FieldTemplate = &DimensionField::MakeTemplate(scene, *c.Templates);
    c.DimensionPointTemplate = &c.Templates->CreateChild("DimensionPoint", false);

    c.PointsContainer = &c.Root->CreateChild("Points");
    c.FieldsContainer = &c.Root->CreateChild("DimensionFields");
    c.DimensionPointsContainer = &c.Root->CreateChild("DimensionPoints");
    c.LinesHolder = &c.Root->CreateChild("DimensionLines");
    // These copies become the first stock of the pools that FlatnessView::Initialize makes over
    // the containers.
    for (int i = 0; i < prefill; ++i) {
        CopyNode(*c.PointTemplate, *c.PointsContainer);
        CopyNode(*c.FieldTemplate, *c.FieldsContainer);
        CopyNode(*c.DimensionPointTemplate, *c.DimensionPointsContainer);
    }
    c.Lines = std::make_unique<DimensionFieldLinesRenderer>(scene, *c.LinesHolder);

    c.CameraNode = &c.Root->CreateChild("FlatnessCamera");
    s3::VirtualCamera& vcam = c.CameraNode->AddVirtualCamera(1);
    s3::OrbitCamera::Settings settings;
    settings.DefaultEuler = {48.0f, 180.0f, 0.0f};
    settings.OverrideDefaultView = true;
    settings.DistanceOffset = 0.4f;
    settings.MinDistance = 1.2f;
    settings.MaxDistance = 6.0f;
    // Leaves 60 degrees of turn to either side of the default yaw of 180.
    settings.HorizontalLimits = {120.0f, 240.0f};
    // The orbit is given the plate's mesh renderer, so the plate must have been built before this.
    c.Camera = std::make_unique<OrbitControl>(std::make_unique<s3::OrbitCamera>(
        scene, &vcam, c.Platform, c.Platform->GetMeshRenderer(), settings));
    return content;
}

// Camera and line renderer are owned by this object, and the view's destructor still clears the
// line renderer. This object must therefore outlive a view that was given its parts.
FlatnessView::SceneParts FlatnessScene::Parts() const {
    FlatnessView::SceneParts p;
    p.Platform = Platform;
    p.PlatformRenderer = Platform->GetMeshRenderer();
    p.TransparentPlatformMaterial = TransparentMaterial;
    p.ShadowPlatform = Shadow;
    p.Camera = Camera.get();
    p.DimensionFieldTemplate = FieldTemplate;
    p.DimensionFieldsContainer = FieldsContainer;
    p.DimensionPointsContainer = DimensionPointsContainer;
    p.PointsContainer = PointsContainer;
    p.DimensionPointTemplate = DimensionPointTemplate;
    p.PointTemplate = PointTemplate;
    p.DimensionFieldsLineContainer = LinesHolder;
    p.DimensionFieldsLineRenderer = Lines.get();
    return p;
}

}  // namespace Geometry
