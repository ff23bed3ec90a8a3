#pragma once
// The machine train of the 3D stand, built from procedural meshes: the stationary machine (S part)
// and the movable motor (M part) on their foundations on a base plate, joined by a coupling, with
// the two measuring heads and their pointer copies on the shafts, the seven dimension fields with
// their end points, the speed and coupling labels, the foot labels and the ten preset cameras.
//
// World units are metres; y is up and the shafts run along z, the S machine towards -z. The side
// view looks from -x, so the S machine is on the left and the motor on the right.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/scene.h"
#include "screens/stand/dimension_field.h"
#include "screens/stand/feet_correction.h"

namespace Stand {

using platform::scene3d::Color;
using platform::scene3d::Material;
using platform::scene3d::MeshRenderer;
using platform::scene3d::Node;
using platform::scene3d::Vec3;
using platform::scene3d::VirtualCamera;

inline constexpr float SHAFT_HEIGHT = 0.32f;
inline constexpr const char* DIMENSIONS_LAYER = "Dimensions";
inline constexpr const char* HEADS_LAYER = "Heads";
inline constexpr const char* RPM_FIELD_NAME = "Rpm Field";
inline constexpr const char* COUPLING_FIELD_NAME = "Coupling Field";
inline constexpr const char* AOS_HEAD_MODEL_NAME = "head_S";
inline constexpr const char* AOM_HEAD_MODEL_NAME = "head_M";
inline constexpr const char* SPRITES_LAYER = "Dimension lines";
// The resting yaw of the centre anchor; the turn-around takes it to CENTRE_ANCHOR_YAW - 180.
inline constexpr float CENTRE_ANCHOR_YAW = -90.0f;
inline constexpr float LABEL_ROW_HEIGHT = 0.78f;
// The plate width of the speed and coupling labels in that row, for their shortest texts.
inline constexpr float ROW_LABEL_WIDTH = 0.14f;
// The spacer shaft's ends lie at +-SPACER_END_Z in its own axes, which are squeezed along the
// shaft so that the ends stand SPACER_HALF_LENGTH either side of the coupling.
inline constexpr float SPACER_END_Z = 0.0757f;
inline constexpr float SPACER_HALF_LENGTH = 0.045f;

// The palette of the stand (the app's look: dark surfaces, unit colours as accents).
struct Palette {
    static constexpr Color Plate = Color::FromRgba8(0x2A, 0x2A, 0x2A);
    static constexpr Color Foundation = Color::FromRgba8(0x36, 0x36, 0x36);
    static constexpr Color Machine = Color::FromRgba8(0x4A, 0x4D, 0x52);
    static constexpr Color Motor = Color::FromRgba8(0x3C, 0x40, 0x46);
    static constexpr Color Metal = Color::FromRgba8(0xAB, 0xAB, 0xAB);
    static constexpr Color Coupling = Color::FromRgba8(0x80, 0x82, 0x86);
    static constexpr Color Bolt = Color::FromRgba8(0x6E, 0x6E, 0x6E);
    static constexpr Color HeadBody = Color::FromRgba8(0x26, 0x26, 0x26);
    static constexpr Color UnitS = Color::FromRgba8(0xFF, 0x5C, 0xFC);
    static constexpr Color UnitM = Color::FromRgba8(0x5A, 0xDB, 0xFF);
    static constexpr Color Text = Color::FromRgba8(0xFF, 0xFF, 0xFF);
    static constexpr Color Lines = Color::FromRgba8(0xFF, 0xFF, 0xFF, 0xA0);
    static constexpr Color PointerBase = Color::FromRgba8(0xFF, 0xFF, 0xFF, 0);
    static constexpr Color PointerTarget = Color::FromRgba8(0x99, 0xFF, 0x5A, 0);
};

// The preset cameras in the order of MeasuringStandView::Cameras::Type.
inline constexpr std::array<const char*, 10> CAMERA_NAMES = {
    "Setup Camera",       "RPM Camera",         "Coupling Camera",  "Measurement Camera", "Flat Measurement Camera",
    "Live Plates Camera", "Live Horizontal Camera", "Live Vertical Camera", "Soft Foot Camera", "Express Setup Camera"};

// One foot's shim-plate label: the value box, the shim plate that slides under the foot between
// two markers, and the arrows for adding and removing shims.
struct PlateParts {
    Node* Root = nullptr;
    Node* Field = nullptr;
    platform::scene3d::TextLabel* Value = nullptr;
    platform::scene3d::SpriteRenderer* ValueBorder = nullptr;
    Node* Plate = nullptr;
    Node* InsidePosition = nullptr;
    Node* OutsidePosition = nullptr;
    Node* ArrowPlus = nullptr;
    Node* ArrowMinus = nullptr;
};

struct Content {
    Node* Root = nullptr;
    Node* Foundation = nullptr;
    Node* MotorFoundation = nullptr;
    Node* TransparentMotorFoundation = nullptr;
    Node* SPart = nullptr;
    Node* MPart = nullptr;
    MeshRenderer* RendererS = nullptr;
    Node* Motor = nullptr;
    MeshRenderer* MotorRenderer = nullptr;
    Material* MotorMaterial = nullptr;
    // The shared see-through motor material; the view animates a copy.
    Material* MotorTransparentMaterial = nullptr;
    Node* CouplingS = nullptr;
    Node* CouplingM = nullptr;
    // Children 0 and 1 are the S-side and the M-side end.
    Node* SpacerShaft = nullptr;
    std::vector<Node*> Bolts;
    // The turn-around yaws the anchor; the stand frame inside it carries the train.
    Node* CentreAnchor = nullptr;
    Node* StandFrame = nullptr;
    // The label groups: Views is mirrored along the shafts by the turn-around, UiSetup holds every
    // setup label.
    Node* Views = nullptr;
    Node* UiSetup = nullptr;
    // The movable machine's feet 0 to 3 (near the coupling behind and in front, then the far
    // pair), their bolts' outlines and shim-plate labels.
    std::array<Node*, 4> MBolts{};
    std::array<Node*, 4> BoltOutlines{};
    std::array<PlateParts, 4> Plates{};
    Node* HeadLabelS = nullptr;
    Node* HeadLabelM = nullptr;
    // The displacement's axis lines of the two machines.
    Node* MLine = nullptr;
    Node* SLine = nullptr;
    // The measurement camera's centre anchor and the aim points of the live plane cameras.
    Node* MeasurementAnchor = nullptr;
    Node* HorizontalCamAnchor = nullptr;
    Node* VerticalCamAnchor = nullptr;

    // Heads: pivots on the shaft axes; child 0 of each is the head model.
    Node* HeadM = nullptr;
    MeshRenderer* HeadMRenderer = nullptr;
    Node* HeadS = nullptr;
    MeshRenderer* HeadSRenderer = nullptr;
    Node* PointerHeadM = nullptr;
    Node* PointerHeadS = nullptr;
    Node* PointerOppositeHeadM = nullptr;
    Node* PointerOppositeHeadS = nullptr;

    std::vector<std::unique_ptr<Modules::DimensionField>> Fields;
    Modules::DimensionField::DimensionFieldLinesRenderer Lines;
    Node* RpmField = nullptr;
    Node* CouplingField = nullptr;
    // The soft-foot view's foot labels under their parent (inactive outside that view); each
    // entry of FootLabels is the moving part of the label of the same index.
    Node* FootViews = nullptr;
    std::vector<Node*> FootLabels;
    std::vector<std::unique_ptr<FeetCorrection>> FeetCorrections;

    std::array<VirtualCamera*, 10> Cameras{};
    // The setup camera orbits round this point at this distance and pitch. The point sits below
    // the shafts so that the foot labels at the front of the plate stay above the base-bound
    // switches along the bottom of the screen.
    Vec3 OrbitCentre{0, 0.21f, 0.0f};
    Node* OrbitTarget = nullptr;
    float OrbitDistance = 2.1f;
    float OrbitPitch = 16.0f;
    int DimensionsLayer = 0;
    int HeadsLayer = 0;
};

// Adds the pieces the stand's controls drive (head labels, bolt outlines, shim plates, axis
// lines, camera anchors); part of Build.
void BuildControls(platform::scene3d::Scene& scene, Content& content);

// Builds the stand under a new root node of the scene.
std::unique_ptr<Content> Build(platform::scene3d::Scene& scene);

// The Pro head of a template name ("ProM", "ProS") under a parent; null for another name.
Node* MakeProHead(platform::scene3d::Scene& scene, const std::string& name, Node& parent, bool worldPositionStays);

}  // namespace Stand
