#include "screens/stand/stand_content.h"

#include <cmath>

namespace Stand {

using platform::scene3d::Mesh;
using platform::scene3d::Quat;
using platform::scene3d::Scene;
using platform::scene3d::Sprite;
using platform::scene3d::SpriteDrawMode;
using Modules::DimensionField;

namespace {

// Cylinders are made along y; this lays them along the shaft axis.
const Vec3 ALONG_Z{90, 0, 0};

const Vec3 SOFT_FOOT_CAMERA_AT{-1.05f, 0.55f, 0.95f};
constexpr float FOOT_LABEL_WIDTH = 0.105f;
constexpr float FOOT_LABEL_HEIGHT = 0.04f;
// How far a resting foot label leans back from facing the soft-foot camera.
constexpr float FOOT_LABEL_LEAN = -35.0f;
// The label being worked on moves this far out (x away from the machine's axis) and up; its
// camera stands this far off its foot, on the same side.
const Vec3 FOOT_ACTIVE_STEP{0.10f, 0.05f, 0};
const Vec3 FOOT_CAMERA_OFFSET{0.50f, 0.24f, 0.28f};
constexpr platform::scene3d::Color FOOT_LABEL_BORDER_COLOR = DimensionField::ACTIVE_BORDER_COLOR;
// A field's camera stands in front of its label and a little above: looking down more steeply,
// it would show the row below over the heads behind it.
const Vec3 FIELD_CAMERA_OFFSET{-0.9f, 0.10f, 0};

// Euler angles that turn a node's +z towards a direction, with no roll, within (-180, 180].
Vec3 Facing(Vec3 direction) {
    constexpr float DEG = 57.29577951308232f;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length <= 0) return {};
    return {-std::asin(direction.y / length) * DEG, std::atan2(direction.x, direction.z) * DEG, 0};
}

// Several meshes placed in one local space as one mesh, so that one renderer (and one material
// swap) covers the whole body.
class MeshBuilder {
public:
    void Add(const Mesh& mesh, Vec3 position, Vec3 euler = {}) {
        const auto m = platform::scene3d::Mat4::TRS(position, Quat::FromEuler(euler), Vec3::One());
        const auto base = static_cast<uint32_t>(_vertices.size());
        for (const auto& v : mesh.Vertices()) {
            _vertices.push_back({m.TransformPoint(v.Position), m.TransformVector(v.Normal).Normalized(), v.Uv});
        }
        for (uint32_t i : mesh.Indices()) _indices.push_back(base + i);
    }
    std::shared_ptr<const Mesh> Build(const std::string& name) {
        return std::make_shared<const Mesh>(name, std::move(_vertices), std::move(_indices));
    }

private:
    std::vector<platform::scene3d::Vertex> _vertices;
    std::vector<uint32_t> _indices;
};

Node& Piece(Node& parent, const std::string& name, std::shared_ptr<const Mesh> mesh, Material* material, Vec3 position,
            Vec3 euler = {}) {
    Node& node = parent.CreateChild(name);
    node.SetLocalPosition(position);
    node.SetLocalEulerAngles(euler);
    node.AddMeshRenderer(std::move(mesh), material);
    return node;
}

struct Materials {
    Material* Plate;
    Material* Foundation;
    Material* FoundationSeeThrough;
    Material* Machine;
    Material* Motor;
    Material* MotorSeeThrough;
    Material* Metal;
    Material* Coupling;
    Material* Bolt;
    Material* UnitS;
    Material* UnitM;
};

Materials MakeMaterials(Scene& scene) {
    Materials m{};
    m.Plate = &scene.CreateMaterial("Base plate", Palette::Plate);
    m.Plate->SetFloat("_Smoothness", 0.2f);
    m.Foundation = &scene.CreateMaterial("Foundation", Palette::Foundation);
    m.FoundationSeeThrough = &scene.CreateMaterial("Foundation see-through", Palette::Foundation.WithAlpha(0.35f));
    m.Machine = &scene.CreateMaterial("Machine S", Palette::Machine);
    m.Machine->SetFloat("_Smoothness", 0.45f);
    m.Motor = &scene.CreateMaterial("Motor", Palette::Motor);
    m.Motor->SetFloat("_Smoothness", 0.5f);
    m.Motor->SetFloat("_OcclusionStrength", 1.0f);
    m.MotorSeeThrough = &scene.CreateMaterial("Motor see-through", Palette::Motor.WithAlpha(1.0f));
    m.MotorSeeThrough->SetFloat("_Smoothness", 0.5f);
    m.MotorSeeThrough->SetDoubleSided(true);
    m.Metal = &scene.CreateMaterial("Shaft", Palette::Metal);
    m.Metal->SetFloat("_Metallic", 0.8f);
    m.Metal->SetFloat("_Smoothness", 0.6f);
    m.Coupling = &scene.CreateMaterial("Coupling", Palette::Coupling);
    m.Coupling->SetFloat("_Metallic", 0.6f);
    m.Bolt = &scene.CreateMaterial("Bolt", Palette::Bolt);
    m.Bolt->SetFloat("_Metallic", 0.5f);
    m.UnitS = &scene.CreateMaterial("Unit S", Palette::UnitS);
    m.UnitM = &scene.CreateMaterial("Unit M", Palette::UnitM);
    return m;
}

// A foot plate with its bolt; the bolt sits on top of the plate.
void Foot(Node& parent, Content& content, const Materials& m, const std::string& name, Vec3 position) {
    Piece(parent, name, Mesh::Box({0.09f, 0.02f, 0.09f}), m.Foundation, position);
    Node& bolt = Piece(parent, name + " bolt", Mesh::Cylinder(0.014f, 0.035f, 12), m.Bolt,
                       position + Vec3{0, 0.025f, 0});
    Piece(bolt, "washer", Mesh::Cylinder(0.022f, 0.004f, 16), m.Bolt, {0, -0.015f, 0});
    content.Bolts.push_back(&bolt);
}

void BuildSPart(Node& root, Content& content, const Materials& m) {
    Node& s = root.CreateChild("S part");
    content.SPart = &s;
    // A pump-like machine: bearing pedestal, round casing, volute on top, suction flange.
    Piece(s, "S foundation", Mesh::Box({0.40f, 0.06f, 0.62f}), m.Foundation, {0, 0.03f, -0.50f});
    Piece(s, "S pedestal", Mesh::Box({0.30f, 0.12f, 0.50f}), m.Machine, {0, 0.14f, -0.50f});
    Node& body = Piece(s, "S body", Mesh::Cylinder(0.15f, 0.46f, 40), m.Machine, {0, SHAFT_HEIGHT, -0.50f}, ALONG_Z);
    content.RendererS = body.GetMeshRenderer();
    Piece(s, "S bearing cover", Mesh::Cylinder(0.08f, 0.04f, 32), m.Machine, {0, SHAFT_HEIGHT, -0.25f}, ALONG_Z);
    Piece(s, "S volute", Mesh::Cylinder(0.065f, 0.16f, 24), m.Machine, {0, SHAFT_HEIGHT + 0.19f, -0.58f});
    Piece(s, "S flange", Mesh::Cylinder(0.09f, 0.02f, 24), m.Machine, {0, SHAFT_HEIGHT + 0.28f, -0.58f});
    Piece(s, "S shaft", Mesh::Cylinder(0.025f, 0.22f, 24), m.Metal, {0, SHAFT_HEIGHT, -0.14f}, ALONG_Z);
    Node& coupling = s.CreateChild("S coupling");
    coupling.SetLocalPosition({0, SHAFT_HEIGHT, -0.0275f});
    Piece(coupling, "S hub", Mesh::Cylinder(0.065f, 0.05f, 40), m.Coupling, {}, ALONG_Z);
    content.CouplingS = &coupling;
    for (float x : {-0.15f, 0.15f}) {
        for (float z : {-0.72f, -0.28f}) {
            Foot(s, content, m, "S foot", {x, 0.07f, z});
        }
    }
}

void BuildMPart(Node& root, Content& content, const Materials& m) {
    Node& mp = root.CreateChild("M part");
    content.MPart = &mp;
    Node& coupling = mp.CreateChild("M coupling");
    coupling.SetLocalPosition({0, SHAFT_HEIGHT, 0.0275f});
    Piece(coupling, "M hub", Mesh::Cylinder(0.065f, 0.05f, 40), m.Coupling, {}, ALONG_Z);
    content.CouplingM = &coupling;
    Piece(mp, "M shaft", Mesh::Cylinder(0.025f, 0.22f, 24), m.Metal, {0, SHAFT_HEIGHT, 0.14f}, ALONG_Z);

    // The motor: one mesh (body, fins, end caps, fan cover, terminal box and feet) so that its
    // one material turns the whole motor see-through. Built along y, laid along the shaft.
    MeshBuilder motorMesh;
    motorMesh.Add(*Mesh::Cylinder(0.15f, 0.50f, 48), {});
    for (int i = 0; i < 12; ++i) {
        const float angle = 15.0f + i * 30.0f;
        const float rad = angle * 3.14159265f / 180.0f;
        motorMesh.Add(*Mesh::Box({0.02f, 0.44f, 0.008f}), {0.155f * std::cos(rad), 0, 0.155f * std::sin(rad)}, {0, -angle, 0});
    }
    motorMesh.Add(*Mesh::Cylinder(0.13f, 0.03f, 40), {0, -0.265f, 0});
    motorMesh.Add(*Mesh::Cylinder(0.14f, 0.05f, 40), {0, 0.275f, 0});
    motorMesh.Add(*Mesh::Cylinder(0.10f, 0.04f, 32), {0, 0.32f, 0});
    // Local -z is world up once the body lies along the shaft.
    motorMesh.Add(*Mesh::Box({0.13f, 0.15f, 0.10f}), {0, 0.02f, -0.19f});
    for (float y : {-0.16f, 0.16f}) motorMesh.Add(*Mesh::Box({0.34f, 0.07f, 0.12f}), {0, y, 0.13f});
    Node& motor = Piece(mp, "Motor", motorMesh.Build("motor"), m.Motor, {0, SHAFT_HEIGHT, 0.52f}, ALONG_Z);
    content.Motor = &motor;
    content.MotorRenderer = motor.GetMeshRenderer();
    content.MotorMaterial = m.Motor;
    content.MotorTransparentMaterial = m.MotorSeeThrough;

    Node& foundation = mp.CreateChild("M foundation");
    Piece(foundation, "M foundation block", Mesh::Box({0.40f, 0.06f, 0.62f}), m.Foundation, {0, 0.03f, 0.52f});
    content.MotorFoundation = &foundation;
    Node& seeThrough = mp.CreateChild("M foundation see-through", false);
    Piece(seeThrough, "M foundation block", Mesh::Box({0.40f, 0.06f, 0.62f}), m.FoundationSeeThrough, {0, 0.03f, 0.52f});
    content.TransparentMotorFoundation = &seeThrough;
    for (float x : {-0.15f, 0.15f}) {
        for (float z : {0.36f, 0.68f}) {
            Foot(mp, content, m, "M foot", {x, 0.07f, z});
        }
    }
}

// The spacer shaft between the coupling halves: its ends (children 0 and 1) are flanges that the
// halves are placed against, the tube runs between them.
void BuildSpacerShaft(Node& stand, Content& content, Material* metal, Material* flange) {
    Node& spacer = stand.CreateChild("Spacer shaft", false);
    spacer.SetLocalPosition({0, SHAFT_HEIGHT, 0});
    spacer.SetLocalScale({1, 1, SPACER_HALF_LENGTH / SPACER_END_Z});
    Piece(spacer, "S end", Mesh::Cylinder(0.05f, 0.012f, 32), flange, {0, 0, -SPACER_END_Z}, ALONG_Z);
    Piece(spacer, "M end", Mesh::Cylinder(0.05f, 0.012f, 32), flange, {0, 0, SPACER_END_Z}, ALONG_Z);
    Piece(spacer, "Tube", Mesh::Cylinder(0.024f, 2 * SPACER_END_Z, 24), metal, {}, ALONG_Z);
    content.SpacerShaft = &spacer;
}

// A head: pivot on the shaft axis; child 0 the standard model, one box in the unit's colour (the
// Pro model goes under it and takes its place).
Node& Head(Node& parent, const std::string& pivotName, const std::string& modelName, float z, Material* body) {
    Node& pivot = parent.CreateChild(pivotName);
    pivot.SetLocalPosition({0, SHAFT_HEIGHT, z});
    Piece(pivot, modelName, Mesh::Box({0.075f, 0.12f, 0.05f}), body, {0, 0.105f, 0});
    return pivot;
}

Node& PointerHead(Node& parent, const std::string& name, float z, Scene& scene) {
    Node& pivot = parent.CreateChild(name, false);
    pivot.SetLocalPosition({0, SHAFT_HEIGHT, z});
    Material& material = scene.CreateMaterial(name + " material", Palette::PointerBase);
    material.SetLit(false);
    Piece(pivot, name + " model", Mesh::Box({0.08f, 0.125f, 0.055f}), &material, {0, 0.105f, 0});
    return pivot;
}

// A flat label facing the side camera (-x): plate, border, text and the camera that frames it.
struct Label {
    Node* Root;
    platform::scene3d::SpriteRenderer* Background;
    platform::scene3d::SpriteRenderer* Border;
    platform::scene3d::TextLabel* Text;
};

const Sprite FIELD_PLATE{":/images/stand/field-plate.svg", 48, 48, 16, 16, 16, 16, 800.0f};
const Sprite FIELD_BORDER{":/images/stand/field-border.svg", 48, 48, 16, 16, 16, 16, 800.0f};

// A nine-sliced layer of a label on a child node of its own.
platform::scene3d::SpriteRenderer& LabelLayer(Node& parent, const std::string& name, const Sprite& sprite,
                                              Vec3 position, platform::scene3d::Vec2 size,
                                              platform::scene3d::Color color) {
    Node& node = parent.CreateChild(name);
    node.SetLocalPosition(position);
    auto& renderer = node.AddSpriteRenderer();
    renderer.SetSprite(sprite);
    renderer.SetDrawMode(SpriteDrawMode::Sliced);
    renderer.SetSize(size);
    renderer.SetColor(color);
    return renderer;
}

Label MakeLabel(Node& parent, const std::string& name, Vec3 position, float width, int layer) {
    constexpr float HEIGHT = 0.05f;
    Node& root = parent.CreateChild(name);
    root.SetLocalPosition(position);
    root.SetLocalEulerAngles({0, -90, 0});
    root.SetLayer(layer);
    root.AddBoxCollider({width, HEIGHT, 0.01f});
    auto& background =
        LabelLayer(root, "Background", FIELD_PLATE, {0, 0, 0}, {width, HEIGHT}, DimensionField::DEFAULT_BACKGROUND_COLOR);
    auto& border =
        LabelLayer(root, "Border", FIELD_BORDER, {0, 0, 0.0005f}, {width, HEIGHT}, DimensionField::DEFAULT_BORDER_COLOR);
    Node& textNode = root.CreateChild("Text");
    textNode.SetLocalPosition({0, 0, 0.001f});
    auto& text = textNode.AddTextLabel();
    text.SetFaceCamera(false);
    // Read at a slant from the setup cameras: the figures fill most of the plate's height.
    text.SetSize(0.034f);
    text.SetColor(Palette::Text);
    text.SetText("0");
    return {&root, &background, &border, &text};
}

VirtualCamera& PresetCamera(Node& parent, const std::string& name, Vec3 position, Vec3 lookAt, float fov = 38.0f,
                            Vec3 up = Vec3::Up()) {
    Node& node = parent.CreateChild(name);
    node.SetLocalPosition(position);
    node.SetLocalRotation(Quat::LookRotation(lookAt - position, up));
    auto& camera = node.AddVirtualCamera(0);
    camera.SetLens({fov, 0.01f, 50.0f});
    return camera;
}

struct FieldLayout {
    DimensionsFields Field;
    Vec3 LabelPosition;
    Vec3 Start;
    Vec3 End;
    DimensionField::RenderingType Type;
    bool Visible;
};

}  // namespace

std::unique_ptr<Content> Build(Scene& scene) {
    auto content = std::make_unique<Content>();
    content->DimensionsLayer = scene.NameToLayer(DIMENSIONS_LAYER);
    content->HeadsLayer = scene.NameToLayer(HEADS_LAYER);
    scene.SetSortingLayers({"Default", SPRITES_LAYER});
    const Materials m = MakeMaterials(scene);

    Node& root = scene.CreateNode("Measuring stand");
    content->Root = &root;
    // The machine train hangs under the centre anchor that the turn-around yaws; the inner frame
    // undoes the anchor's resting yaw, so the train is built in the stand's own axes.
    Node& anchor = root.CreateChild("Centre anchor");
    anchor.SetLocalEulerAngles({0, CENTRE_ANCHOR_YAW, 0});
    content->CentreAnchor = &anchor;
    Node& stand = anchor.CreateChild("Stand");
    stand.SetLocalEulerAngles({0, -CENTRE_ANCHOR_YAW, 0});
    content->StandFrame = &stand;
    Node& foundation = stand.CreateChild("Foundation");
    content->Foundation = &foundation;
    Piece(foundation, "Base plate", Mesh::Box({0.62f, 0.04f, 1.86f}), m.Plate, {0, -0.02f, 0});
    // Anchor bolts along the plate's long edges.
    for (float x : {-0.28f, 0.28f}) {
        for (float z : {-0.85f, -0.45f, 0.0f, 0.45f, 0.85f}) {
            Piece(foundation, "anchor bolt", Mesh::Cylinder(0.012f, 0.012f, 12), m.Bolt, {x, 0.006f, z});
        }
    }
    BuildSPart(stand, *content, m);
    BuildMPart(stand, *content, m);
    BuildSpacerShaft(stand, *content, m.Metal, m.Coupling);

    // The heads sit on the shafts either side of the coupling.
    constexpr float HEAD_Z = 0.16f;
    content->HeadS = &Head(*content->SPart, "HeadS", AOS_HEAD_MODEL_NAME, -HEAD_Z, m.UnitS);
    content->HeadM = &Head(*content->MPart, "HeadM", AOM_HEAD_MODEL_NAME, HEAD_Z, m.UnitM);
    content->HeadSRenderer = content->HeadS->Child(0)->GetMeshRenderer();
    content->HeadMRenderer = content->HeadM->Child(0)->GetMeshRenderer();
    for (Node* head : {content->HeadS->Child(0), content->HeadM->Child(0)}) head->SetLayer(content->HeadsLayer);
    content->PointerHeadS = &PointerHead(stand, "PointerHeadS", -HEAD_Z, scene);
    content->PointerHeadM = &PointerHead(stand, "PointerHeadM", HEAD_Z, scene);
    content->PointerOppositeHeadS = &PointerHead(stand, "PointerOppositeHeadS", -HEAD_Z, scene);
    content->PointerOppositeHeadM = &PointerHead(stand, "PointerOppositeHeadM", HEAD_Z, scene);

    // Dimension fields: labels in a plane in front of the stand (x = -0.42), their end points on
    // the heads, the coupling and the feet. The plane stands nearer the cameras than the heads do,
    // so a label shows lower than its height against them: the two upper rows stand high enough
    // that, seen from the setup camera and from every field's camera, they stay above the heads
    // (the shorter dimension nearer the stand, the longer one above it).
    constexpr float PLANE_X = -0.42f;
    constexpr float HIGH = 0.70f;
    constexpr float MID = 0.62f;
    constexpr float LOW = 0.035f;
    const float headTop = SHAFT_HEIGHT + 0.17f;
    const std::vector<FieldLayout> layouts = {
        {DimensionsFields::BetweenUnits, {PLANE_X, HIGH, 0}, {0, headTop, -HEAD_Z}, {0, headTop, HEAD_Z},
         DimensionField::RenderingType::Auto, true},
        {DimensionsFields::CouplingToAOM, {PLANE_X, MID, 0.10f}, {0, SHAFT_HEIGHT + 0.07f, 0}, {0, headTop, HEAD_Z},
         DimensionField::RenderingType::Auto, true},
        {DimensionsFields::SpacerShaft, {PLANE_X, MID, -0.11f}, {0, SHAFT_HEIGHT + 0.07f, -SPACER_HALF_LENGTH},
         {0, SHAFT_HEIGHT + 0.07f, SPACER_HALF_LENGTH}, DimensionField::RenderingType::Bottom, false},
        {DimensionsFields::CouplingToFirstFootM, {PLANE_X, LOW, 0.18f}, {-0.15f, 0.08f, 0}, {-0.15f, 0.08f, 0.36f},
         DimensionField::RenderingType::Auto, true},
        {DimensionsFields::BetweenFeetM, {PLANE_X, LOW, 0.52f}, {-0.15f, 0.08f, 0.36f}, {-0.15f, 0.08f, 0.68f},
         DimensionField::RenderingType::Auto, true},
        {DimensionsFields::CouplingToFirstFootS, {PLANE_X, LOW, -0.14f}, {-0.15f, 0.08f, -0.28f}, {-0.15f, 0.08f, 0},
         DimensionField::RenderingType::Auto, true},
        {DimensionsFields::BetweenFeetS, {PLANE_X, LOW, -0.50f}, {-0.15f, 0.08f, -0.72f}, {-0.15f, 0.08f, -0.28f},
         DimensionField::RenderingType::Auto, true},
    };
    // The labels: the views group is mirrored along the shafts by the turn-around (its x axis
    // runs along them); the setup group inside it undoes its resting yaw.
    Node& views = root.CreateChild("Views");
    views.SetLocalEulerAngles({0, CENTRE_ANCHOR_YAW, 0});
    content->Views = &views;
    Node& uiSetup = views.CreateChild("UiSetup");
    uiSetup.SetLocalEulerAngles({0, -CENTRE_ANCHOR_YAW, 0});
    content->UiSetup = &uiSetup;
    Node& fields = uiSetup.CreateChild("Dimension fields");
    Node& points = stand.CreateChild("Dimension points");
    Node& lines = root.CreateChild("Dimension lines");
    for (const auto& spec : layouts) {
        const std::string name = "Field " + std::to_string(static_cast<int>(spec.Field));
        Label label = MakeLabel(fields, name, spec.LabelPosition, 0.10f, content->DimensionsLayer);
        Node& start = points.CreateChild(name + " start");
        start.SetLocalPosition(spec.Start);
        Node& end = points.CreateChild(name + " end");
        end.SetLocalPosition(spec.End);
        auto& camera = PresetCamera(fields, name + " camera", spec.LabelPosition + FIELD_CAMERA_OFFSET,
                                    spec.LabelPosition);
        DimensionField::Parts parts{label.Root, label.Background, label.Text, label.Border, &camera, &start, &end};
        auto field = std::make_unique<DimensionField>(spec.Field, parts, spec.Type);
        if (!spec.Visible) field->Hide();
        content->Fields.push_back(std::move(field));
    }
    auto& renderer = content->Lines;
    renderer._arrowSprite = Sprite{":/images/stand/dimension-arrow.svg", 64, 16, 16, 0, 2, 0, 430.0f};
    renderer._dottedSprite = Sprite{":/images/stand/dotted-line.svg", 4, 8, 0, 0, 0, 0, 1000.0f};
    renderer._renderedParent = &lines;
    renderer._sortingLayerName = SPRITES_LAYER;

    // The speed and coupling labels stand in a row above the fields; without a coupling diameter
    // the coupling label drops to the coupling as a "+".
    content->RpmField =
        MakeLabel(uiSetup, RPM_FIELD_NAME, {PLANE_X, LABEL_ROW_HEIGHT, 0.52f}, ROW_LABEL_WIDTH, content->DimensionsLayer).Root;
    content->CouplingField =
        MakeLabel(uiSetup, COUPLING_FIELD_NAME, {PLANE_X, LABEL_ROW_HEIGHT, 0.0f}, ROW_LABEL_WIDTH, content->DimensionsLayer).Root;

    // Foot labels of the movable machine, shown by the soft-foot view, in the feet's order (the
    // bolts' order): behind and in front near the coupling, then the far pair. Each one leans back
    // towards the soft-foot camera; the label being worked on stands up and faces its own camera,
    // which frames its foot from the front. A label's name begins with its foot's index.
    const Vec3 footLabelPositions[] = {{0.15f, 0.16f, 0.36f}, {-0.15f, 0.16f, 0.36f}, {0.15f, 0.16f, 0.68f},
                                       {-0.15f, 0.16f, 0.68f}};
    Node& footViews = content->MPart->CreateChild("Foot labels", false);
    content->FootViews = &footViews;
    for (int foot = 0; foot < 4; ++foot) {
        const std::string index = std::to_string(foot);
        Node& holder = footViews.CreateChild(index + " Foot");
        holder.SetLocalPosition(footLabelPositions[foot]);
        Node& field = holder.CreateChild(index + " Foot label");
        field.AddBoxCollider({FOOT_LABEL_WIDTH, FOOT_LABEL_HEIGHT, 0.01f});
        auto& value = field.AddTextLabel();
        value.SetFaceCamera(false);
        value.SetSize(0.022f);
        value.SetColor(Palette::Text);
        value.SetText(FeetCorrection::EMPTY_VALUE);
        const platform::scene3d::Vec2 size{FOOT_LABEL_WIDTH, FOOT_LABEL_HEIGHT};
        auto& plate =
            LabelLayer(field, "Plate", FIELD_PLATE, {-0.006f, 0, -0.003f}, size, DimensionField::DEFAULT_BACKGROUND_COLOR);
        auto& frame = LabelLayer(field, "Border", FIELD_BORDER, {-0.006f, 0, -0.002f}, size, FOOT_LABEL_BORDER_COLOR);
        // As large as the plate, the icon at its left: sprites are drawn in the order of their
        // centres' distance, so a shared centre keeps the icon over the plate from every side.
        auto& icon = LabelLayer(field, "Icon", Sprite{":/images/stand/foot-label-icon.svg", 210, 80}, {-0.006f, 0, -0.001f},
                                size, Palette::Text);

        // The active label steps out from under the machine towards its own camera, which looks
        // at the foot from the label's side of the machine.
        const float side = footLabelPositions[foot].x < 0 ? -1.0f : 1.0f;
        const Vec3 activeAt{side * FOOT_ACTIVE_STEP.x, FOOT_ACTIVE_STEP.y, FOOT_ACTIVE_STEP.z};
        const Vec3 at = holder.WorldPosition();
        const Vec3 cameraAt = at + Vec3{side * FOOT_CAMERA_OFFSET.x, FOOT_CAMERA_OFFSET.y, FOOT_CAMERA_OFFSET.z};
        const Vec3 mPart = content->MPart->WorldPosition();
        auto& camera = PresetCamera(*content->MPart, index + " Foot camera", cameraAt - mPart,
                                    at + Vec3{0, FOOT_ACTIVE_STEP.y * 0.5f, 0} - mPart, 34.0f);
        // Facing a point: the plate's front is its +z.
        const Vec3 rest = Facing(SOFT_FOOT_CAMERA_AT - at) + Vec3{FOOT_LABEL_LEAN, 0, 0};
        const Vec3 active = Facing(cameraAt - (at + activeAt));
        field.SetLocalEulerAngles(rest);
        FeetCorrection::Parts parts{&field, &plate, &icon, &value, &frame, &camera};
        content->FeetCorrections.push_back(std::make_unique<FeetCorrection>(parts, active, activeAt));
        content->FootLabels.push_back(&field);
    }

    // Preset cameras; the setup camera is placed by its orbit.
    Node& rig = root.CreateChild("Cameras");
    const Vec3 centre = content->OrbitCentre;
    content->Cameras = {
        &PresetCamera(rig, CAMERA_NAMES[0], centre + Vec3{-2.0f, 0.6f, 0}, centre),
        &PresetCamera(rig, CAMERA_NAMES[1], {-1.45f, 0.95f, 0.30f}, {0, 0.42f, 0.42f}),
        // Far enough back to frame the coupling's label at both its heights below the top bar.
        &PresetCamera(rig, CAMERA_NAMES[2], {-1.6f, 0.60f, -0.40f}, {0, 0.45f, 0.0f}),
        &PresetCamera(rig, CAMERA_NAMES[3], {-1.45f, 0.95f, -1.05f}, {0, 0.28f, 0.05f}),
        &PresetCamera(rig, CAMERA_NAMES[4], {-1.7f, 0.36f, -0.25f}, {0, 0.34f, -0.25f}),
        &PresetCamera(rig, CAMERA_NAMES[5], {-0.95f, 1.05f, 0.52f}, {0, 0.06f, 0.52f}),
        // From above, the motor to the right and the front of the stand below.
        &PresetCamera(rig, CAMERA_NAMES[6], {-0.1f, 2.6f, 0.0f}, {-0.1f, 0.0f, 0.0f}, 38.0f, {1, 0, 0}),
        &PresetCamera(rig, CAMERA_NAMES[7], {-2.2f, 0.34f, 0.0f}, {0, 0.34f, 0.0f}),
        &PresetCamera(rig, CAMERA_NAMES[8], SOFT_FOOT_CAMERA_AT, {0, 0.08f, 0.50f}),
        &PresetCamera(rig, CAMERA_NAMES[9], {-1.75f, 0.85f, -0.75f}, {0, 0.30f, 0.0f}),
    };
    content->Cameras[0]->SetPriority(1);
    BuildControls(scene, *content);
    content->OrbitTarget = &rig.CreateChild("Orbit target");
    content->OrbitTarget->SetLocalPosition(centre);
    return content;
}

Node* MakeProHead(Scene& scene, const std::string& name, Node& parent, bool worldPositionStays) {
    const bool isM = name == "ProM";
    if (!isM && name != "ProS") return nullptr;
    Material& housing = scene.CreateMaterial(name + " housing", Color::FromRgba8(0x3A, 0x3C, 0x40));
    housing.SetFloat("_Smoothness", 0.4f);
    Material& accent = scene.CreateMaterial(name + " accent", isM ? Palette::UnitM : Palette::UnitS);
    Material& glass = scene.CreateMaterial(name + " window", Color::FromRgba8(0x0A, 0x0A, 0x0A));
    glass.SetFloat("_Smoothness", 0.95f);
    Material& metal = scene.CreateMaterial(name + " clamp", Palette::Metal);
    metal.SetFloat("_Metallic", 0.8f);

    // Made at the model's own pose, so that with worldPositionStays it keeps that pose.
    Node& pro = scene.CreateNode(name);
    pro.SetWorldPosition(parent.WorldPosition());
    pro.SetWorldRotation(parent.WorldRotation());
    const float facing = isM ? -1.0f : 1.0f;  // the window faces the coupling
    Piece(pro, "housing", Mesh::Box({0.085f, 0.13f, 0.056f}), &housing, {0, 0.005f, 0});
    Piece(pro, "top cap", Mesh::Box({0.088f, 0.035f, 0.059f}), &accent, {0, 0.068f, 0});
    Piece(pro, "side stripe", Mesh::Box({0.088f, 0.01f, 0.059f}), &accent, {0, -0.04f, 0});
    Piece(pro, "window", Mesh::Box({0.05f, 0.04f, 0.004f}), &glass, {0, 0.01f, facing * 0.029f});
    Piece(pro, "display", Mesh::Box({0.004f, 0.04f, 0.034f}), &glass, {-0.044f, 0.015f, 0});
    Piece(pro, "clamp", Mesh::Box({0.06f, 0.04f, 0.036f}), &metal, {0, -0.075f, 0});
    Piece(pro, "chain", Mesh::Cylinder(0.032f, 0.012f, 24), &metal, {0, -0.105f, 0}, ALONG_Z);
    pro.SetParent(&parent, worldPositionStays);
    return &pro;
}

}  // namespace Stand
