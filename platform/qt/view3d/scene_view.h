#pragma once
// The 3D view of a scene3d::Scene: a QQuickWidget holding a View3D, placed as the lowest child of
// the app's window so that the element layer's panels (widgets raised above it) draw over the 3D
// pixels and blend with them. The scene is mirrored into Qt Quick 3D; only what changed is pushed,
// once after the frame in which it changed, so a still scene is not redrawn at all.
//
//   auto* view = view3d::SceneView::CreateUnder(host.Window(), scene);   // one call in the app
//
// Where OpenGL is missing the view is a plain background of the scene's clear colour (logged
// once); the scene, its cameras and the picks work the same.
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <QQuickWidget>

#include "platform/core/task.h"
#include "platform/scene3d/camera_rig.h"
#include "platform/scene3d/scene.h"
#include "platform/scene3d/touch_input.h"

class QQuickWidget;
class QWidget;
class QQuick3DObject;

namespace platform::view3d {

class SceneMirror;

class SceneView : public QObject {
    Q_OBJECT
public:
    struct Options {
        // False: never try to render (the plain background), as without OpenGL.
        bool AllowRendering = true;
        // True: the view starts over frames of the current loop, one step a frame, so that no
        // step holds the screen for long: the 3D widget (the window switches to OpenGL
        // composition), its QML frame, its first render (an empty scene), then the scene's
        // objects, held out of the picture while each kind of them is drawn once unseen, one
        // kind a frame (their programs compile). Until then picks work and nothing of the scene
        // is drawn. Without a loop the view starts at once.
        bool StartInSteps = false;
    };

    // The view as the lowest child of window, filling it and following its size.
    static SceneView* CreateUnder(QWidget& window, scene3d::Scene& scene, Options options);
    static SceneView* CreateUnder(QWidget& window, scene3d::Scene& scene) { return CreateUnder(window, scene, Options{}); }
    // The view belongs to its widget: delete Widget() (or its parent) to take the view down.
    SceneView(scene3d::Scene& scene, QWidget* parent, Options options);
    ~SceneView() override;

    // The view made last that still exists (a thin accessor; null when none).
    static SceneView* Current();

    // The first OpenGL context of a process loads the driver, which in software takes hundreds of
    // ms, and the shader compiler's first program builds its tables: this does both on worker
    // threads, so that a view made later does not stall the GUI thread with them. Call once,
    // early, after the application object exists.
    static void PrepareRenderingInBackground();
    // The preparation's part for the shader compiler: compiles a small program. Answers whether
    // it compiled.
    static bool WarmUpShaderCompiler();
    // Whether making a view now would not wait for that preparation (true when it was never asked).
    static bool RenderingPrepared();

    scene3d::Scene& GetScene() const { return _scene; }
    // The view's widget: it holds the QQuickWidget, or shows the plain background when the view
    // cannot render.
    QWidget* Widget() const { return _host; }
    QQuickWidget* QuickWidget() const { return _quick.data(); }
    // Whether the view renders or will once its steps are done (false: the plain background).
    bool CanRender() const { return _quick != nullptr || _starting; }
    // Whether the scene's objects are in the view (its start is over).
    bool Built() const;

    // Pushes the pending scene changes now (normally queued after the frame that made them).
    void Flush();
    // Frames the 3D view has rendered so far.
    int FramesRendered() const { return _framesRendered; }
    SceneMirror* Mirror() const { return _mirror.get(); }

    // The nearest collider under a point of the view (pixels from its top-left corner).
    std::optional<scene3d::RaycastHit> Pick(QPointF viewPoint, float maxDistance, uint32_t layerMask = scene3d::ALL_LAYERS) const;

    // The pointer as the 3D view sees it. PressedThisFrame: the primary button (or a touch) went
    // down since the previous frame. OverUi: the press landed on a UI element rather than on the
    // 3D view or a panel's bare background.
    struct PointerState {
        bool PressedThisFrame = false;
        bool Pressed = false;
        bool RightButton = false;
        bool OverUi = false;
        scene3d::Vec2 Position;
    };
    PointerState Pointer() const;
    // Whether a press at this point of the window reaches the 3D view under the panels: no UI
    // is there but panels' bare backgrounds and plain elements that draw nothing.
    static bool PressReachesView(QWidget& window, QWidget& view, QPoint windowPos);
    // Touches of this frame (for orbit cameras).
    const scene3d::TouchInput& Touches();
    // "Mouse X" / "Mouse Y": the pointer's movement in this frame, in pixels times 0.1 (y up).
    float Axis(const std::string& name);

    // A picture of the scene from a pose at a size, rendered off screen. Null when the view
    // cannot render.
    QImage Render(const scene3d::CameraPose& pose, QSize size);

signals:
    void Rendered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QWidget* window);
    void ScheduleFlush();
    void OnPointer(QEvent* event, QWidget* receiver);
    void RollInput();
    void FallBack(const QString& why);
    void BuildMirror(bool held = false);
    // The start's steps (LoadFrame answers false when the view fell back).
    void CreateQuickWidget();
    bool LoadFrame();
    void ShowWidget();
    platform::Task<void> StartInSteps(std::shared_ptr<bool> alive);

    scene3d::Scene& _scene;
    QPointer<QWidget> _window;
    QPointer<QWidget> _host;
    QPointer<QQuickWidget> _quick;
    std::unique_ptr<SceneMirror> _mirror;
    scene3d::Scene::Changes _changes;
    platform::Unsubscribe _changesSubscription;
    bool _flushQueued = false;
    // The mirror waits for the start's last step (StartInSteps).
    bool _buildPending = false;
    bool _starting = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    int _framesRendered = 0;

    // Input, gathered from events and rolled over once per frame.
    uint64_t _rollFrame = 0;
    uint64_t _pressFrame = 0;
    PointerState _pointer;
    QPointF _lastMouse;
    QPointF _mouseMove, _mouseMoveFrame;
    struct TouchTrack {
        int Id;
        scene3d::Vec2 Position;
        scene3d::Vec2 FramePosition;
        bool Began;
        bool Ended;
    };
    std::vector<TouchTrack> _tracks;
    scene3d::TouchInput _touches;

    struct Capture;
    std::unique_ptr<Capture> _capture;
};

}  // namespace platform::view3d
