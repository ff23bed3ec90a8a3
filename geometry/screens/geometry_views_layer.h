#pragma once
// The geometry scene's 3D layer: the 3D scene with the grid view, the measuring head and the two
// result visualisers, served to the screens (grid view, head, result screen, taps on the view)
// and shown under the scene's panels. The app adds it to the geometry scene.
#include <functional>
#include <memory>
#include <optional>

#include "geometry/screens/flatness_grid_view.h"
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

    // Above a grid point, the height of the head standing on it.
    static constexpr float HEAD_TOP = 0.13f;
    platform::scene3d::Node* MeasurementCamera() const { return _measurementCamera; }

    // The part of the view the result screen's panels leave free, in view pixels: right of the
    // side bar, under the top bar, left of the point list and over the visualiser switch (the
    // whole view without a view on screen). The result charts are framed in it.
    ViewArea ResultFreeArea() const;
    // The part of the view the measurement screen's panels leave free, in view pixels: right of
    // the side bar and the unit's card, under the top bar, left of the point list and over the
    // filter level and Measure (the whole view without a view on screen). The grid is framed in it.
    ViewArea MeasurementFreeArea() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Attach();
    void Teardown();
    // Moves the measuring view, keeping its turn, so that the grid points and the head over them
    // fill the part of the view the measurement screen's panels leave free.
    void FitMeasurementCamera();
    // Whether the measurement screen's panels are on screen, so that what they cover can be measured.
    bool MeasurementPanelsShown() const;
    // Frames the live result chart again when what the panels leave free has changed.
    void RefitResultCamera();
    // Scales the grid's point labels and the current-point marker, from the main camera, so that
    // none is drawn smaller than the app's least text size.
    void KeepLabelsReadable();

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
    std::function<void()> _fitPoll;
    std::function<void()> _readablePoll;
    std::function<void()> _unLayout;
    platform::scene3d::Node* _measurementCamera = nullptr;
    float _measurementDistance = 0;
    platform::scene3d::Vec2 _fittedViewport;
    ViewArea _fittedArea;
    bool _wasPressed = false;
    bool _pressOnUi = false;
    bool _built = false;
};

}  // namespace Geometry
