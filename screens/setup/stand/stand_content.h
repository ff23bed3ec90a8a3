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
#include "screens/setup/stand/dimension_field.h"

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
    Node* SpacerShaft = nullptr;
    std::vector<Node*> Bolts;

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
    std::vector<Node*> FootLabels;

    std::array<VirtualCamera*, 10> Cameras{};
    // The setup camera orbits round this point at this distance and pitch.
    Vec3 OrbitCentre{0, 0.30f, 0.0f};
    Node* OrbitTarget = nullptr;
    float OrbitDistance = 2.1f;
    float OrbitPitch = 16.0f;
    int DimensionsLayer = 0;
    int HeadsLayer = 0;
};

// Builds the stand under a new root node of the scene.
std::unique_ptr<Content> Build(platform::scene3d::Scene& scene);

// The Pro head of a template name ("ProM", "ProS") under a parent; null for another name.
Node* MakeProHead(platform::scene3d::Scene& scene, const std::string& name, Node& parent, bool worldPositionStays);

}  // namespace Stand
