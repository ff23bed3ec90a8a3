#pragma once
// The one 3D scene of the machine train that every alignment screen looks at. It shows or hides
// the stand, turns the motor see-through and back, switches to the flat view, makes the preset
// cameras live and lets the user orbit the setup camera. Every frame it tests taps on the
// dimension fields and the speed and coupling labels while an editing screen is current.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/scene.h"
#include "platform/qt/tween.h"
#include "platform/scene3d/camera_brain_events.h"
#include "platform/scene3d/camera_rig.h"
#include "platform/scene3d/orbit_body.h"
#include "screens/flow/screen.h"
#include "screens/stand/field_framing.h"
#include "screens/stand/pointer_input.h"
#include "screens/stand/results_view_config.h"
#include "screens/stand/stand_content.h"

class MeasuringStandView : public platform::scene::Component {
public:
    class Setup;
    class Feet;
    class Displacement;
    class Cameras {
    public:
        enum class Type : int {
            Setup = 0,
            RPM = 1,
            Coupling = 2,
            Measurement = 3,
            FlatMeasurement = 4,
            LivePlates = 5,
            LiveHorizontal = 6,
            LiveVertical = 7,
            SoftFoot = 8,
            ExpressSetup = 9,
        };
        static constexpr int CUT_RESTORE_MS = 100;
        static constexpr float ORBIT_SPEED = 100.0f;
        static constexpr float ORBIT_MIN_YAW = -50.0f;
        static constexpr float ORBIT_MAX_YAW = 50.0f;
        static constexpr const char* MOUSE_X = "Mouse X";
        static constexpr float SIDE_VIEW_SECONDS_PER_DEGREE = 0.013f;
        static constexpr float PRESENTATION_SECONDS_PER_DEGREE = 0.015f;

        // The setup camera orbits round the target at the offset (yaw 0: the side view).
        void Initialize(platform::scene3d::CameraRig* rig, const std::array<platform::scene3d::VirtualCamera*, 10>& cameras,
                        platform::scene3d::Node* orbitTarget, platform::scene3d::Vec3 orbitOffset);
        platform::scene3d::VirtualCamera* GetCamera(Type type) const;
        void SetActiveCamera(Type type, bool disableAnimation);
        // The user may turn the setup camera only while pressing.
        void RotateByControls(const Stand::PointerInput& input);
        void RotateToSideView(bool disableTween);
        std::optional<platform::tween::Tween> RotateToPresentationView(bool disableTween, bool isTurnedAround = false);
        // One frame of the orbit: the input axis times the maximum speed turns the yaw, within
        // its limits.
        void UpdateOrbit(const Stand::PointerInput& input, float frameSeconds);
        void StopTweens();

        // The panels the screen lays over the view now. While it is given, the setup, speed and
        // coupling cameras slide from their places until the labels they show read whole in what
        // those panels leave free (see Stand::FieldFraming).
        void SetViewCovers(std::function<Stand::ViewCovers()> covers) { _covers = std::move(covers); }
        // One frame of that: fits the live one again when the panels, the view or the labels have
        // changed, and moves it towards its fitted place.
        void UpdateFraming(const Stand::Content& content, float frameSeconds);
        // The slide of a camera from its own place, in its own axes (x right, y up, z back).
        platform::scene3d::Vec3 SlideOf(Type type) const;
        // How fast a camera takes a new fit: the time for it to come most of the way.
        static constexpr float FRAMING_SECONDS = 0.15f;

        platform::scene3d::VirtualCamera* ActiveCamera() const { return _activeCamera; }
        Type ActiveCameraType() const { return _activeCameraType; }
        const std::map<Type, platform::scene3d::VirtualCamera*>& CameraByType() const { return _cameraByType; }
        platform::scene3d::OrbitBody& SetupOrbit() { return *_setupOrbit; }
        platform::scene3d::CameraRig* Rig() const { return _rig; }
        // Start and end of the rig's camera changes, for screens that act once a blend is over.
        platform::scene3d::CameraBrainEvents* BrainEvents() const { return _brainEvents.get(); }

    private:
        platform::scene3d::CameraRig* _rig = nullptr;
        std::map<Type, platform::scene3d::VirtualCamera*> _cameraByType;
        platform::scene3d::VirtualCamera* _activeCamera = nullptr;
        Type _activeCameraType = Type::Setup;
        std::unique_ptr<platform::scene3d::OrbitBody> _setupOrbit;
        std::unique_ptr<platform::scene3d::CameraBrainEvents> _brainEvents;
        platform::tween::Tween _yawTween;

        struct Framed {
            platform::scene3d::Vec3 Slide;
            platform::scene3d::Vec3 Target;
            // What the fit was made for.
            Stand::ViewCovers Covers;
            std::vector<Stand::PlateMark> Plates;
            bool Fitted = false;
        };
        void Move(Type type, platform::scene3d::Vec3 slide);
        std::function<Stand::ViewCovers()> _covers;
        std::map<Type, Framed> _framed;
        std::map<Type, platform::scene3d::Vec3> _restPositions;
    };

    // Which screens take taps on the stand, and where a tap leads. The editing screens fill it.
    struct TapRoutes {
        std::function<bool(const BasicAlignment::Screen*)> AcceptsTaps;
        std::function<void(DimensionsFields)> SelectField;
        BasicAlignment::Screen* Dimensions = nullptr;
        BasicAlignment::Screen* Rpm = nullptr;
        BasicAlignment::Screen* Coupling = nullptr;
    };

    static constexpr float TAP_RAY_LENGTH = 50.0f;
    static constexpr int TO_TRANSPARENT_OCCLUSION_MS = 200;
    static constexpr int TO_TRANSPARENT_ALPHA_MS = 1200;
    static constexpr int TO_TRANSPARENT_SMOOTHNESS_AT_MS = 400;
    static constexpr int TO_TRANSPARENT_SMOOTHNESS_MS = 1000;
    static constexpr int TO_OPAQUE_ALPHA_MS = 700;
    static constexpr int TO_OPAQUE_SMOOTHNESS_AT_MS = 200;
    static constexpr int TO_OPAQUE_SMOOTHNESS_MS = 300;
    static constexpr int TO_OPAQUE_OCCLUSION_MS = 500;
    static constexpr const char* OCCLUSION = "_OcclusionStrength";
    static constexpr const char* SMOOTHNESS = "_Smoothness";

    MeasuringStandView(platform::scene3d::Scene& scene, platform::scene3d::CameraRig& rig, std::unique_ptr<Stand::Content> content);
    ~MeasuringStandView() override;

    static MeasuringStandView* Instance();
    // Instance, or the first view of the scene, inactive ones included.
    static MeasuringStandView* FindInstance();

    Cameras& CameraControl() { return _cameraControl; }
    Setup& SetupControl() { return *_setupControl; }
    Feet& FeetsControl() { return *_feetsControl; }
    Displacement& DisplacementControl() { return *_displacementControl; }
    Stand::Content& Content() { return *_content; }
    // Expires when the view goes (for holders that may outlive the scene).
    std::weak_ptr<const int> AliveToken() const { return _alive; }
    platform::scene3d::Scene& Scene3d() { return _scene; }

    void SetFlatView(bool isFlat);
    void ToggleFlatView() { SetFlatView(!IsFlatView); }
    void SetActiveView(bool active);
    void DisableView() { SetActiveView(false); }
    void EnableView() { SetActiveView(true); }
    void SetTransparentMotor(bool transparent);
    void SetTransparentFoundation(bool transparent);
    bool IsTransparentMotor() const { return _isTransparentMotor; }
    platform::scene3d::Material* MotorTransparentMaterial() const { return _motorTransparentMaterial; }
    platform::scene3d::Material* MotorMaterial() const { return _motorMaterial; }

    // The pointer of this frame.
    void SetInput(std::function<Stand::PointerInput()> pointer) { _pointer = std::move(pointer); }
    Stand::PointerInput Pointer() const { return _pointer ? _pointer() : Stand::PointerInput{}; }
    void SetTapRoutes(TapRoutes routes) { _tapRoutes = std::move(routes); }
    // The dimension field of a tapped node, or none.
    Modules::DimensionField* FieldOf(const platform::scene3d::Node* node) const;
    // Redraws the dimension lines of the visible fields.
    void DrawDimensionLines();

    bool IsFlatView = false;
    bool _disableTransparentMotor = false;
    ResultsViewConfig ViewConfig;
    // Flat side (vertical plane) and top (horizontal plane) pictures of the two machines, the
    // stationary one's shaft to the right, the movable one's to the left; shafts sit 180 px (side)
    // and 200 px (top) above the lower edge, as in the spacer-shaft pictures.
    platform::scene3d::Sprite VerticalSpriteS{":/images/stand/vertical-s.svg", 800, 400};
    platform::scene3d::Sprite VerticalSpriteM{":/images/stand/vertical-m.svg", 800, 400};
    platform::scene3d::Sprite HorizontalSpriteS{":/images/stand/horizontal-s.svg", 800, 400};
    platform::scene3d::Sprite HorizontalSpriteM{":/images/stand/horizontal-m.svg", 800, 400};
    // Where the shaft axis crosses those pictures, in percent of their height from the top.
    float VerticalAxisAnchor = 55.0f;
    float HorizontalAxisAnchor = 50.0f;
    // Side and top pictures of the spacer shaft, there while the stand shows one.
    std::optional<platform::scene3d::Sprite> VerticalSpacerShaftSprite;
    std::optional<platform::scene3d::Sprite> HorizontalSpacerShaftSprite;

protected:
    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void TapTest();

    platform::scene3d::Scene& _scene;
    platform::scene3d::CameraRig& _rig;
    std::unique_ptr<Stand::Content> _content;
    Cameras _cameraControl;
    std::unique_ptr<Setup> _setupControl;
    std::unique_ptr<Feet> _feetsControl;
    std::unique_ptr<Displacement> _displacementControl;
    platform::scene3d::Material* _motorMaterial = nullptr;
    platform::scene3d::Material* _motorTransparentMaterial = nullptr;
    bool _isTransparentMotor = false;
    platform::tween::Sequence _transparentMotorSequence;
    bool _motorSequenceRunning = false;
    std::function<Stand::PointerInput()> _pointer;
    int64_t _lastFrameMs = -1;
    TapRoutes _tapRoutes;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
