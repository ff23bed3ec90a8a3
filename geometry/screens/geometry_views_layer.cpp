/*
 * Builds the 3D side of the geometry mode from the scene's three models and keeps it in step with
 * the window and the screens. Build creates the content, views, head and cameras once; Attach then
 * adds the visible view, the camera rig and the per-frame callbacks; Teardown undoes both. From
 * then on work is driven by frames: pointer state goes through PointerStep to the flatness view,
 * and changes in the space the panels leave free lead to new camera positions. Both fitting paths
 * take that space from the same panel measurement, and the area last fitted is remembered so that
 * a frame without changes moves nothing.
 */
#include "geometry/screens/geometry_views_layer.h"

#include <QRectF>
#include <algorithm>
#include <cmath>
#include <optional>
#include <numbers>
#include <vector>

#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/geometry_side_bar.h"
#include "geometry/screens/list_measurement.h"
#include "geometry/screens/top_bar.h"
#include "geometry/screens/measurement_screen.h"
#include "geometry/screens/result_screen.h"
#include "geometry/screens/setup_screens.h"
#include "geometry/views/chart_framing.h"
#include "platform/core/frame_loop.h"
#include "platform/qt/model_component.h"
#include "platform/qt/ui_document.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/scene3d/readable_label.h"

namespace Geometry {

namespace s3 = platform::scene3d;

namespace {

// Gives the first component that answers As<T>, or null when there is none or the object itself is
// null, so Build can look up all three models first and test them together.
template <class T>
T* FindModel(platform::scene::SceneObject* models) {
    if (!models) return nullptr;
    for (auto* component : models->GetComponents<platform::scene::ModelComponent>()) {
        if (auto* model = component->As<T>()) return model;
    }
    return nullptr;
}

}  // namespace

GeometryViewsLayer::~GeometryViewsLayer() { Teardown(); }

// Attach returns at once while nothing is built, so Build has to have succeeded before this call
// for it to have any effect.
void GeometryViewsLayer::Awake() { Attach(); }

// The destructor calls Teardown as well; whichever comes second finds _built cleared and does
// nothing.
void GeometryViewsLayer::OnDestroy() { Teardown(); }

void GeometryViewsLayer::Build(platform::scene::Scene& scene) {
    if (_built) return;
    platform::scene::SceneObject* models = scene.Find("Models");
    auto* setup = FindModel<SetupModel>(models);
    auto* measurement = FindModel<MeasurementModel>(models);
    auto* result = FindModel<ResultModel>(models);
    // Nothing has been created up to here. With a model absent _built stays false, so Attach and
    // Teardown do nothing and a later Build can try again.
    if (!setup || !measurement || !result) return;
    _built = true;

    // The order follows the references: the view works on the content's parts, the grid view holds
    // the view, and the head holds the grid view. Teardown releases them the other way round.
    _content = FlatnessScene::Build(_scene);
    _view = std::make_unique<FlatnessView>(_scene, _content->Parts(), *setup, *measurement, *result);
    _view->Initialize();
    _gridView = std::make_unique<FlatnessGridView>(*_view);
    // The instance that was set before is kept so that Teardown can put it back.
    _previousGridView = IGridView::SetInstance(_gridView.get());
    _results = ResultVisualizersScene::Build(_scene, *_content->Platform, *measurement, *result);

    s3::Node& head = MeasuringHead3D::MakeHeadModel(_scene, *_content->Root);
    s3::Node& headCamera = _content->Root->CreateChild("MeasurementCamera");
    headCamera.SetLocalPosition({0, 1.6f, -1.7f});
    headCamera.SetLocalEulerAngles({-42, 180, 0});
    s3::VirtualCamera& measurementCamera = headCamera.AddVirtualCamera(0);
    _head = std::make_unique<MeasuringHead3D>(*_gridView, head, &measurementCamera);
    // The scene's own pose looks at the default platform's top centre from this distance.
    _measurementCamera = &headCamera;
    if (s3::MeshRenderer* platform = _view->PlatformRenderer()) {
        const s3::Bounds b = platform->WorldBounds();
        const s3::Vec3 target{b.Center.x, b.Center.y + b.Extents.y, b.Center.z};
        const s3::Vec3 forward = headCamera.WorldRotation() * s3::Vec3{0, 0, -1};
        // Only the part of the offset that lies along the line of sight counts, since the fit
        // places the camera straight behind the target and adds any sideways shift itself. Without
        // a platform renderer this is not set here, and the fit starts from 2 if the value is not
        // positive.
        _measurementDistance = s3::Vec3::Dot(target - headCamera.WorldPosition(), forward);
    }
    // A rebuilt layout moves the points the camera has to frame, so each rebuild fits it again.
    // The direct call below covers the layout that already exists.
    _unLayout = _view->LayoutRebuilt().Subscribe([this] { FitMeasurementCamera(); });
    FitMeasurementCamera();

    s3::Node& mainCamera = _scene.CreateNode("MainCamera");
    _scene.SetMainCamera(&mainCamera.AddCamera());

    // Taps: the spacing screen for a field, the measurement screen (or the result's own choice) for a point.
    _view->SetTapTargets({[] { return ScreenManager::Instance() && ScreenManager::Instance()->IsActive(ScreenType::Result); },
                          [this](DimensionField& field) {
                              // The manager and the screen are looked up at the moment of the tap,
                              // not captured, because either may be absent then; such a tap is
                              // dropped.
                              auto* screens = ScreenManager::Instance();
                              auto* dimensions = screens ? screens->GetScreen<DimensionsScreen>(ScreenType::Dimensions) : nullptr;
                              if (dimensions) dimensions->ActivateField(_gridView->Adapter(&field));
                          },
                          [](GridPoint point) {
                              auto* screens = ScreenManager::Instance();
                              auto* screen = screens ? screens->GetScreen<MeasurementScreen>(ScreenType::Measurement) : nullptr;
                              if (screen) screen->ActivateMeasurementPoint(point);
                          }});

}

void GeometryViewsLayer::Attach() {
    // _rig doubles as the mark of being attached, so a second call cannot register the frame
    // callbacks twice.
    if (!_built || _rig) return;
    auto& manager = Object().Manager();
    if (_showView) {
        auto* doc = manager.FindObjectOfType<platform::ui::UIDocument>(true);
        QWidget* window = doc && doc->RootVisualElement() ? doc->RootVisualElement()->window() : nullptr;
        // Without a window there is no view: the touch and mouse sources stay empty and the
        // pointer callback is not registered, while the rig and the other callbacks are still set
        // up.
        if (window) _sceneView = platform::view3d::SceneView::CreateUnder(*window, _scene);
    }
    std::function<const s3::TouchInput&()> touches;
    OrbitControl::MouseSource mouse;
    if (auto* view = _sceneView) {
        touches = [view]() -> const s3::TouchInput& { return view->Touches(); };
        // A left-button drag on the view turns the camera on desktops (Axis: pixels x 0.1, y up).
        mouse = [this, view] {
            s3::OrbitCamera::MouseInput input;
            const auto pointer = view->Pointer();
            input.LeftHeld = pointer.Pressed && !pointer.RightButton && !_pressOnUi;
            // Times 10 turns the axis value back into pixels, and the minus sign makes y point
            // down. A drag of 30 pixels upwards reads as 3 on the axis and becomes -30 here.
            input.Delta = {view->Axis("Mouse X") * 10.0f, -view->Axis("Mouse Y") * 10.0f};
            input.Position = pointer.Position;
            return input;
        };
    }
    // Things that move cameras every frame go before the rig.
    _content->Camera->AttachToFrameLoop(touches, mouse);
    _results->ColumnsCamera->AttachToFrameLoop(touches, mouse);
    _results->SurfaceCamera->AttachToFrameLoop(touches, mouse);
    _rig = std::make_unique<s3::CameraRig>(_scene);
    _rig->AttachToFrameLoop();
    // The result cameras come in within the wait the columns give them before they grow, so that
    // a chart is seen framed once it is drawn.
    auto blends = std::make_shared<s3::CustomBlends>();
    const auto arrival = s3::CameraBlend::Of(s3::BlendStyle::EaseInOut, HeightColumnVisualizer::CAMERA_BLEND_MS / 1000.0f);
    for (OrbitControl* camera : {_results->ColumnsCamera.get(), _results->SurfaceCamera.get()}) {
        // The blend is matched by the camera's name and its time is given in seconds, hence the
        // division of the milliseconds. A control without a virtual camera gets no blend but still
        // gets its free area.
        if (camera->Orbit().GetCamera())
            blends->Blends.push_back({s3::CustomBlends::ANY_CAMERA, camera->Orbit().GetCamera()->Name(), arrival});
        // Framed in what the result screen's panels leave free.
        camera->SetFreeArea([this] { return ResultFreeArea(); });
    }
    _rig->SetCustomBlends(blends);
    if (platform::FrameLoop* loop = platform::FrameLoop::TryCurrent()) {
        // After the rig, so that the labels are sized from the pose the main camera shows; only on
        // frames ticked anyway: the camera and the view's size change on ticked frames.
        _readablePoll = loop->OnFrame([this] { KeepLabelsReadable(); }, nullptr);
        // A new window size changes what the panels leave free.
        _fitPoll = loop->OnFrame([this] {
            const s3::Vec2 viewport = _scene.ViewportSize();
            // A viewport below one pixel does not count as a resize, so a collapsed window keeps
            // the last fit. The fit stores the size it used, which makes this false again on the
            // next frame.
            const bool resized = viewport.x >= 1 && viewport.y >= 1 && (viewport.x != _fittedViewport.x || viewport.y != _fittedViewport.y);
            // The panels are laid out after a resize, and come and go with the screens.
            if (resized || (MeasurementPanelsShown() && MeasurementFreeArea() != _fittedArea)) FitMeasurementCamera();
            RefitResultCamera();
        });
    }

    if (platform::FrameLoop* loop = platform::FrameLoop::TryCurrent(); loop && _sceneView) {
        _pointerPoll = loop->OnFrame([this] {
            // OverUi is read only in the frame of the press: a drag that starts on the 3D view and
            // slides over a panel stays with the view, and one that starts on a panel never
            // reaches it.
            const auto pointer = _sceneView->Pointer();
            // A press that lands on a panel's element belongs to the UI until it is released.
            if (pointer.PressedThisFrame) _pressOnUi = pointer.OverUi;
            if (_pressOnUi) {
                // The frame of the release returns too, so the view does not get an up without its
                // down.
                if (!pointer.Pressed) _pressOnUi = false;
                return;
            }
            if (pointer.PressedThisFrame && !pointer.Pressed) {
                // Pressed and released within one frame: still a tap.
                PointerStep(true, pointer.Position);
                PointerStep(false, pointer.Position);
                return;
            }
            PointerStep(pointer.Pressed, pointer.Position);
        });
    }
}

// Turns the held state of each frame into events by comparing it with the frame before: held,
// held, released gives down, drag, up, and two released frames in a row give nothing. The ray is
// cast only on release, and a release that meets nothing on the Dimensions layer is still passed
// on, with an empty hit.
void GeometryViewsLayer::PointerStep(bool pressed, s3::Vec2 position) {
    if (!_view) return;
    if (pressed && !_wasPressed) {
        _view->OnPointerDown(position);
    } else if (pressed) {
        _view->OnDrag(position);
    } else if (_wasPressed) {
        std::optional<FlatnessView::PointerHit> hit;
        if (auto h = _scene.RaycastFromScreen(position, 50, _scene.LayerMask({"Dimensions"}))) {
            hit = FlatnessView::PointerHit{h->HitNode, h->Point};
        }
        _view->OnPointerUp(position, hit);
    }
    _wasPressed = pressed;
}

// Moves the measurement camera so that all grid points, with room for the head above them, fill
// the free part of the view. Rotation and field of view stay as they are; only the distance along
// the line of sight and the shift across it are searched, by projecting the marks and correcting
// from the box they cover.
void GeometryViewsLayer::FitMeasurementCamera() {
    if (!_measurementCamera || !_view) return;
    s3::MeshRenderer* platform = _view->PlatformRenderer();
    if (!platform) return;
    s3::Vec2 viewport = _scene.ViewportSize();
    // Stands in until the view has a size, and keeps the divisions by the height valid. As it is
    // stored as the fitted size, a real size that differs from it triggers a new fit.
    if (viewport.x < 1 || viewport.y < 1) viewport = {1280, 800};
    _fittedViewport = viewport;
    // Off the measurement screen its panels are hidden: what they left free when last shown, at
    // this size, still holds for the screens that look through this camera.
    ViewArea area = MeasurementFreeArea();
    if (_sceneView && !MeasurementPanelsShown() && _fittedArea.Viewport == area.Viewport) area = _fittedArea;
    // Stored before the fallback to the whole view below. The frame callback compares the measured
    // free area with this value, so storing the fallback instead would cause a new fit on every
    // frame while the panels leave too little room.
    _fittedArea = area;
    const float margin = ChartFraming::MARGIN_PX;
    // The width and height left after the margins are divisors further down; an area that is too
    // small would give huge or negative ratios.
    if (area.Width() - 2 * margin < ChartFraming::MIN_AREA_PX || area.Height() - 2 * margin < ChartFraming::MIN_AREA_PX)
        area = ViewArea::Whole(viewport);
    const float left = area.Left + margin, right = area.Right - margin;
    const float top = area.Top + margin, bottom = area.Bottom - margin;

    std::vector<s3::Vec3> marks;
    for (const auto& row : _view->PointsGrid()) {
        for (const FlatnessView::Point* p : row) {
            if (!p) continue;
            // Two marks for each point, the point itself and one HEAD_TOP above it, so that the
            // head also fits when it stands at the edge of the grid.
            marks.push_back(p->Position);
            marks.push_back(p->Position + s3::Vec3::Up() * HEAD_TOP);
        }
    }
    const s3::Bounds b = platform->WorldBounds();
    const s3::Vec3 target{b.Center.x, b.Center.y + b.Extents.y, b.Center.z};
    const s3::Quat rotation = _measurementCamera->WorldRotation();
    const s3::Vec3 forward = rotation * s3::Vec3{0, 0, -1};
    const s3::Vec3 side = rotation * s3::Vec3{1, 0, 0};
    const s3::Vec3 up = rotation * s3::Vec3{0, 1, 0};
    const float fov = _measurementCamera->GetVirtualCamera()->GetLens().FieldOfView;
    const float tanHalf = std::tan(fov * 0.5f * std::numbers::pi_v<float> / 180.0f);
    // Back from the platform's top centre along the line of sight, shifted across it.
    auto eye = [&](float distance, s3::Vec2 shift) { return target - forward * distance + side * shift.x + up * shift.y; };
    auto box = [&](float distance, s3::Vec2 shift) {
        return ChartFraming::Project(marks, {eye(distance, shift), rotation}, fov, viewport);
    };

    float distance = _measurementDistance > 0 ? _measurementDistance : 2.0f;
    s3::Vec2 shift{0, 0};
    if (!marks.empty()) {
        // The projected size goes nearly as one over the distance, the centre with the shift.
        for (int i = 0; i < 24; ++i) {
            const auto p = box(distance, shift);
            // No box for this position: step back by half the distance and try again, leaving the
            // shift alone.
            if (!p) {
                distance *= 1.5f;
                continue;
            }
            // The tighter axis decides. A box of 900 x 400 in a free area of 600 x 500 gives 1.5
            // and 0.8, so k is 1.5 and a distance of 2 becomes 3.
            const float k = std::max((p->Right - p->Left) / (right - left), (p->Bottom - p->Top) / (bottom - top));
            const float dx = (left + right) * 0.5f - (p->Left + p->Right) * 0.5f;
            const float dy = (top + bottom) * 0.5f - (p->Top + p->Bottom) * 0.5f;
            // A pixel at the platform's depth, in metres; the camera moves against the picture.
            const float metresPerPx = 2 * distance * tanHalf / viewport.y;
            shift = {shift.x - dx * metresPerPx, shift.y + dy * metresPerPx};
            // The limits keep one poor estimate from throwing the camera far off. When all marks
            // fall on a single pixel k is 0, and the distance is left alone instead of shrinking.
            if (k > 0) distance *= std::clamp(k, 0.5f, 2.0f);
            if (std::abs(k - 1) < 0.002f && std::abs(dx) < 0.5f && std::abs(dy) < 0.5f) break;
        }
        // What the near-linear steps leave over: a little farther until every mark is inside.
        for (int i = 0; i < 80; ++i) {
            const auto p = box(distance, shift);
            if (p && p->Left >= left - 0.5f && p->Right <= right + 0.5f && p->Top >= top - 0.5f && p->Bottom <= bottom + 0.5f) break;
            distance *= 1.01f;
        }
    }
    _measurementCamera->SetWorldPosition(eye(distance, shift));
}

namespace {

// Where the UI's panels stand over the 3D view, in the view's pixels.
struct PanelsOverView {
    QWidget* Window = nullptr;
    QPoint Origin;
    platform::ui::Element* Root = nullptr;

    // Origin is the view's top left corner in window coordinates. Without a host, a document or a
    // root element there is nothing to measure against, and the caller keeps the whole viewport.
    static std::optional<PanelsOverView> Of(QWidget* host, platform::ui::UIDocument* doc) {
        QWidget* window = host ? host->window() : nullptr;
        platform::ui::Element* root = window && doc ? doc->RootVisualElement() : nullptr;
        if (!root) return std::nullopt;
        return PanelsOverView{window, host->mapTo(window, QPoint(0, 0)), root};
    }
    std::optional<QRectF> Box(const QWidget* e) const {
        if (!e || !e->isVisible()) return std::nullopt;
        // Both corners are taken in the window and subtracted: a panel at (100, 60) over a view at
        // (80, 40) gets a box at (20, 20). A missing or hidden element has no box and so takes no
        // space.
        return QRectF(QPointF(e->mapTo(Window, QPoint(0, 0)) - Origin), QSizeF(e->size()));
    }
    // What the side bar, the top bar and the point list, on every screen of the mode, leave free.
    ViewArea LeftBySharedPanels(ViewArea area) const {
        // Taking max and min means a panel can only shrink the area, never widen it. QRectF's
        // right() is left plus width, without the one pixel that QRect's leaves out, so a bar 80
        // wide at 0 gives exactly 80.
        if (auto r = Box(Root->Q<GeometrySideBar>())) area.Left = std::max(area.Left, static_cast<float>(r->right()));
        if (auto r = Box(Root->Q<TopBar>())) area.Top = std::max(area.Top, static_cast<float>(r->bottom()));
        if (auto r = Box(Root->Q<ListMeasurement>())) area.Right = std::min(area.Right, static_cast<float>(r->left()));
        return area;
    }
};

// The part of the 3D view the shared panels leave free, trimmed further by a screen's own panels.
template <class Manager, class OwnPanels>
ViewArea FreeArea(s3::Vec2 viewport, platform::view3d::SceneView* view, Manager& manager, OwnPanels ownPanels) {
    ViewArea area = ViewArea::Whole(viewport);
    QWidget* host = view ? view->Widget() : nullptr;
    auto* doc = host ? manager.template FindObjectOfType<platform::ui::UIDocument>(true) : nullptr;
    const auto over = PanelsOverView::Of(host, doc);
    if (!over) return area;
    area = over->LeftBySharedPanels(area);
    // Runs after the shared panels are taken off, because the choice of side for a screen's own
    // panel depends on the area still left.
    ownPanels(*over, area);
    return area;
}

}  // namespace

bool GeometryViewsLayer::MeasurementPanelsShown() const {
    auto* screens = ScreenManager::Instance();
    auto* screen = screens ? screens->GetScreen<MeasurementScreen>(ScreenType::Measurement) : nullptr;
    // The screen may exist while its UI is hidden, so visibility is what counts.
    return screen && screen->UI() && screen->UI()->isVisible();
}

ViewArea GeometryViewsLayer::MeasurementFreeArea() const {
    return FreeArea(_scene.ViewportSize(), _sceneView, Object().Manager(), [](const PanelsOverView& over, ViewArea& area) {
        auto* screens = ScreenManager::Instance();
        auto* screen = screens ? screens->GetScreen<MeasurementScreen>(ScreenType::Measurement) : nullptr;
        if (!screen || !screen->UI()) return;
        // The screen's own panels stand in corners: each gives up the side that keeps the most free.
        for (const QWidget* panel : {static_cast<const QWidget*>(screen->UI()->Laser()), static_cast<const QWidget*>(screen->UI()->VibrationLevel()),
                                     static_cast<const QWidget*>(screen->UI()->MeasureBtn())}) {
            const auto r = over.Box(panel);
            if (!r) continue;
            const float l = static_cast<float>(r->left()), t = static_cast<float>(r->top());
            const float rr = static_cast<float>(r->right()), bb = static_cast<float>(r->bottom());
            // A panel that lies wholly outside the remaining area costs nothing. Since the area
            // shrinks as the loop goes on, an earlier panel's cut may already have removed a later
            // one.
            if (rr <= area.Left || l >= area.Right || bb <= area.Top || t >= area.Bottom) continue;
            const float w = area.Width(), h = area.Height();
            // Each value is the area that would remain if everything on the other side of that
            // panel edge were given up. In a 1000 x 600 area, a 200 x 100 panel in the bottom
            // right corner leaves 800 x 600 = 480000 to its left and 500 x 1000 = 500000 above it,
            // so Bottom becomes 500.
            const float keepLeftOf = (l - area.Left) * h, keepRightOf = (area.Right - rr) * h;
            const float keepAbove = (t - area.Top) * w, keepBelow = (area.Bottom - bb) * w;
            const float most = std::max({keepLeftOf, keepRightOf, keepAbove, keepBelow});
            // Comparing floats for equality works here because most is a copy of one of the four.
            // On a tie the order of the tests decides: above, below, right, then left.
            if (most == keepAbove) area.Bottom = t;
            else if (most == keepBelow) area.Top = bb;
            else if (most == keepRightOf) area.Left = rr;
            else area.Right = l;
        }
    });
}

// Besides the shared panels only the result screen's switch takes space, and everything from its
// top edge down is given up. The result cameras call this through SetFreeArea, and
// RefitResultCamera compares against it.
ViewArea GeometryViewsLayer::ResultFreeArea() const {
    return FreeArea(_scene.ViewportSize(), _sceneView, Object().Manager(), [](const PanelsOverView& over, ViewArea& area) {
        auto* screens = ScreenManager::Instance();
        auto* result = screens ? screens->GetScreen<ResultScreen>(ScreenType::Result) : nullptr;
        if (!result || !result->UI()) return;
        if (auto r = over.Box(result->UI()->Switch())) area.Bottom = std::min(area.Bottom, static_cast<float>(r->top()));
    });
}

void GeometryViewsLayer::RefitResultCamera() {
    if (!_results) return;
    for (OrbitControl* camera : {_results->ColumnsCamera.get(), _results->SurfaceCamera.get()}) {
        const s3::VirtualCamera* virtualCamera = camera->Orbit().GetCamera();
        // Only a camera that is raised above priority 0 and active in the scene is checked, so the
        // panels are not searched for a chart that is not in use.
        if (!virtualCamera || virtualCamera->Priority() <= 0 || !virtualCamera->GetNode().ActiveInHierarchy()) continue;
        const ViewArea area = ResultFreeArea();
        const ViewArea& framed = camera->FramedArea();
        // A difference of up to one pixel is ignored, so small layout jitter does not reframe the
        // chart: Left going from 80 to 80.6 changes nothing, going to 82 does.
        auto moved = [](float a, float b) { return std::abs(a - b) > 1.0f; };
        if (moved(area.Viewport.x, framed.Viewport.x) || moved(area.Viewport.y, framed.Viewport.y) || moved(area.Left, framed.Left) ||
            moved(area.Top, framed.Top) || moved(area.Right, framed.Right) || moved(area.Bottom, framed.Bottom)) {
            camera->RecalculateDistance();
        }
    }
}

// Runs after the rig in each ticked frame and passes every point the current camera and view size.
// Without a main camera or a usable viewport the labels keep their last size.
void GeometryViewsLayer::KeepLabelsReadable() {
    const s3::Camera* camera = _scene.MainCamera();
    if (!camera || !_view) return;
    const s3::Vec2 viewport = _scene.ViewportSize();
    if (viewport.x < 1 || viewport.y < 1) return;
    for (const auto& row : _view->PointsGrid()) {
        for (FlatnessView::Point* p : row) {
            if (p) p->KeepReadable(*camera, viewport);
        }
    }
    if (s3::TextLabel* marker = _results ? _results->Columns->Parts().SelectedPointText : nullptr) {
        // The marker on the columns chart uses the same minimum pixel size as the grid's point
        // labels, and is skipped while it is hidden.
        if (marker->GetNode().ActiveInHierarchy()) s3::KeepReadable(*marker, *camera, viewport, FlatnessView::Point::MIN_LABEL_PX);
    }
}

void GeometryViewsLayer::Teardown() {
    if (!_built) return;
    // Cleared first, so that a repeated call returns at once and Attach can no longer start
    // anything.
    _built = false;
    // The callbacks capture this and read the members released below, so they are taken off the
    // frame loop, and the layout subscription ended, before anything is destroyed.
    if (_readablePoll) _readablePoll();
    _readablePoll = nullptr;
    if (_pointerPoll) _pointerPoll();
    _pointerPoll = nullptr;
    if (_fitPoll) _fitPoll();
    _fitPoll = nullptr;
    if (_unLayout) _unLayout();
    _unLayout = nullptr;
    // Restored only while the instance is still this layer's own; a grid view that has been set
    // since then stays in place.
    if (IGridView::Instance() == _gridView.get()) IGridView::SetInstance(_previousGridView);
    if (_sceneView && _sceneView->Widget()) delete _sceneView->Widget();
    _sceneView = nullptr;
    _rig.reset();
    // Users go before what they refer to: the head before the grid view, the grid view before the
    // view, and the content, on which the results and the view were built, last.
    _head.reset();
    _results.reset();
    _gridView.reset();
    _view.reset();
    _content.reset();
}

}  // namespace Geometry
