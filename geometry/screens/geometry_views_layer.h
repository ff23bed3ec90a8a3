#pragma once
// The geometry scene's 3D layer: the 3D scene with the grid view, the measuring head and the two
// result visualisers, served to the screens (grid view, head, result screen, taps on the view)
// and shown under the scene's panels. Installed through the scene's extension hook:
//
//     RegisterGeometryScene(scenes, GeometryViewsExtension());
#include <memory>
#include <optional>

#include "geometry/screens/flatness_grid_view.h"
#include "geometry/screens/geometry_scene.h"
#include "geometry/views/flatness_scene.h"
#include "geometry/views/result_visualizers_scene.h"
#include "platform/qt/scene.h"
#include "platform/scene3d/camera_rig.h"

namespace platform::view3d {
class SceneView;
}

namespace Geometry {

class GeometryViewsLayer : public platform::scene::Component {
public:
    // showView: put a 3D view under the scene's panels (off for tests without a display).
    explicit GeometryViewsLayer(bool showView) : _showView(showView) {}

    // Builds the 3D content over the scene's models (found on its "Models" object); the view
    // under the panels and the frame-loop parts follow in Awake.
    void Build(platform::scene::Scene& scene);
    ~GeometryViewsLayer() override;

    platform::scene3d::Scene& Scene3D() { return _scene; }
    FlatnessView* View() const { return _view.get(); }
    FlatnessGridView* GridView() const { return _gridView.get(); }
    MeasuringHead3D* Head() const { return _head.get(); }
    ResultVisualizersScene* Results() const { return _results.get(); }
    FlatnessScene* Content() const { return _content.get(); }
    platform::view3d::SceneView* SceneView() const { return _sceneView; }

    // A pointer step of the view: press, drag and release with the ray hit under the pointer.
    void PointerStep(bool pressed, platform::scene3d::Vec2 position);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Attach();
    void Teardown();

    bool _showView;
    platform::scene3d::Scene _scene;
    std::unique_ptr<FlatnessScene> _content;
    std::unique_ptr<FlatnessView> _view;
    std::unique_ptr<FlatnessGridView> _gridView;
    std::unique_ptr<ResultVisualizersScene> _results;
    std::unique_ptr<MeasuringHead3D> _head;
    std::unique_ptr<platform::scene3d::CameraRig> _rig;
    IGridView* _previousGridView = nullptr;
    platform::view3d::SceneView* _sceneView = nullptr;
    std::function<void()> _pointerPoll;
    bool _wasPressed = false;
    bool _pressOnUi = false;
    bool _built = false;
};

// The extension for RegisterGeometryScene: adds the 3D layer, gives the measurement screen its
// head and adds the result screen after the measurement screen.
SceneExtension GeometryViewsExtension(bool showView = true);

}  // namespace Geometry
