#include "platform/qt/view3d/scene_view.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuick3DObject>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QtShaderTools/private/qshaderbaker_p.h>
#include <atomic>
#include <chrono>
#include <future>
#include <typeinfo>

#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"
#include "platform/qt/element.h"
#include "platform/qt/panel.h"
#include "platform/qt/view3d/scene_mirror.h"

namespace platform::view3d {

namespace {
constexpr const char* LOG = "platform.view3d";
const QUrl FRAME_QML("qrc:/view3d/view3d.qml");
std::atomic<bool> g_fallbackLogged{false};
QPointer<SceneView>& CurrentView() {
    static QPointer<SceneView> v;
    return v;
}
uint64_t FrameNow() {
    FrameLoop* loop = FrameLoop::TryCurrent();
    return loop ? loop->FrameCount() : 0;
}
bool ProbeOpenGl() {
    QOpenGLContext probe;
    return probe.create();
}
// The background probe, when one was started.
std::shared_future<bool>& BackgroundProbe() {
    static std::shared_future<bool> probe;
    return probe;
}
std::shared_future<bool>& BackgroundShaderWarmUp() {
    static std::shared_future<bool> warmUp;
    return warmUp;
}
bool Ready(const std::shared_future<bool>& work) {
    return !work.valid() || work.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
bool OpenGlWorks() {
    if (BackgroundProbe().valid()) return BackgroundProbe().get();
    return ProbeOpenGl();
}
QString Hex(scene3d::Color c) {
    return QColor::fromRgbF(c.r, c.g, c.b).name();
}
// A plain element (not a label, an image or a control) with no background and no border.
bool DrawsNothing(const QWidget* widget) {
    using platform::ui::StyleProp;
    auto* element = dynamic_cast<const platform::ui::Element*>(widget);
    if (!element || typeid(*element) != typeid(platform::ui::Element)) return false;
    const auto style = element->Resolved();
    if (const QColor background = style.BackgroundColor(); background.isValid() && background.alpha() != 0) return false;
    for (auto side : {StyleProp::BorderLeftWidth, StyleProp::BorderTopWidth, StyleProp::BorderRightWidth,
                      StyleProp::BorderBottomWidth}) {
        if (style.BorderWidth(side) > 0) return false;
    }
    const auto* image = std::get_if<platform::ui::TexturePtr>(&style.Value(StyleProp::BackgroundImage));
    return !(image && *image);
}
QObject* Child(QObject* root, const char* property) { return root ? root->property(property).value<QObject*>() : nullptr; }
}  // namespace

// What Render needs off screen, set up by its first call and kept for the later ones.
struct SceneView::Capture {
    QOpenGLContext Context;
    QOffscreenSurface Surface;
    std::unique_ptr<QQuickRenderControl> Control;
    std::unique_ptr<QQuickWindow> Window;
    std::unique_ptr<QQmlEngine> Engine;
    std::unique_ptr<QQmlComponent> Component;
    std::unique_ptr<QQuickItem> Root;
    // True only after every step of the setup worked. A failed setup is kept with false here, so
    // later calls return a null image without trying again.
    bool Ready = false;

    ~Capture() {
        // The render control's own order: the content, the window, the engine, the control, with
        // the context current so that the GPU resources go too.
        if (Context.isValid()) Context.makeCurrent(&Surface);
        Root.reset();
        Component.reset();
        Window.reset();
        Engine.reset();
        Control.reset();
        if (Context.isValid()) Context.doneCurrent();
    }
};

SceneView* SceneView::CreateUnder(QWidget& window, scene3d::Scene& scene, Options options) {
    auto* view = new SceneView(scene, &window, options);
    // The constructor neither sizes and shows the host nor sets the scene's viewport; Follow does
    // both.
    view->Follow(&window);
    return view;
}

SceneView::SceneView(scene3d::Scene& scene, QWidget* parent, Options options) : QObject(nullptr), _scene(scene) {
    CurrentView() = this;
    // The host widget's first child is this object, so that when the host goes this view is
    // destroyed before the QQuickWidget and can take its 3D objects down while the renderer lives.
    _host = new QWidget(parent);
    _host->setObjectName("view3d-host");
    _host->setAttribute(Qt::WA_StyledBackground, true);
    setParent(_host);
    auto* layout = new QVBoxLayout(_host);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!options.AllowRendering || !OpenGlWorks()) {
        FallBack(options.AllowRendering ? "no OpenGL" : "rendering switched off");
    } else if (options.StartInSteps && FrameLoop::TryCurrent()) {
        _starting = true;
        Forget(StartInSteps(_alive), "3D view start");
    } else {
        CreateQuickWidget();
        if (LoadFrame()) BuildMirror();
    }
    _changesSubscription = _scene.ChangesPending().Subscribe([this] { ScheduleFlush(); });
    qApp->installEventFilter(this);
}

void SceneView::CreateQuickWidget() {
    _quick = new QQuickWidget(_host);
    // Shown by its own step when the view starts in steps (the layout would show it at once).
    if (_starting) _quick->hide();
    _host->layout()->addWidget(_quick);
    _quick->setObjectName("view3d");
    _quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
    _quick->setClearColor(QColor(Hex(_scene.ClearColor())));
    _quick->setFocusPolicy(Qt::NoFocus);
    connect(_quick, &QQuickWidget::sceneGraphError, this, [this](QQuickWindow::SceneGraphError, const QString& message) {
        FallBack("scene graph error: " + message);
    });
}

bool SceneView::LoadFrame() {
    if (!_quick) return false;
    _quick->setSource(FRAME_QML);
    QObject* top = _quick->rootObject();
    auto* root = qobject_cast<QQuick3DObject*>(Child(top, "sceneRoot"));
    if (!root) {
        FallBack("the 3D frame did not load: " +
                 (_quick->errors().isEmpty() ? QString("no root") : _quick->errors().first().toString()));
        return false;
    }
    _mirror = std::make_unique<SceneMirror>(*_quick->engine(), _scene, root, Child(top, "camera"), Child(top, "environment"), top);
    _buildPending = true;
    connect(_quick->quickWindow(), &QQuickWindow::afterRendering, this, [this] {
        ++_framesRendered;
        emit Rendered();
        // The start's steps wait for renders without keeping the loop awake.
        if (_starting) {
            QMetaObject::invokeMethod(this, [] {
                if (auto* loop = FrameLoop::TryCurrent()) loop->Wake();
            }, Qt::QueuedConnection);
        }
    }, Qt::DirectConnection);
    return true;
}

void SceneView::ShowWidget() {
    if (_quick) _quick->show();
}

Task<void> SceneView::StartInSteps(std::shared_ptr<bool> alive) {
    const auto gone = [this, alive] { return !*alive || !_quick; };
    const auto renderedAfter = [this, alive, gone](int frames) {
        return [alive, gone, this, frames] { return gone() || _framesRendered > frames; };
    };
    co_await NextFrame();
    if (!*alive) co_return;
    CreateQuickWidget();
    co_await NextFrame();
    if (gone() || !LoadFrame()) co_return;
    co_await NextFrame();
    if (gone()) co_return;
    ShowWidget();
    co_await WaitUntilWoken(renderedAfter(0));
    co_await NextFrame();
    if (gone()) co_return;
    // The scene comes in held: each kind of drawable is drawn alone and unseen, one a frame, so
    // that a first launch compiles their programs a frame each instead of all in one frame.
    BuildMirror(true);
    while (_mirror && _mirror->WarmUpNext()) {
        co_await WaitUntilWoken(renderedAfter(_framesRendered));
        co_await NextFrame();
        if (gone()) co_return;
    }
    _starting = false;
    if (_mirror) _mirror->Release();
}

SceneView::~SceneView() {
    *_alive = false;
    if (_changesSubscription) _changesSubscription();
    if (qApp) qApp->removeEventFilter(this);
    _mirror.reset();
    _capture.reset();
    // The renderer hands some of its resources to deferred deletes; run them while it exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete _quick;
}

SceneView* SceneView::Current() { return CurrentView(); }

void SceneView::PrepareRenderingInBackground() {
    if (BackgroundProbe().valid()) return;
    // The driver stays loaded for the display's life, so the GUI thread's contexts come quickly.
    BackgroundProbe() = std::async(std::launch::async, &ProbeOpenGl).share();
    BackgroundShaderWarmUp() = std::async(std::launch::async, &WarmUpShaderCompiler).share();
}

// The shader compiler's first program in a process builds its tables: tens of ms, over a hundred
// on a loaded software-rendered machine; every later one takes a few ms. Qt Quick 3D compiles its
// materials' programs on the GUI thread as it renders, so one compiled on a worker first spares
// that render the tables (they are the process's, shared by every thread).
bool SceneView::WarmUpShaderCompiler() {
    QShaderBaker baker;
    baker.setGeneratedShaders({{QShader::SpirvShader, QShaderVersion(100)}});
    baker.setGeneratedShaderVariants({QShader::StandardShader});
    baker.setSourceString("#version 440\nlayout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }\n",
                          QShader::FragmentStage);
    return baker.bake().isValid();
}

bool SceneView::RenderingPrepared() { return Ready(BackgroundProbe()) && Ready(BackgroundShaderWarmUp()); }

bool SceneView::Built() const { return _mirror && !_buildPending && !_mirror->Held(); }

void SceneView::BuildMirror(bool held) {
    if (!_buildPending || !_mirror) return;
    _buildPending = false;
    scene3d::Scene::Changes discard;
    _scene.TakeChanges(discard);  // Build reads everything as it is now
    if (held) {
        _mirror->BuildHeld();
    } else {
        _mirror->Build();
    }
}

void SceneView::FallBack(const QString& why) {
    if (!g_fallbackLogged.exchange(true)) {
        Log::Warning(LOG, "the 3D view cannot render (" + why.toStdString() + "); the screens go on over a plain background");
    }
    _mirror.reset();
    _starting = false;
    if (_quick) {
        _quick->hide();
        _quick->deleteLater();
        _quick = nullptr;
    }
    _host->setStyleSheet("#view3d-host { background: " + Hex(_scene.ClearColor()) + "; }");
}

void SceneView::Follow(QWidget* window) {
    _window = window;
    window->installEventFilter(this);
    if (QWidget* w = Widget()) {
        w->setGeometry(window->rect());
        w->show();
        // Puts the host beneath the siblings that exist now; widgets added to the window later are
        // stacked above it.
        w->lower();
    }
    // The viewport is in widget pixels, the same unit as the points given to Pick, not in device
    // pixels.
    _scene.SetViewportSize({static_cast<float>(window->width()), static_cast<float>(window->height())});
}

void SceneView::ScheduleFlush() {
    // Many changes in a frame share one queued call.
    if (_flushQueued) return;
    _flushQueued = true;
    // After the frame that made the change: every tween and rig update of the frame is in.
    QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
}

void SceneView::Flush() {
    // Cleared first, so that a change made while this flush runs can queue another one.
    _flushQueued = false;
    // Taken even without a mirror, since the plain background also follows the scene's clear
    // colour.
    _scene.TakeChanges(_changes);
    if (_changes.SceneSettings && _quick) _quick->setClearColor(QColor(Hex(_scene.ClearColor())));
    if (!_quick && _changes.SceneSettings) {
        _host->setStyleSheet("#view3d-host { background: " + Hex(_scene.ClearColor()) + "; }");
    }
    // Before the build the changes are dropped: the build reads the scene as it is then.
    if (_mirror && !_buildPending && !_changes.Empty()) _mirror->Apply(_changes);
}

std::optional<scene3d::RaycastHit> SceneView::Pick(QPointF p, float maxDistance, uint32_t layerMask) const {
    return _scene.RaycastFromScreen({static_cast<float>(p.x()), static_cast<float>(p.y())}, maxDistance, layerMask);
}

// ---- input

bool SceneView::eventFilter(QObject* watched, QEvent* event) {
    // The filter runs ahead of the window's own handler, but the window already has its new size.
    if (watched == _window && event->type() == QEvent::Resize) {
        if (QWidget* w = Widget()) w->setGeometry(_window->rect());
        _scene.SetViewportSize({static_cast<float>(_window->width()), static_cast<float>(_window->height())});
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Qt delivers a mouse event to the native window first and then to a widget; the cast
            // skips the first delivery.
            if (auto* w = qobject_cast<QWidget*>(watched)) OnPointer(event, w);
            break;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // Touches are read where they enter the window, before the widgets (which may not
            // take touches and see them as mouse events) get them.
            if (QWidget* host = Widget(); host && watched == host->window()->windowHandle()) OnPointer(event, host->window());
            break;
        default: break;
    }
    // The base class returns false, so the event goes on to its receiver: the view only watches.
    return QObject::eventFilter(watched, event);
}

bool SceneView::PressReachesView(QWidget& window, QWidget& view, QPoint windowPos) {
    QWidget* hit = ui::Element::PressTargetAt(&window, windowPos);
    // No target, the view itself or one of its children all mean that no UI is in the way.
    if (!hit || hit == &view || view.isAncestorOf(hit)) return true;
    // A panel's bare background is not a UI element: the 3D view shows through it. Nor is a
    // plain element that draws nothing, such as the screens' full-window holder.
    return dynamic_cast<ui::Panel*>(hit) != nullptr || DrawsNothing(hit);
}

void SceneView::OnPointer(QEvent* event, QWidget* receiver) {
    QWidget* view = Widget();
    if (!view || !view->parentWidget()) return;
    QWidget* window = view->parentWidget();
    const bool touch = event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
                       event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
    // Drops mouse events of other top-level windows, which the application-wide filter also sees.
    if (!touch && receiver != window && !window->isAncestorOf(receiver)) return;
    // Before the event is stored, so that it joins the new frame's batch and not the one being
    // closed.
    RollInput();
    auto toView = [&](QPointF global) { return view->mapFromGlobal(global); };
    auto overUi = [&](QPointF viewPos) { return !PressReachesView(*window, *view, view->mapTo(window, viewPos.toPoint())); };
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
        event->type() == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->source() != Qt::MouseEventNotSynthesized) return;  // touches are read as touches
        const QPointF p = toView(me->globalPosition());
        if (event->type() == QEvent::MouseMove) {
            // An ignored event climbs to the parent widgets and is seen again at each. Since
            // _lastMouse is already updated, repeats add nothing: from (100, 50) to (104, 50) adds
            // (4, 0), then (0, 0).
            _mouseMove += p - _lastMouse;
        } else if (event->type() == QEvent::MouseButtonPress) {
            if (me->button() == Qt::LeftButton) {
                // Events fall between frames, so the press belongs to the next one: made at count
                // 41, it is reported while the count is 42 and no longer at 43.
                _pressFrame = FrameNow() + 1;
                _pointer.Pressed = true;
                // Decided at the press and kept until the next, so a drag that starts on a UI
                // element stays one after leaving it.
                _pointer.OverUi = overUi(p);
            }
            if (me->button() == Qt::RightButton) _pointer.RightButton = true;
        } else {
            // _pressFrame is left alone, so a click that starts and ends between two frames still
            // shows as PressedThisFrame.
            if (me->button() == Qt::LeftButton) _pointer.Pressed = false;
            if (me->button() == Qt::RightButton) _pointer.RightButton = false;
        }
        _lastMouse = p;
        _pointer.Position = {static_cast<float>(p.x()), static_cast<float>(p.y())};
        return;
    }
    auto* te = static_cast<QTouchEvent*>(event);
    for (const QEventPoint& pt : te->points()) {
        const QPointF p = toView(pt.globalPosition());
        const scene3d::Vec2 pos{static_cast<float>(p.x()), static_cast<float>(p.y())};
        auto it = std::find_if(_tracks.begin(), _tracks.end(), [&](const TouchTrack& t) { return t.Id == pt.id(); });
        if (pt.state() == QEventPoint::Pressed) {
            if (it == _tracks.end()) _tracks.push_back({pt.id(), pos, pos, true, false});
            // Only a finger that is alone drives the pointer; a second one makes the size 2 and
            // leaves the pointer as it was.
            if (_tracks.size() == 1) {
                _pressFrame = FrameNow() + 1;
                _pointer.Pressed = true;
                _pointer.OverUi = overUi(p);
                _pointer.Position = pos;
            }
        } else if (it != _tracks.end()) {
            it->Position = pos;
            // Only marked here: RollInput reports the track once more and then removes it.
            if (pt.state() == QEventPoint::Released) it->Ended = true;
        }
    }
    // TouchEnd comes when the last finger lifts, so the pointer stays pressed while any finger is
    // down.
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) _pointer.Pressed = false;
}

void SceneView::RollInput() {
    const uint64_t frame = FrameNow();
    // Only the first call in a frame goes on. Events that come later in that frame wait in
    // _mouseMove and _tracks for the next roll.
    if (frame == _rollFrame) return;
    _rollFrame = frame;
    _mouseMoveFrame = _mouseMove;
    _mouseMove = {};
    // Once a touch has been seen this stays true.
    _touches.TouchScreenPresent = !_tracks.empty() || _touches.TouchScreenPresent;
    _touches.Touches.clear();
    for (auto& t : _tracks) {
        scene3d::Touch out;
        out.Id = t.Id;
        out.Position = t.Position;
        // Movement since the last roll, however many events it took: from (10, 10) to (14, 10)
        // gives (4, 0) and the phase Moved.
        out.DeltaPosition = t.Position - t.FramePosition;
        // Tested first, so a new touch is Began even if it has already moved.
        if (t.Began) out.Phase = scene3d::TouchPhase::Began;
        else if (t.Ended) out.Phase = scene3d::TouchPhase::Ended;
        else if (out.DeltaPosition.Length() > 0) out.Phase = scene3d::TouchPhase::Moved;
        else out.Phase = scene3d::TouchPhase::Stationary;
        _touches.Touches.push_back(out);
        t.FramePosition = t.Position;
        t.Began = false;
    }
    std::erase_if(_tracks, [](const TouchTrack& t) { return t.Ended; });
}

SceneView::PointerState SceneView::Pointer() const {
    PointerState s = _pointer;
    // Worked out on reading, so nothing has to reset it. The test against 0 keeps "no press yet"
    // from matching frame 0.
    s.PressedThisFrame = _pressFrame != 0 && _pressFrame == FrameNow();
    return s;
}

const scene3d::TouchInput& SceneView::Touches() {
    RollInput();
    // The reference is to a member that the next roll refills; copy it to keep a frame's touches.
    return _touches;
}

float SceneView::Axis(const std::string& name) {
    RollInput();
    if (name == "Mouse X") return static_cast<float>(_mouseMoveFrame.x()) * 0.1f;
    // Qt's y grows downwards, hence the minus: 20 pixels right and 10 up give 2.0 for "Mouse X"
    // and 1.0 for "Mouse Y".
    if (name == "Mouse Y") return static_cast<float>(-_mouseMoveFrame.y()) * 0.1f;
    return 0.0f;
}

// ---- off-screen pictures

QImage SceneView::Render(const scene3d::CameraPose& pose, QSize size) {
    // A size with either side zero or negative also gives a null image.
    if (!_quick || size.isEmpty()) return {};
    if (!_capture) {
        _capture = std::make_unique<Capture>();
        Capture& c = *_capture;
        if (!c.Context.create()) {
            Log::Error(LOG, "off-screen pictures: no OpenGL context");
            return {};
        }
        c.Surface.setFormat(c.Context.format());
        c.Surface.create();
        c.Context.makeCurrent(&c.Surface);
        c.Control = std::make_unique<QQuickRenderControl>();
        c.Window = std::make_unique<QQuickWindow>(c.Control.get());
        // Has to come before initialize(), which would otherwise make a context of its own, and
        // the framebuffer below must belong to the one that draws.
        c.Window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(&c.Context));
        if (!c.Control->initialize()) {
            Log::Error(LOG, "off-screen pictures: the render control did not start");
            return {};
        }
        c.Engine = std::make_unique<QQmlEngine>();
        c.Component = std::make_unique<QQmlComponent>(c.Engine.get(), FRAME_QML);
        c.Root.reset(qobject_cast<QQuickItem*>(c.Component->create()));
        if (!c.Root) {
            Log::Error(LOG, "off-screen pictures: " + c.Component->errorString().toStdString());
            return {};
        }
        // This sets only the visual parent; Root still owns the item.
        c.Root->setParentItem(c.Window->contentItem());
        c.Ready = true;
    }
    Capture& c = *_capture;
    if (!c.Ready) return {};
    // The previous call released the context, and the framebuffer needs it current.
    c.Context.makeCurrent(&c.Surface);
    QOpenGLFramebufferObject fbo(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    c.Window->setRenderTarget(QQuickRenderTarget::fromOpenGLTexture(fbo.texture(), size));
    c.Window->setGeometry(0, 0, size.width(), size.height());
    c.Window->contentItem()->setSize(size);
    c.Root->setSize(size);
    QImage image;
    {
        // A fresh mirror each time: pictures are rare, and the live view keeps the scene's changes.
        SceneMirror mirror(*c.Engine, _scene, qobject_cast<QQuick3DObject*>(Child(c.Root.get(), "sceneRoot")),
                           Child(c.Root.get(), "camera"), Child(c.Root.get(), "environment"), c.Root.get());
        mirror.Build();
        mirror.SetCameraOverride(pose);
        // Both rounds draw into the same framebuffer, and only the result of the second is read.
        for (int i = 0; i < 2; ++i) {
            // The render control needs these steps in this order: sync copies the polished items
            // into the scene graph, and render draws that copy.
            c.Control->polishItems();
            c.Control->beginFrame();
            c.Control->sync();
            c.Control->render();
            c.Control->endFrame();
        }
        c.Context.makeCurrent(&c.Surface);
        // The alpha is dropped. QImage pads lines to 4 bytes, so a picture 5 pixels wide has 16
        // bytes a line, not 15.
        image = fbo.toImage().convertToFormat(QImage::Format_RGB888);
    }
    // The mirror was destroyed at the end of the block above, while the context was still current.
    c.Context.doneCurrent();
    return image;
}

}  // namespace platform::view3d
