#pragma once
// The 3D world of the alignment scene: the scene of the machine train with its camera rig, the
// heads view and the stand view as scene objects, the simulated units turned by a drag on a head,
// and the 3D view under the UI panels of a window (none in tests). Where the view cannot render
// the screens still work over its plain background.
#include <QPointer>
#include <memory>

#include "device/units/facade/mock_devices.h"
#include "platform/core/task.h"
#include "platform/qt/scene.h"
#include "platform/scene3d/camera_rig.h"
#include "platform/scene3d/scene.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/mock_heads_scene.h"
#include "screens/stand/pointer_input.h"

class QWidget;
class MeasuringStandView;
class RotationAroundMeasuringStandView;
class TurnAroundButton;
class ViewSettings;

namespace platform::view3d {
class SceneView;
}

namespace Stand {

struct Content;

// The heads view's parts in the built stand, with the pointer heads' colours.
HeadsView::Parts HeadsPartsOf(const Content& content);

class StandWorld : public platform::scene::Component {
public:
    static constexpr float CAMERA_BLEND_SECONDS = 1.2f;

    enum class ViewStart {
        AtOnce,
        // After the first frame is on screen: for a start whose first picture has no 3D in it;
        // and once the renderer's preparation in the background is over, frames on.
        AfterFirstFrame,
    };

    // Adds the world to the scene as an object with the heads view and the stand view below it;
    // window: where the 3D view goes (null: no view).
    static StandWorld& AddTo(platform::scene::Scene& scene, QWidget* window, ViewStart viewStart = ViewStart::AtOnce);

    explicit StandWorld(QWidget* window, ViewStart viewStart = ViewStart::AtOnce);
    ~StandWorld() override;

    platform::scene3d::Scene& Scene3d() { return *_scene; }
    platform::scene3d::CameraRig& Rig() { return *_rig; }
    platform::view3d::SceneView* View() const;
    HeadsView* Heads() const { return _heads; }
    MeasuringStandView* Stand() const { return _stand; }
    // The scene's turned-around view with the stand's turn and its side-bar button (none when
    // another view settings already serves the scene).
    ViewSettings* View3dSettings() const { return _viewSettings.get(); }
    RotationAroundMeasuringStandView* StandTurn() const { return _standTurn; }
    TurnAroundButton* TurnAround() const { return _turnAroundButton.get(); }
    DeviceUnits::MockDevices& Mock() { return _mock; }
    // The pointer of the current frame (from the view; idle without one).
    PointerInput Pointer() const { return _pointer; }

protected:
    void Awake() override;
    void Start() override;
    // Reads the view's pointer once per frame, before the views below this object update.
    void Update() override;
    void OnDestroy() override;

private:
    void CreateView();
    platform::Task<void> CreateViewAfterFirstFrame(std::shared_ptr<bool> alive);

    QPointer<QWidget> _window;
    std::unique_ptr<platform::scene3d::Scene> _scene;
    std::unique_ptr<platform::scene3d::CameraRig> _rig;
    std::unique_ptr<MockHeadsScene> _mockHeads;
    // The demo's machine train is out of line, so that its results have something to show.
    static DeviceUnits::MockDevice DemoAom();
    static DeviceUnits::MockDevice DemoAos();
    DeviceUnits::MockDevices _mock{DemoAom(), DemoAos()};
    QPointer<platform::view3d::SceneView> _view;
    HeadsView* _heads = nullptr;
    MeasuringStandView* _stand = nullptr;
    RotationAroundMeasuringStandView* _standTurn = nullptr;
    std::unique_ptr<ViewSettings> _viewSettings;
    std::unique_ptr<TurnAroundButton> _turnAroundButton;
    bool _mockInstalled = false;
    PointerInput _pointer;
    ViewStart _viewStart;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Stand
