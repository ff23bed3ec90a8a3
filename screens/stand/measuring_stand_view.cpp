/*
 * Drives the stand scene frame by frame: pointer input turns the setup camera's orbit, the label
 * plates are sized, the live camera slides to keep its labels clear of the panels, and a fresh
 * press is cast as a ray that may lead to a screen switch. Cameras makes one camera live through
 * its priority and remembers the last fit of each framed camera, so fitting is repeated only when
 * its inputs change. Awake has to run before OnEnable and Update, because it hands the content to
 * the camera, setup, feet and displacement helpers. Yaw turns and motor fades go on after the call
 * that started them, so OnDestroy ends them.
 */
#include "screens/stand/measuring_stand_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/awaitables.h"
#include "platform/core/log.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/stand_displacement.h"
#include "screens/stand/stand_feet.h"
#include "screens/stand/stand_setup.h"

using platform::scene3d::Quat;
using platform::scene3d::Vec3;
using platform::scene3d::VirtualCamera;
namespace tween = platform::tween;

namespace {
// Not an owner. The constructor and Awake both set it, so the latest view wins, and a view clears
// it only while it still points to that view. An older view going away therefore leaves a newer
// one registered.
MeasuringStandView* g_instance = nullptr;
constexpr const char* LOG = "screens.setup.stand";
}  // namespace

// ---- cameras

void MeasuringStandView::Cameras::Initialize(platform::scene3d::CameraRig* rig,
                                             const std::array<VirtualCamera*, 10>& cameras,
                                             platform::scene3d::Node* orbitTarget, Vec3 orbitOffset) {
    _rig = rig;
    _brainEvents = rig ? std::make_unique<platform::scene3d::CameraBrainEvents>(*rig) : nullptr;
    _cameraByType.clear();
    // The array order must match the numbers in Type: cameras[3] becomes the Measurement camera. A
    // camera put in the wrong slot is used under the wrong type without an error.
    for (int i = 0; i < 10; ++i) _cameraByType[static_cast<Type>(i)] = cameras[i];
    _activeCamera = cameras[0];
    _activeCameraType = Type::Setup;
    _setupOrbit = std::make_unique<platform::scene3d::OrbitBody>(*cameras[0], orbitTarget, orbitOffset);
    _setupOrbit->MinValue = ORBIT_MIN_YAW;
    _setupOrbit->MaxValue = ORBIT_MAX_YAW;
    _setupOrbit->InputAxisName = MOUSE_X;
    _framed.clear();
    _restPositions.clear();
    // Read before any slide is applied, so that Move can measure from the unslid place each time.
    // The setup camera is left out because its orbit keeps changing its place.
    for (Type type : {Type::RPM, Type::Coupling}) _restPositions[type] = cameras[static_cast<int>(type)]->GetNode().WorldPosition();
}

// Throws std::out_of_range if Initialize has not filled the map yet.
VirtualCamera* MeasuringStandView::Cameras::GetCamera(Type type) const { return _cameraByType.at(type); }

// Hands over by priority: the outgoing camera drops from 1 to 0 and the new one gets 1. Asking for
// the camera that is already live keeps its fit.
void MeasuringStandView::Cameras::SetActiveCamera(Type type, bool disableAnimation) {
    // Made live again, a camera is fitted afresh before the rig blends to it.
    if (type != _activeCameraType) _framed[type].Fitted = false;
    _activeCameraType = type;
    // A camera raised above 1 by someone else keeps its priority.
    if (_activeCamera && _activeCamera->Priority() == 1) _activeCamera->SetPriority(0);
    _activeCamera = GetCamera(type);
    _activeCamera->SetPriority(1);
    // The rig's cut window restores the blends in force before the first cut, so a second cut
    // inside the window does not make the cut the setting to restore.
    if (disableAnimation && _rig) _rig->CutFor(CUT_RESTORE_MS);
}

// Only sets the speed limit; UpdateOrbit does the turning. A mouse has to hold the right button
// and a touch only has to press, so a drag with just the left mouse button gives speed 0. Needs
// Initialize first.
void MeasuringStandView::Cameras::RotateByControls(const Stand::PointerInput& input) {
    const bool pressing = (input.Pressed && input.RightButton) || (input.TouchScreen && input.Pressed);
    _setupOrbit->MaxSpeed = pressing ? ORBIT_SPEED : 0.0f;
}

void MeasuringStandView::Cameras::UpdateOrbit(const Stand::PointerInput& input, float frameSeconds) {
    if (!_setupOrbit) return;
    const float mouseX = input.MouseX;
    // The pointer answers to the "Mouse X" axis alone. While a yaw tween runs the orbit's axis
    // name is empty, so this returns 0 and a drag cannot pull against the tween.
    _setupOrbit->Update(frameSeconds, [mouseX](const std::string& axis) { return axis == MOUSE_X ? mouseX : 0.0f; });
}

namespace {

// The plates of the shown setup labels; the one a camera is there for is wanted (all of them on
// the setup camera: it shows them for a tap).
std::vector<Stand::PlateMark> SetupPlates(const Stand::Content& content, const platform::scene3d::Node* wanted, bool allWanted) {
    std::vector<platform::scene3d::Node*> labels{content.RpmField, content.CouplingField};
    for (const auto& field : content.Fields) labels.push_back(field->Root());
    std::vector<Stand::PlateMark> plates;
    for (platform::scene3d::Node* label : labels) {
        // Hidden labels, and below those without a sprite on their plate, add nothing. Showing or
        // hiding a label thus changes the number of plates, which SamePlates reports as a change
        // and so brings a new fit.
        if (!label || !label->ActiveInHierarchy()) continue;
        platform::scene3d::Node* plate = label->Find("Background");
        const auto* sprite = plate ? plate->GetSpriteRenderer() : nullptr;
        if (!sprite) continue;
        const Quat turn = plate->WorldRotation();
        const Vec3 scale = plate->LossyScale();
        const auto size = sprite->Size();
        // The half extents are world vectors along the plate's own axes. A sprite 2 wide at scale
        // 0.5 gives a half width of 2 * 0.5 * 0.5 = 0.5.
        plates.push_back({plate->WorldPosition(), turn * Vec3::Right() * (size.x * scale.x * 0.5f),
                          turn * Vec3::Up() * (size.y * scale.y * 0.5f), allWanted || label == wanted});
    }
    return plates;
}

// The box round a head's shown meshes.
bool AddMeshes(const platform::scene3d::Node& node, platform::scene3d::Bounds& box, bool& any) {
    // Stops at an inactive node, so its whole subtree is left out. Checking ActiveSelf is enough
    // because HeadBoxes has already checked the head's ancestors.
    if (!node.ActiveSelf()) return any;
    if (const auto* mesh = node.GetMeshRenderer()) {
        // The first mesh replaces the box instead of growing it; otherwise the empty starting box
        // would be counted in. The flag is shared by the whole recursion for that reason.
        if (any) box.Encapsulate(mesh->WorldBounds());
        else box = mesh->WorldBounds();
        any = true;
    }
    for (const auto& child : node.Children()) AddMeshes(*child, box, any);
    return any;
}

// A head that is missing, hidden or without shown meshes gives no box, so the result holds none,
// one or two. UpdateFraming does not compare these boxes between frames; they count at the moment
// a fit is made.
std::vector<platform::scene3d::Bounds> HeadBoxes(const Stand::Content& content) {
    std::vector<platform::scene3d::Bounds> boxes;
    for (const platform::scene3d::Node* head : {content.HeadS, content.HeadM}) {
        platform::scene3d::Bounds box{};
        bool any = false;
        if (head && head->ActiveInHierarchy() && AddMeshes(*head, box, any)) boxes.push_back(box);
    }
    return boxes;
}

// Differences up to 1 are ignored, so an edge going from 100 to 100.8 keeps the fit and one going
// to 101.5 does not. The comparison is with the covers of the last fit, not of the last frame, so
// small steps add up until they pass the limit. Panels are matched by index, so a new order can
// count as a change.
bool SameCovers(const Stand::ViewCovers& a, const Stand::ViewCovers& b) {
    auto near = [](float x, float y) { return std::fabs(x - y) <= 1.0f; };
    if (!near(a.Viewport.x, b.Viewport.x) || !near(a.Viewport.y, b.Viewport.y) || a.Panels.size() != b.Panels.size()) return false;
    for (size_t i = 0; i < a.Panels.size(); ++i) {
        const auto &p = a.Panels[i], &q = b.Panels[i];
        if (!near(p.Left, q.Left) || !near(p.Top, q.Top) || !near(p.Right, q.Right) || !near(p.Bottom, q.Bottom)) return false;
    }
    return true;
}

// Positions and half extents may differ by a thousandth of a world unit, which keeps rounding from
// causing a fit every frame. The wanted flag has to match exactly.
bool SamePlates(const std::vector<Stand::PlateMark>& a, const std::vector<Stand::PlateMark>& b) {
    if (a.size() != b.size()) return false;
    auto near = [](Vec3 x, Vec3 y) { return (x - y).Length() <= 1e-3f; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Wanted != b[i].Wanted || !near(a[i].Centre, b[i].Centre) || !near(a[i].HalfRight, b[i].HalfRight) ||
            !near(a[i].HalfUp, b[i].HalfUp))
            return false;
    }
    return true;
}

}  // namespace

Vec3 MeasuringStandView::Cameras::SlideOf(Type type) const {
    const auto it = _framed.find(type);
    return it == _framed.end() ? Vec3{} : it->second.Slide;
}

// The slide is absolute, not a step: each call starts again from the rest position, so repeated
// calls do not add up. The rotation carries it from the camera's axes into the world. The setup
// camera gets its slide through the orbit, which would otherwise place the camera without it.
void MeasuringStandView::Cameras::Move(Type type, Vec3 slide) {
    _framed[type].Slide = slide;
    if (type == Type::Setup) {
        if (_setupOrbit) _setupOrbit->SetSlide(slide);
        return;
    }
    auto& node = GetCamera(type)->GetNode();
    node.SetWorldPosition(_restPositions.at(type) + node.WorldRotation() * slide);
}

void MeasuringStandView::Cameras::UpdateFraming(const Stand::Content& content, float frameSeconds) {
    const Type type = _activeCameraType;
    const bool framed = type == Type::Setup || type == Type::RPM || type == Type::Coupling;
    if (!_covers || !framed || !_setupOrbit) return;
    const Stand::ViewCovers covers = _covers();
    // A view without a usable size gives nothing to fit into, so the camera stays as it is until a
    // later frame.
    if (covers.Viewport.x < 1 || covers.Viewport.y < 1) return;
    const platform::scene3d::Node* wanted = type == Type::RPM ? content.RpmField : type == Type::Coupling ? content.CouplingField : nullptr;
    const auto plates = SetupPlates(content, wanted, type == Type::Setup);
    // A reference into the map: Move writes Slide through the same entry, so the next frame's gap
    // starts from the place reached in this one.
    Framed& state = _framed[type];
    // Has to be read before Fitted is set below, since it later decides between jumping to the
    // target and gliding there.
    const bool first = !state.Fitted;
    if (first || !SameCovers(covers, state.Covers) || !SamePlates(plates, state.Plates)) {
        VirtualCamera* camera = GetCamera(type);
        auto& node = camera->GetNode();
        // The fit starts from the camera's own place: for the setup camera, where its orbit puts it.
        const Vec3 rest = type == Type::Setup ? node.WorldPosition() - node.WorldRotation() * state.Slide : _restPositions.at(type);
        state.Target =
            Stand::FieldFraming::Fit({rest, node.WorldRotation(), camera->GetLens().FieldOfView}, covers, plates, HeadBoxes(content));
        state.Covers = covers;
        state.Plates = plates;
        state.Fitted = true;
    }
    // Coming in, the rig's blend carries it there; once seen, it glides to a new fit.
    const Vec3 gap = state.Target - state.Slide;
    // Below this distance the glide ends with one exact step onto the target; without it the
    // exponential approach would go on in ever smaller moves. A gap of exactly zero moves nothing.
    if (first || gap.Length() < 1e-4f) {
        if (first || gap.SquaredLength() > 0) Move(type, state.Target);
        return;
    }
    // Exponential easing that does not depend on the frame rate. A 16 ms frame covers 1 -
    // exp(-0.016 / 0.15), about 10% of the gap, and 150 ms cover about 63% however they are split
    // into frames. A negative frame time counts as zero.
    const float share = 1.0f - std::exp(-std::max(frameSeconds, 0.0f) / FRAMING_SECONDS);
    Move(type, state.Slide + gap * share);
}

// The tween's callbacks hold a reference to the orbit that this object owns, so it must be stopped
// before the orbit goes.
void MeasuringStandView::Cameras::StopTweens() {
    if (_yawTween.IsValid()) _yawTween.Kill();
}

void MeasuringStandView::Cameras::RotateToSideView(bool disableTween) {
    auto& orbit = *_setupOrbit;
    if (orbit.Value() == 0) return;
    if (disableTween) {
        orbit.SetValue(0);
        return;
    }
    // Takes the yaw away from the pointer for the length of the tween; OnComplete gives it back.
    orbit.InputAxisName.clear();
    if (_yawTween.IsValid()) _yawTween.Kill();
    // The time grows with the angle, so the turn has the same average speed from anywhere: from 50
    // degrees it takes 50 * 0.013 * 1000 = 650 ms.
    const int ms = static_cast<int>(std::lround(std::fabs(orbit.Value()) * SIDE_VIEW_SECONDS_PER_DEGREE * 1000));
    _yawTween = tween::Float(orbit.Value(), 0, ms, [&orbit](float v) { orbit.SetValue(v); })
                    .OnComplete([&orbit] { orbit.InputAxisName = MOUSE_X; });
}

std::optional<tween::Tween> MeasuringStandView::Cameras::RotateToPresentationView(bool disableTween, bool isTurnedAround) {
    auto& orbit = *_setupOrbit;
    // The two presentation views are the ends of the orbit's range, +50 when turned around and -50
    // otherwise.
    const float end = isTurnedAround ? orbit.MaxValue : orbit.MinValue;
    // An empty result means there is no tween to wait for, either because the camera is already
    // there or because it jumped. Callers that act after the turn must handle that case at once.
    if (orbit.Value() == end) return std::nullopt;
    if (disableTween) {
        orbit.SetValue(end);
        return std::nullopt;
    }
    orbit.InputAxisName.clear();
    if (_yawTween.IsValid()) _yawTween.Kill();
    // From the side view this is 50 * 0.015 * 1000 = 750 ms, and from one end to the other 1500
    // ms.
    const int ms = static_cast<int>(std::lround(std::fabs(orbit.Value() - end) * PRESENTATION_SECONDS_PER_DEGREE * 1000));
    _yawTween = tween::Float(orbit.Value(), end, ms, [&orbit](float v) { orbit.SetValue(v); })
                    .OnComplete([&orbit] { orbit.InputAxisName = MOUSE_X; });
    return _yawTween;
}

// ---- view

MeasuringStandView::MeasuringStandView(platform::scene3d::Scene& scene, platform::scene3d::CameraRig& rig,
                                       std::unique_ptr<Stand::Content> content)
    : _scene(scene),
      _rig(rig),
      _content(std::move(content)),
      _setupControl(std::make_unique<Setup>(*this)),
      _feetsControl(std::make_unique<Feet>()),
      _displacementControl(std::make_unique<Displacement>()) {
    g_instance = this;
}

MeasuringStandView::~MeasuringStandView() {
    if (g_instance == this) g_instance = nullptr;
}

MeasuringStandView* MeasuringStandView::Instance() { return g_instance; }

MeasuringStandView* MeasuringStandView::FindInstance() {
    // The scene is searched only while no view is registered. What is found is kept; a search that
    // finds nothing is repeated on the next call.
    if (g_instance) return g_instance;
    if (auto* scenes = platform::scene::SceneManager::Current()) g_instance = scenes->FindObjectOfType<MeasuringStandView>(true);
    return g_instance;
}

void MeasuringStandView::Awake() {
    g_instance = this;
    _motorMaterial = _content->MotorRenderer ? _content->MotorRenderer->GetMaterial() : nullptr;
    if (_content->MotorTransparentMaterial) {
        // The fades write alpha and smoothness into the material, so the view works on its own
        // copy and leaves the content's material unchanged.
        _motorTransparentMaterial = &_scene.CopyMaterial(*_content->MotorTransparentMaterial, "Motor see-through (view)");
    }
    const float pitch = _content->OrbitPitch * 3.14159265f / 180.0f;
    // Places the camera on the negative x side, raised by the pitch. A pitch of 30 degrees and a
    // distance of 10 give about (-8.66, 5, 0).
    const Vec3 offset{-std::cos(pitch) * _content->OrbitDistance, std::sin(pitch) * _content->OrbitDistance, 0};
    _setupControl->Initialize(_content->CouplingS, _content->CouplingM);
    _cameraControl.Initialize(&_rig, _content->Cameras, _content->OrbitTarget, offset);
    _feetsControl->Initialize(*this);
    // The soft-foot labels drive their feet's bolts.
    for (auto& label : _content->FeetCorrections) {
        // The callbacks take the plain pointer, which stays good as long as the view does:
        // _feetsControl is set in the constructor and not replaced.
        Feet* feet = _feetsControl.get();
        label->SetBolt({[feet](int foot) { feet->ShowLoopingBolting(foot); },
                        [feet](int foot) { feet->HideLoopingBolting(foot); },
                        [feet](int foot) { feet->HideUnbolting(foot, true); }});
    }
    _displacementControl->Initialize(*this, _content->SPart, _content->MPart, _content->RendererS, _content->MotorRenderer,
                                     _content->CouplingS, _content->CouplingM);
}

void MeasuringStandView::OnEnable() {
    DrawDimensionLines();
    _setupControl->Activate();
}

void MeasuringStandView::OnDisable() { _setupControl->Deactivate(); }

void MeasuringStandView::OnDestroy() {
    _cameraControl.StopTweens();
    // The fade's steps hold plain pointers to the renderer and materials and do not check whether
    // the view is alive, so the sequence must not run on past this point.
    if (_motorSequenceRunning) _transparentMotorSequence.Kill();
    _motorSequenceRunning = false;
    if (g_instance == this) g_instance = nullptr;
}

void MeasuringStandView::Update() {
    const int64_t now = platform::FrameLoop::Current().NowMs();
    // The first frame has no predecessor and counts as 0 seconds, so neither the orbit nor the
    // glide jumps by the time since the clock started.
    const float frameSeconds = _lastFrameMs < 0 ? 0.0f : static_cast<float>(now - _lastFrameMs) / 1000.0f;
    _lastFrameMs = now;
    if (_pointer) _cameraControl.UpdateOrbit(_pointer(), frameSeconds);
    // Their texts come from several places (the speed, the coupling's "+"): the plates follow.
    for (platform::scene3d::Node* label : {_content->RpmField, _content->CouplingField}) {
        if (label) Modules::FitLabelPlate(*label, Stand::ROW_LABEL_WIDTH);
    }
    // Comes after the orbit and the plates, because the fit reads the camera's place and the plate
    // sizes of this same frame.
    _cameraControl.UpdateFraming(*_content, frameSeconds);
    // An exception from a tap is logged and the frame loop goes on.
    try {
        TapTest();
    } catch (const std::exception& e) {
        platform::Log::Error(LOG, std::string("tap test failed: ") + e.what());
    }
}

void MeasuringStandView::DrawDimensionLines() {
    std::vector<Modules::DimensionField*> fields;
    for (auto& field : _content->Fields) fields.push_back(field.get());
    _content->Lines.Draw(fields);
}

Modules::DimensionField* MeasuringStandView::FieldOf(const platform::scene3d::Node* node) const {
    // Climbs from the hit node to its ancestors, so a hit on any child of a field counts as the
    // field. A null node gives null.
    for (; node; node = node->Parent()) {
        for (auto& field : _content->Fields) {
            if (field->Root() == node) return field.get();
        }
    }
    return nullptr;
}

void MeasuringStandView::TapTest() {
    auto* manager = BasicAlignment::ScreenManager::Instance();
    // A tap during a transition is dropped, not kept for later.
    if (!manager || manager->IsTransition() || !manager->CurrentState()) return;
    if (!_tapRoutes.AcceptsTaps || !_tapRoutes.AcceptsTaps(manager->CurrentState())) return;
    if (!_pointer) return;
    const auto input = _pointer();
    // Reacts once per press, in the frame it begins, and ignores presses that land on the
    // interface over the view.
    if (!input.PressedThisFrame || input.OverUi) return;

    // The ray sees one layer only, so machine parts on other layers cannot block a label. Layer 9
    // gives the mask 512; the layer must lie between 0 and 31.
    const uint32_t mask = 1u << _content->DimensionsLayer;
    auto hit = _scene.RaycastFromScreen(input.Position, TAP_RAY_LENGTH, mask);
    if (!hit || !hit->HitNode) return;
    if (auto* field = FieldOf(hit->HitNode)) {
        // The field is selected before the switch begins, so the choice is already made when the
        // dimensions screen comes up.
        if (_tapRoutes.SelectField) _tapRoutes.SelectField(field->FieldName());
        if (_tapRoutes.Dimensions) platform::Forget(manager->SwitchState(_tapRoutes.Dimensions), "screen switch");
    } else if (hit->HitNode->Name() == Stand::RPM_FIELD_NAME) {
        if (_tapRoutes.Rpm) platform::Forget(manager->SwitchState(_tapRoutes.Rpm), "screen switch");
    } else if (hit->HitNode->Name() == Stand::COUPLING_FIELD_NAME) {
        if (_tapRoutes.Coupling) platform::Forget(manager->SwitchState(_tapRoutes.Coupling), "screen switch");
    }
}

void MeasuringStandView::SetFlatView(bool isFlat) {
    IsFlatView = isFlat;
    for (auto* node : {_content->MPart, _content->Foundation, _content->CouplingS}) {
        if (node) node->SetActive(!isFlat);
    }
    if (auto* heads = HeadsView::Instance()) heads->SetActiveMeshRendererHeads(!isFlat);
    const auto live = _cameraControl.ActiveCameraType();
    // Only the two measurement cameras have a flat counterpart. With any other camera live the
    // parts change but the camera stays.
    if (live == Cameras::Type::Measurement || live == Cameras::Type::FlatMeasurement) {
        _cameraControl.SetActiveCamera(isFlat ? Cameras::Type::FlatMeasurement : Cameras::Type::Measurement, false);
    }
}

void MeasuringStandView::SetActiveView(bool active) {
    for (auto* node : {_content->Foundation, _content->SPart, _content->MPart}) {
        if (node) node->SetActive(active);
    }
}

void MeasuringStandView::SetTransparentFoundation(bool transparent) {
    auto* seeThrough = _content->TransparentMotorFoundation;
    auto* opaque = _content->MotorFoundation;
    // The see-through node's own active state serves as the record of the current mode, so no
    // separate flag can disagree with it. Both nodes must exist, or the foundation would vanish
    // without a replacement.
    if (!seeThrough || !opaque || seeThrough->ActiveSelf() == transparent) return;
    seeThrough->SetActive(transparent);
    opaque->SetActive(!transparent);
}

void MeasuringStandView::SetTransparentMotor(bool transparent) {
    // Asking again for the state already chosen leaves a running fade alone.
    if (transparent == _isTransparentMotor) return;
    if (_motorSequenceRunning) _transparentMotorSequence.Kill();
    auto* renderer = _content->MotorRenderer;
    auto* opaque = _motorMaterial;
    auto* seeThrough = _motorTransparentMaterial;
    auto* motor = _content->Motor;
    // Without both materials there is nothing to fade, but the state is still recorded so that
    // IsTransparentMotor answers as asked.
    if (!renderer || !opaque || !seeThrough) {
        _isTransparentMotor = transparent;
        return;
    }
    auto floatTween = [](platform::scene3d::Material* m, const char* name, float from, float to, int ms) {
        return tween::Float(from, to, ms, [m, name](float v) { m->SetFloat(name, v); });
    };
    auto alphaTween = [](platform::scene3d::Material* m, float from, float to, int ms) {
        return tween::Float(from, to, ms, [m](float a) { m->SetAlpha(a); });
    };
    _transparentMotorSequence = tween::Sequence();
    auto& seq = _transparentMotorSequence;
    // The completion callbacks touch members of this view; the token lets them see that it is gone
    // and return first.
    std::weak_ptr<const int> alive = _alive;
    if (transparent) {
        // Occlusion fades on the opaque material from 0 to 200 ms, then the materials are swapped.
        // On the see-through one alpha runs from 200 to 1400 ms and smoothness from 400 to 1400
        // ms, so both end together.
        seq.Insert(0, floatTween(opaque, OCCLUSION, 1, 0, TO_TRANSPARENT_OCCLUSION_MS));
        seq.InsertCallback(TO_TRANSPARENT_OCCLUSION_MS, [renderer, seeThrough] { renderer->SetMaterial(seeThrough); });
        seq.Insert(TO_TRANSPARENT_OCCLUSION_MS, alphaTween(seeThrough, 1, 0, TO_TRANSPARENT_ALPHA_MS));
        seq.Insert(TO_TRANSPARENT_SMOOTHNESS_AT_MS, floatTween(seeThrough, SMOOTHNESS, 0.5f, 0, TO_TRANSPARENT_SMOOTHNESS_MS));
        seq.OnComplete([this, alive, motor] {
            if (alive.expired()) return;
            _motorSequenceRunning = false;
            // Hidden only once the fade is over; doing it earlier would cut the fade off.
            if (_disableTransparentMotor && motor) motor->SetActive(false);
        });
    } else {
        // Has to come before the fade in, which would otherwise play on a hidden motor.
        if (_disableTransparentMotor && motor) motor->SetActive(true);
        seq.Insert(0, alphaTween(seeThrough, 0, 1, TO_OPAQUE_ALPHA_MS));
        seq.Insert(TO_OPAQUE_SMOOTHNESS_AT_MS, floatTween(seeThrough, SMOOTHNESS, 0, 0.5f, TO_OPAQUE_SMOOTHNESS_MS));
        // The swap waits until alpha is back at 1, at 700 ms. Occlusion then returns on the opaque
        // material until 1200 ms, the end of the sequence.
        seq.InsertCallback(TO_OPAQUE_ALPHA_MS, [renderer, opaque] { renderer->SetMaterial(opaque); });
        seq.Insert(TO_OPAQUE_ALPHA_MS, floatTween(opaque, OCCLUSION, 0, 1, TO_OPAQUE_OCCLUSION_MS));
        seq.OnComplete([this, alive] {
            if (alive.expired()) return;
            _motorSequenceRunning = false;
        });
    }
    _motorSequenceRunning = true;
    _isTransparentMotor = transparent;
}
