/*
 * Assembles the 3D measuring stand inside an alignment scene and keeps it running. AddTo creates
 * the scene object, builds the stand's meshes into the world's own 3D scene and hangs the heads,
 * stand and turn-around views on child objects. The component then follows its lifecycle: Awake
 * creates the widget view at once or after the first frame, Start offers the mock units to the
 * device facade, and Update turns the view's pointer state into the input that the stand and the
 * mock heads read through callbacks. OnDestroy undoes the facade and view steps.
 */
#include "screens/stand/stand_world.h"

#include <QWidget>

#include "alignment/measure_live/view_settings.h"
#include "core/l10n/i18n.h"
#include "device/units/facade/devices.h"
#include "platform/core/awaitables.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/rotation_around_measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/turn_around_button.h"

namespace Stand {

using platform::scene3d::BlendStyle;
using platform::scene3d::CameraBlend;

namespace {
// Whether the current frame loop has shown its first frame (true without a loop).
bool FirstFrameShown() {
    auto* loop = platform::FrameLoop::TryCurrent();
    return !loop || loop->FirstFrameShown();
}
}  // namespace

// The initialiser is positional, so its order must follow the fields of HeadsView::Parts. Only
// node and renderer pointers and two colours are taken.
HeadsView::Parts HeadsPartsOf(const Content& content) {
    return {content.HeadM,
            content.HeadMRenderer,
            content.HeadS,
            content.HeadSRenderer,
            content.PointerHeadM,
            content.PointerHeadS,
            content.PointerOppositeHeadM,
            content.PointerOppositeHeadS,
            Palette::PointerBase,
            Palette::PointerTarget};
}

StandWorld& StandWorld::AddTo(platform::scene::Scene& scene, QWidget* window, ViewStart viewStart) {
    auto& object = scene.CreateObject("Measuring stand");
    auto& world = object.AddComponent<StandWorld>(window, viewStart);
    auto content = Build(world.Scene3d());
    // Taken while content is still held here; the stand view receives ownership of it further
    // down.
    const HeadsView::Parts parts = HeadsPartsOf(*content);
    auto* scene3d = &world.Scene3d();
    // Children go before their parent, so the views let go of the 3D scene before it goes.
    world._heads = &object.CreateChild("Heads view").AddComponent<HeadsView>(
        parts, [scene3d](const std::string& name, platform::scene3d::Node& parent, bool stays) {
            return MakeProHead(*scene3d, name, parent, stays);
        });
    // A bit mask from the layer index: layer 3 would give 1u << 3 = 8. It has to be computed
    // before content is moved into the stand view, because the pointer is null afterwards.
    const uint32_t heads = 1u << content->HeadsLayer;
    world._stand = &object.CreateChild("Measuring stand view")
                        .AddComponent<MeasuringStandView>(world.Scene3d(), world.Rig(), std::move(content));
    world._stand->SetInput([&world] { return world.Pointer(); });
    world._standTurn =
        &object.CreateChild("Stand turn-around").AddComponent<RotationAroundMeasuringStandView>(*world._stand);
    world._viewSettings = std::make_unique<ViewSettings>();
    // The settings and their button are kept only if OnSceneLoaded accepts the turn-around view;
    // otherwise both members stay null.
    if (world._viewSettings->OnSceneLoaded({world._standTurn})) {
        const auto& caption = Internationalization::I18n::Current().setup.sideBarSetup.TurnAroundBtn;
        world._turnAroundButton =
            std::make_unique<TurnAroundButton>(*world._viewSettings, QString::fromStdString(caption));
    } else {
        world._viewSettings.reset();
    }
    world._mockHeads = std::make_unique<MockHeadsScene>(world.Scene3d(), [&world] { return world.Pointer(); }, heads);
    world._mock.SetHeadsScene(world._mockHeads.get());
    return world;
}

DeviceUnits::MockDevice StandWorld::DemoAom() {
    DeviceUnits::MockDevice unit;
    unit.laserValue = 1.25f;
    unit.amplitude = 0.40f;
    unit.phase = 40.0f;
    return unit;
}

DeviceUnits::MockDevice StandWorld::DemoAos() {
    DeviceUnits::MockDevice unit;
    unit.laserValue = -0.60f;
    unit.amplitude = 0.25f;
    unit.phase = 160.0f;
    return unit;
}

StandWorld::StandWorld(QWidget* window, ViewStart viewStart)
    : _window(window), _scene(std::make_unique<platform::scene3d::Scene>()), _viewStart(viewStart) {
    auto& main = _scene->CreateNode("Main Camera");
    _scene->SetMainCamera(&main.AddCamera());
    _scene->SetClearColor(platform::scene3d::Color::FromRgba8(0x12, 0x12, 0x12));
    _rig = std::make_unique<platform::scene3d::CameraRig>(*_scene);
    _rig->SetDefaultBlend(CameraBlend::Of(BlendStyle::EaseInOut, CAMERA_BLEND_SECONDS));
    _rig->AttachToFrameLoop();
}

StandWorld::~StandWorld() {
    *_alive = false;
    // Runs in the destructor body, while _scene and _mock still exist: the view was created on
    // that scene, and the facade may still point at the mock.
    OnDestroy();
    // The button lets go of the view settings first.
    _turnAroundButton.reset();
    _viewSettings.reset();
}

platform::view3d::SceneView* StandWorld::View() const { return _view; }

void StandWorld::Awake() {
    if (_viewStart == ViewStart::AfterFirstFrame && !FirstFrameShown()) {
        // The coroutine gets its own share of the flag, so it can still read it once this object
        // is gone.
        platform::Forget(CreateViewAfterFirstFrame(_alive), "3D view start");
    } else {
        CreateView();
    }
}

// Does nothing without a window or when a view already exists.
void StandWorld::CreateView() {
    if (!_window || _view) return;
    // Started after the first picture, the view comes in steps of a frame each, so that none
    // holds the screen for long.
    platform::view3d::SceneView::Options options;
    options.StartInSteps = _viewStart == ViewStart::AfterFirstFrame;
    _view = platform::view3d::SceneView::CreateUnder(*_window, *_scene, options);
}

// Waits for the first frame, then checks once per frame whether rendering is prepared. The flag is
// tested after each wait and before any member is touched, since the world may be destroyed in
// between.
platform::Task<void> StandWorld::CreateViewAfterFirstFrame(std::shared_ptr<bool> alive) {
    co_await platform::AfterFirstFrame();
    while (*alive && !platform::view3d::SceneView::RenderingPrepared()) co_await platform::NextFrame();
    if (*alive) CreateView();
}

// A mock that is already set stays in place, and _mockInstalled then remains false so that
// OnDestroy leaves it alone.
void StandWorld::Start() {
    // The unit facade is initialised by the start-up, after every object woke.
    if (auto* facade = DeviceUnits::Devices::Instance(); facade && !facade->MockDevices()) {
        facade->SetMock(&_mock);
        _mockInstalled = true;
    }
}

void StandWorld::OnDestroy() {
    *_alive = false;
    if (_mockInstalled) {
        // Clears the facade only if it still holds this world's mock; one set later by other code
        // is kept.
        if (auto* facade = DeviceUnits::Devices::Instance(); facade && facade->MockDevices() == &_mock) {
            if (facade->IsManual()) _mock.Disable();
            facade->SetMock(nullptr);
        }
        _mockInstalled = false;
    }
    _mock.SetHeadsScene(nullptr);
    // The view belongs to its widget.
    if (_view) delete _view->Widget();
}

void StandWorld::Update() {
    if (!_view) return;
    const auto state = _view->Pointer();
    PointerInput input;
    input.PressedThisFrame = state.PressedThisFrame;
    // The release is derived from the previous frame, so _pointer must not be overwritten before
    // this line. Pressed going from true to false gives true for one update; the next compares
    // false with false and gives false.
    input.ReleasedThisFrame = _pointer.Pressed && !state.Pressed;
    input.Pressed = state.Pressed;
    input.RightButton = state.RightButton;
    input.TouchScreen = _view->Touches().TouchScreenPresent;
    input.OverUi = state.OverUi;
    input.Position = state.Position;
    input.MouseX = _view->Axis("Mouse X");
    _pointer = input;
}

}  // namespace Stand
