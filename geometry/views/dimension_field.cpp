/*
 * Builds the node tree of a field and wraps such a tree in an object that places it, holds its
 * text and animates its highlight. The constructor finds the parts by the child names MakeTemplate
 * gives them, so the names must match in both. A missing part leaves its pointer null, and the
 * later methods test for that.
 */
#include "geometry/views/dimension_field.h"

#include "platform/qt/view3d/tween3d.h"

namespace Geometry {

namespace s3 = platform::scene3d;
namespace tween3d = platform::view3d::tween3d;

namespace {
constexpr s3::Vec2 PLATE_SIZE{0.2f, 0.08f};
// Value() returns a reference, so the fallback has to be an object that outlives the call.
const std::string EMPTY;
}  // namespace

s3::Node& DimensionField::MakeTemplate(s3::Scene& scene, s3::Node& parent) {
    s3::Node& root = parent.CreateChild("DimensionField", false);
    root.SetLayer(scene.NameToLayer("Dimensions"));
    // The plate's second dimension becomes the depth along z, because the quads are laid flat. The
    // collider covers the plate but not the rim of the border.
    root.AddBoxCollider({PLATE_SIZE.x, 0.02f, PLATE_SIZE.y});

    s3::Material& plate = scene.CreateMaterial("DimensionFieldPlate", DEFAULT_BACKGROUND);
    plate.SetLit(false);
    plate.SetDoubleSided(true);
    s3::Node& background = root.CreateChild("Background");
    background.SetLocalEulerAngles({-90, 0, 0});
    background.AddMeshRenderer(s3::Mesh::Quad(PLATE_SIZE), &plate);

    s3::Material& border = scene.CreateMaterial("DimensionFieldBorder", DEFAULT_BORDER);
    border.SetLit(false);
    border.SetDoubleSided(true);
    s3::Node& frame = root.CreateChild("Border", false);
    frame.SetLocalEulerAngles({-90, 0, 0});
    // Slightly below the plate, so the two surfaces don't coincide. The quad measures 0.216 by
    // 0.096 against 0.2 by 0.08, which leaves a rim of 0.008 on each side.
    frame.SetLocalPosition({0, -0.001f, 0});
    frame.AddMeshRenderer(s3::Mesh::Quad(PLATE_SIZE + s3::Vec2{0.016f, 0.016f}), &border);

    s3::Node& label = root.CreateChild("Label");
    label.SetLocalPosition({0, 0.002f, 0});
    // Flat on the plate, upright for a viewer in front of the grid (looking along +z).
    label.SetLocalRotation(s3::Quat::AngleAxis(180, s3::Vec3::Up()) * s3::Quat::AngleAxis(-90, s3::Vec3::Right()));
    s3::TextLabel& text = label.AddTextLabel();
    text.SetSize(0.045f);
    text.SetFaceCamera(false);
    text.SetColor({1, 1, 1, 1});

    // Looks down at the field from the viewer's side of the grid, so that its label reads upright.
    s3::Node& cam = root.CreateChild("Camera");
    cam.SetLocalPosition({0, 0.55f, -0.45f});
    // The direction is the negated position, so the camera aims at the field's origin; change both
    // together.
    cam.SetLocalRotation(s3::Quat::LookRotation({0, -0.55f, 0.45f}));
    cam.AddVirtualCamera(0);
    return root;
}

DimensionField::DimensionField(s3::Node& node) : _node(&node) {
    s3::Scene& scene = node.GetScene();
    if (s3::Node* background = node.Find("Background"); background && background->GetMeshRenderer()) {
        if (s3::Material* m = background->GetMeshRenderer()->GetMaterial()) {
            // A copy for this field alone: animating a shared material would recolour every field
            // that uses it.
            _backgroundMaterial = &scene.CopyMaterial(*m);
            background->GetMeshRenderer()->SetMaterial(_backgroundMaterial);
        }
    }
    _border = node.Find("Border");
    if (_border && _border->GetMeshRenderer()) {
        if (s3::Material* m = _border->GetMeshRenderer()->GetMaterial()) {
            _borderMaterial = &scene.CopyMaterial(*m);
            _border->GetMeshRenderer()->SetMaterial(_borderMaterial);
        }
    }
    if (s3::Node* label = node.Find("Label")) _label = label->GetTextLabel();
    if (s3::Node* cam = node.Find("Camera")) _camera = cam->GetVirtualCamera();
}

// The animation refers to the materials and the border, so it must not run on after the field.
DimensionField::~DimensionField() { _colorAnimation.Kill(); }

// The end points are kept as plain pointers and read again when the dimension lines are drawn, so
// they must live at least that long.
void DimensionField::Initialize(int id, AxisType type, s3::Node* startPoint, s3::Node* endPoint, s3::Vec3 position) {
    _id = id;
    _axis = type;
    _start = startPoint;
    _end = endPoint;
    _node->SetWorldPosition(position);
    // A quarter turn about y makes a vertical field's long side run along z instead of x.
    _node->SetWorldRotation(s3::Quat::FromEuler(type == AxisType::Vertical ? s3::Vec3{0, -90, 0} : s3::Vec3{0, 0, 0}));
}

const std::string& DimensionField::Value() const { return _label ? _label->Text() : EMPTY; }

void DimensionField::SetValue(const std::string& text) {
    if (_label) _label->SetText(text);
}

void DimensionField::SetActiveField(bool active) {
    // A fade-out still running would go on changing the colours and, at its end, hide the border
    // of a field that has just become active again.
    _colorAnimation.Kill();
    _activeField = active;
    const int ms = active ? 300 : 200;
    platform::tween::Sequence seq;
    if (active && _border) _border->SetActive(true);
    if (_backgroundMaterial) seq.Join(tween3d::BaseColor(*_backgroundMaterial, active ? ACTIVE_BACKGROUND : DEFAULT_BACKGROUND, ms));
    if (_borderMaterial) seq.Join(tween3d::BaseColor(*_borderMaterial, active ? ACTIVE_BORDER : DEFAULT_BORDER, ms));
    // Appended after the joined colour changes, so the border disappears only when its fade has
    // finished.
    if (!active && _border) seq.AppendCallback([border = _border] { border->SetActive(false); });
    _colorAnimation = seq;
    // The camera switches at once, without waiting for the colours; 2 outranks the 0 of inactive
    // fields.
    if (_camera) _camera->SetPriority(active ? 2 : 0);
}

}  // namespace Geometry
