#include <cmath>

#include "screens/stand/stand_content.h"

namespace Stand {

using platform::scene3d::Mesh;
using platform::scene3d::Quat;
using platform::scene3d::Scene;
using platform::scene3d::Sprite;
using platform::scene3d::SpriteDrawMode;

namespace {

constexpr Color OUTLINE = Color::FromRgba8(0x3D, 0x8B, 0xFF, 0xB0);
constexpr Color SHIM = Color::FromRgba8(0xD0, 0xD4, 0xDA);
constexpr Color ARROW_PLUS = Color::FromRgba8(0x99, 0xFF, 0x5A, 0);
constexpr Color ARROW_MINUS = Color::FromRgba8(0xFF, 0x4D, 0x4D, 0);
const Sprite AXIS_LINE{":/images/stand/axis-line.svg", 16, 256, 0, 0, 0, 0, 1000.0f};
const Sprite PLATE_BORDER{":/images/stand/field-border.svg", 48, 48, 16, 16, 16, 16, 800.0f};
const Sprite PLATE_BACKGROUND{":/images/stand/field-plate.svg", 48, 48, 16, 16, 16, 16, 800.0f};

Node& Piece(Node& parent, const std::string& name, std::shared_ptr<const Mesh> mesh, Material* material, Vec3 position) {
    Node& node = parent.CreateChild(name);
    node.SetLocalPosition(position);
    node.AddMeshRenderer(std::move(mesh), material);
    return node;
}

Material& Unlit(Scene& scene, const std::string& name, Color colour) {
    Material& m = scene.CreateMaterial(name, colour);
    m.SetLit(false);
    return m;
}

// The axis line of one machine: a thin sprite whose y axis runs along the line once placed.
Node& AxisLine(Node& stand, const std::string& name) {
    Node& line = stand.CreateChild(name, false);
    auto& sprite = line.AddSpriteRenderer();
    sprite.SetSprite(AXIS_LINE);
    sprite.SetDrawMode(SpriteDrawMode::Sliced);
    sprite.SetSize({0.006f, 0.2f});
    sprite.SetColor(Color::FromRgba8(0x99, 0xFF, 0x5A, 0));
    sprite.SetSortingLayerName(SPRITES_LAYER);
    return line;
}

PlateParts Plate(Scene& scene, Node& mPart, Vec3 footPosition, int index) {
    const std::string name = "Plate " + std::to_string(index);
    PlateParts parts;
    Node& root = mPart.CreateChild(name, false);
    root.SetLocalPosition(footPosition);
    root.SetLocalScale(Vec3::Zero());
    parts.Root = &root;

    // The value box faces the side cameras (-x), above the foot.
    Node& field = root.CreateChild("Field");
    field.SetLocalPosition({0, 0.14f, 0});
    field.SetLocalEulerAngles({0, -90, 0});
    parts.Field = &field;
    Node& background = field.CreateChild("Background");
    auto& plate = background.AddSpriteRenderer();
    plate.SetSprite(PLATE_BACKGROUND);
    plate.SetDrawMode(SpriteDrawMode::Sliced);
    plate.SetSize({0.10f, 0.045f});
    plate.SetColor(Color::FromRgba8(0x26, 0x26, 0x26));
    Node& border = field.CreateChild("Border");
    border.SetLocalPosition({0, 0, 0.0005f});
    parts.ValueBorder = &border.AddSpriteRenderer();
    parts.ValueBorder->SetSprite(PLATE_BORDER);
    parts.ValueBorder->SetDrawMode(SpriteDrawMode::Sliced);
    parts.ValueBorder->SetSize({0.10f, 0.045f});
    Node& text = field.CreateChild("Value");
    text.SetLocalPosition({0, 0, 0.001f});
    parts.Value = &text.AddTextLabel();
    parts.Value->SetFaceCamera(false);
    parts.Value->SetSize(0.024f);
    parts.Value->SetColor(Palette::Text);

    // Arrows above the box: a plus to add shims, a bar to take them out.
    Material& plusMaterial = Unlit(scene, name + " plus", ARROW_PLUS);
    Material& minusMaterial = Unlit(scene, name + " minus", ARROW_MINUS);
    Node& plus = root.CreateChild("Arrow plus", false);
    plus.SetLocalPosition({-0.01f, 0.2f, 0});
    Piece(plus, "bar", Mesh::Box({0.004f, 0.008f, 0.03f}), &plusMaterial, {});
    plus.AddMeshRenderer(Mesh::Box({0.004f, 0.03f, 0.008f}), &plusMaterial);
    parts.ArrowPlus = &plus;
    Node& minus = root.CreateChild("Arrow minus", false);
    minus.SetLocalPosition({-0.01f, 0.2f, 0});
    minus.AddMeshRenderer(Mesh::Box({0.004f, 0.008f, 0.03f}), &minusMaterial);
    parts.ArrowMinus = &minus;

    // The shim slides along x between the foot and the foundation, out towards the near edge.
    Material& shim = scene.CreateMaterial(name + " shim", SHIM);
    shim.SetFloat("_Metallic", 0.7f);
    const float outward = footPosition.x < 0 ? -1.0f : 1.0f;
    Node& inside = root.CreateChild("Inside");
    inside.SetLocalPosition({0, -0.011f, 0});
    Node& outside = root.CreateChild("Outside");
    outside.SetLocalPosition({outward * 0.11f, -0.011f, 0});
    parts.InsidePosition = &inside;
    parts.OutsidePosition = &outside;
    parts.Plate = &Piece(root, "Shim", Mesh::Box({0.08f, 0.003f, 0.07f}), &shim, {0, -0.011f, 0});
    return parts;
}

}  // namespace

void BuildControls(Scene& scene, Content& content) {
    // The movable machine's bolts in foot order: behind and in front near the coupling, then the
    // far pair (Build makes them front near, front far, behind near, behind far).
    if (content.Bolts.size() >= 8) {
        content.MBolts = {content.Bolts[6], content.Bolts[4], content.Bolts[7], content.Bolts[5]};
    }
    Material& outline = Unlit(scene, "Bolt outline", OUTLINE);
    outline.SetFloat("_Outline_Thikness", 0.0f);
    for (size_t i = 0; i < content.MBolts.size(); ++i) {
        Node* bolt = content.MBolts[i];
        if (!bolt) continue;
        // A seat under each bolt, so that a tightened bolt rests at local height 0.
        Node& seat = bolt->Parent()->CreateChild(bolt->Name() + " seat");
        seat.SetLocalPosition(bolt->LocalPosition());
        bolt->SetParent(&seat, true);
        Node& shell = bolt->CreateChild("Outline", false);
        shell.AddMeshRenderer(Mesh::Cylinder(0.018f, 0.04f, 16), &scene.CopyMaterial(outline, "Bolt outline " + std::to_string(i)));
        content.BoltOutlines[i] = &shell;
        const Vec3 foot = seat.LocalPosition() - Vec3{0, 0.025f, 0};
        content.Plates[i] = Plate(scene, *content.MPart, foot, static_cast<int>(i));
    }

    // Head labels above the heads, faded out until the dimensions screen shows them.
    auto headLabel = [](Node* head, const std::string& text, Color colour) {
        Node& label = head->CreateChild("Label " + text, false);
        label.SetLocalPosition({0, 0.22f, 0});
        auto& t = label.AddTextLabel();
        t.SetText(text);
        t.SetSize(0.045f);
        t.SetBold(true);
        t.SetColor(colour.WithAlpha(0));
        return &label;
    };
    content.HeadLabelS = headLabel(content.HeadS, "S", Palette::UnitS);
    content.HeadLabelM = headLabel(content.HeadM, "M", Palette::UnitM);

    content.MLine = &AxisLine(*content.StandFrame, "M axis line");
    content.SLine = &AxisLine(*content.StandFrame, "S axis line");

    // The measurement camera turns round its anchor; the live plane cameras aim at theirs.
    Node* cameras = content.Cameras[0]->GetNode().Parent();
    Node& measurement = cameras->CreateChild("Measurement anchor");
    measurement.SetLocalPosition({0, 0.28f, 0.0f});
    content.Cameras[3]->GetNode().SetParent(&measurement, true);
    content.MeasurementAnchor = &measurement;
    Node& horizontal = cameras->CreateChild("Horizontal camera anchor");
    horizontal.SetLocalPosition({-0.1f, 0.0f, 0.0f});
    content.HorizontalCamAnchor = &horizontal;
    Node& vertical = cameras->CreateChild("Vertical camera anchor");
    vertical.SetLocalPosition({0, 0.34f, 0.0f});
    content.VerticalCamAnchor = &vertical;
}

}  // namespace Stand
