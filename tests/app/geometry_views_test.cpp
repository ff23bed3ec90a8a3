// The geometry mode's measurement and result views in the app's own window: what the head, the
// points and the value axis look like to the user once a grid is measured.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/geometry_side_bar.h"
#include "geometry/screens/geometry_views_layer.h"
#include "geometry/screens/top_bar.h"
#include "geometry/screens/list_measurement.h"
#include "geometry/views/flatness_view.h"
#include "geometry/screens/head_selection.h"
#include "geometry/screens/measurement_screen.h"
#include "geometry/screens/result_screen.h"
#include "geometry/screens/setup_screens.h"
#include "platform/qt/app_host.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "geometry/views/chart_framing.h"
#include "tests/geometry/views/axis_label_check.h"
#include "tests/support/app_driver/app_driver.h"
#include "ui/kit/action_button.h"
#include "ui/kit/counter.h"
#include "ui/kit/list_item.h"

namespace {

using Journey::AppDriver;
using Geometry::ScreenType;
namespace s3 = platform::scene3d;

// Drives the geometry mode through the app's real window with presses, holds and typed values,
// then checks where things land on the screen and how they are coloured. The fixture owns the
// running app and carries the journey in two steps that must run in order: first to the
// measurement screen with a spaced grid, then through a full measurement to the result. The tests
// read the 3D view and the models through their global instances, which are reachable only once
// the journey has got that far.
Geometry::ScreenManager* Manager() { return Geometry::ScreenManager::Instance(); }

// Null while the geometry mode has no manager yet, so callers check the pointer before they use
// it.
template <class S>
S* ScreenOf(ScreenType type) {
    return Manager() ? Manager()->GetScreen<S>(type) : nullptr;
}

class GeometryInWindow : public ::testing::Test {
protected:
    // The window size goes in at construction because the app driver is built with it. Plain tests
    // get 1280x800; the parameterised fixture passes its own.
    explicit GeometryInWindow(QSize size = {1280, 800}) : app({.WindowSize = size}) {}
    AppDriver app;

    // A finger held on the element for ms of the clock, then lifted.
    ::testing::AssertionResult Hold(platform::ui::Element* element, int64_t ms) {
        // The lambda stores the latest reason and is true once there is none, so after a timeout
        // the failure message still names what blocked the press.
        std::optional<std::string> why;
        auto ready = app.WaitUntil([&] { return !(why = app.WhyNotPressable(element)); }, 3000, "a hold on the element");
        if (!ready) return ready << " (" << why.value_or("") << ")";
        QWindow* window = app.Window().windowHandle();
        const QPoint at = element->mapTo(&app.Window(), element->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // The button stays down while the app's clock moves on by ms, which is what makes this a
        // hold and not a click. Success means only that the gesture was delivered; callers wait
        // for its effect themselves.
        app.Advance(ms);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        app.RunFrames(2);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult WaitGeometry(ScreenType type) {
        auto arrived = app.WaitUntil([&] { return Manager() && Manager()->IsActive(type); }, 10000,
                                     "the geometry screen " + Geometry::ScreenTypeName(type));
        // The extra time runs only after arrival, so a failed wait returns at once with its own
        // message.
        if (arrived) app.Advance(1200);
        return arrived;
    }

    // The first element of type T that is on show, or null. Hidden ones are passed over, so a
    // match can be pressed or read as the user would see it.
    template <class T>
    T* Shown() {
        for (auto* e : app.Window().findChildren<platform::ui::Element*>()) {
            if (auto* t = dynamic_cast<T*>(e); t && app.IsShown(t)) return t;
        }
        return nullptr;
    }

    // Home, the logo held, the demo unit, a grid of columns x rows with its spacings, onto the
    // measurement screen.
    void OpenMeasurement(int columns, int rows) {
        // A failed ASSERT leaves only this function, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would carry on from the
        // wrong screen.
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(app.AcceptAgreement());
        auto* home = app.Screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        app.Advance(1000);
        // Held 200 ms past the threshold so that the hold surely counts as long enough.
        ASSERT_TRUE(Hold(home->Panel()->Logo(), HomeUI::ENTER_GEOMETRY_HOLD_MS + 200));
        ASSERT_TRUE(app.WaitUntil(
            [&] {
                auto* selection = Shown<Geometry::HeadSelection>();
                return Manager() && selection && !selection->List()->Items().empty();
            },
            10000, "the geometry mode's unit choice"));
        auto* selection = Shown<Geometry::HeadSelection>();
        platform::ui::Element* demo = nullptr;
        for (auto* item : selection->List()->Items()) {
            // An item may have no label, hence the null check before its text is compared.
            auto* label = item->Q<platform::ui::Label>();
            if (label && label->Text() == Geometry::HeadSelection::DEMO) demo = item;
        }
        ASSERT_NE(demo, nullptr);
        ASSERT_TRUE(app.Press(demo));
        ASSERT_TRUE(app.Press(selection->List()->ConfirmButton()));
        ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
        auto* setup = ScreenOf<Geometry::SetupScreen>(ScreenType::Setup);
        ASSERT_NE(setup, nullptr);
        // The count starts at 2, the size each side is taken to have already: 6 columns need 4
        // presses, 3 need 1, and 2 need none.
        for (int c = 2; c < columns; ++c) ASSERT_TRUE(app.Press(setup->UI()->Horizontal()->Increment()));
        for (int r = 2; r < rows; ++r) ASSERT_TRUE(app.Press(setup->UI()->Vertical()->Increment()));
        ASSERT_TRUE(app.Press(setup->DimensionsButton()));
        ASSERT_TRUE(WaitGeometry(ScreenType::Dimensions));
        // One spacing lies between each pair of neighbours along a side: 3x3 gives 2 + 2 = 4
        // values, 6x4 gives 5 + 3 = 8.
        const int gaps = (columns - 1) + (rows - 1);
        // Stops early if the screen has already moved on, so no value is typed into another
        // screen.
        for (int field = 0; field < gaps && Manager()->IsActive(ScreenType::Dimensions); ++field) {
            ASSERT_TRUE(app.Type("100"));
            app.Advance(1300);
        }
        ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
        ASSERT_TRUE(app.Press(setup->MeasureButton()));
        ASSERT_TRUE(WaitGeometry(ScreenType::Measurement));
    }

    void MeasureAllAndOpenResult() {
        auto* measurement = ScreenOf<Geometry::MeasurementScreen>(ScreenType::Measurement);
        ASSERT_NE(measurement, nullptr);
        ASSERT_TRUE(Hold(measurement->UI()->MeasureBtn(), Geometry::MeasurementScreen::HOLD_TO_MEASURE_ALL_MS + 100));
        auto* model = Geometry::MeasurementModel::Instance();
        // Both must hold: the run is over and the progress is back at 0. The limit is long because
        // the run takes in the whole grid.
        ASSERT_TRUE(app.WaitUntil([&] { return !measurement->IsRunActive() && model->MeasuringProgress() == 0; }, 120000,
                                  "every point measured"));
        ASSERT_TRUE(app.Press(measurement->ResultButton()));
        ASSERT_TRUE(WaitGeometry(ScreenType::Result));
        // The screen can be active before its result exists, so the model is waited for
        // separately.
        ASSERT_TRUE(app.WaitUntil([&] { return Geometry::ResultModel::Instance()->Result() != nullptr; }, 10000, "the result"));
        app.Advance(2500);
    }
};

// What covers the view on the measurement screen: the side bar, the laser spot, the filter
// level, Measure and the point list.
std::vector<std::pair<std::string, QRect>> Covers(AppDriver& app) {
    std::vector<std::pair<std::string, QRect>> covers;
    auto add = [&](const std::string& name, platform::ui::Element* e) {
        if (e && app.IsShown(e)) covers.emplace_back(name, QRect(e->mapTo(&app.Window(), QPoint(0, 0)), e->size()));
    };
    auto* screen = ScreenOf<Geometry::MeasurementScreen>(ScreenType::Measurement);
    add("laser", screen->UI()->Laser());
    add("vibration filter", screen->UI()->VibrationLevel());
    add("Measure", screen->UI()->MeasureBtn());
    for (auto* e : app.Window().findChildren<platform::ui::Element*>()) {
        if (dynamic_cast<Geometry::ListMeasurement*>(e)) add("point list", e);
        if (dynamic_cast<Geometry::GeometrySideBar*>(e)) add("side bar", e);
        if (dynamic_cast<Geometry::TopBar*>(e)) add("top bar", e);
    }
    return covers;
}

struct GridCase {
    QSize Size;
    int Columns;
    int Rows;
};

class MeasuringViewInWindow : public GeometryInWindow, public ::testing::WithParamInterface<GridCase> {
protected:
    // GetParam can be read here because gtest sets the parameter before it builds the fixture.
    MeasuringViewInWindow() : GeometryInWindow(GetParam().Size) {}
};

// Every grid point and the head over the current one stand where no panel covers them.
TEST_P(MeasuringViewInWindow, NoPanelCoversAPointOrTheHead) {
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenMeasurement(c.Columns, c.Rows));
    app.Advance(1500);
    auto* view = Geometry::FlatnessView::Instance();
    ASSERT_NE(view, nullptr);
    auto* head = view->Root()->Find("MeasuringHead");
    ASSERT_NE(head, nullptr);
    const auto covers = Covers(app);
    ASSERT_GE(covers.size(), 5u);
    const QRect window = app.Window().rect();
    auto check = [&](const std::string& what, s3::Node* node) {
        const auto at = app.ScreenPointOf(node);
        ASSERT_TRUE(at.has_value()) << what << " out of view";
        EXPECT_TRUE(window.contains(*at)) << what;
        for (const auto& [name, rect] : covers) {
            EXPECT_FALSE(rect.contains(*at)) << what << " at " << at->x() << "," << at->y() << " under the " << name;
        }
    };
    for (const auto& row : view->PointsGrid()) {
        for (const auto* p : row) check(p->Transform->Name(), p->Transform);
    }
    // The head stands over A1, the first point, at the near corner of the grid.
    ASSERT_EQ(Geometry::MeasurementModel::Instance()->CurrentMeasurementPoint(), (Geometry::GridPoint{0, 0}));
    ASSERT_TRUE(head->ActiveInHierarchy());
    check("the head", head);
    check("the head's top", head->Find("Body"));
    // Not lost in the middle: the grid fills most of what the panels leave free, clear of them.
    auto* layer = app.Host().Scenes().FindObjectOfType<Geometry::GeometryViewsLayer>();
    ASSERT_NE(layer, nullptr);
    auto* sceneView = platform::view3d::SceneView::Current();
    ASSERT_NE(sceneView, nullptr);
    const s3::Camera* camera = sceneView->GetScene().MainCamera();
    ASSERT_NE(camera, nullptr);
    std::vector<s3::Vec3> marks;
    for (const auto& row : view->PointsGrid()) {
        for (const auto* p : row) {
            marks.push_back(p->Position);
            marks.push_back(p->Position + s3::Vec3::Up() * Geometry::GeometryViewsLayer::HEAD_TOP);
        }
    }
    const auto box = Geometry::ChartFraming::Project(marks, {camera->GetNode().WorldPosition(), camera->GetNode().WorldRotation()},
                                                     camera->GetLens().FieldOfView, sceneView->GetScene().ViewportSize());
    ASSERT_TRUE(box.has_value());
    const QPoint origin = sceneView->Widget()->mapTo(&app.Window(), QPoint(0, 0));
    const QRectF grid = QRectF(QPointF(box->Left, box->Top), QPointF(box->Right, box->Bottom)).translated(origin);
    for (const auto& [name, rect] : covers) EXPECT_FALSE(grid.intersects(QRectF(rect))) << "the grid runs under the " << name;
    const Geometry::ViewArea free = layer->MeasurementFreeArea();
    // What the layer takes as free is: no panel stands over it.
    const QRectF freeInWindow = QRectF(QPointF(free.Left, free.Top), QPointF(free.Right, free.Bottom)).translated(origin);
    for (const auto& [name, rect] : covers)
        EXPECT_FALSE(freeInWindow.adjusted(1, 1, -1, -1).intersects(QRectF(rect))) << "the free part runs under the " << name;
    EXPECT_GT(std::max(grid.width() / free.Width(), grid.height() / free.Height()), 0.8)
        << grid.width() << "x" << grid.height() << " in " << free.Width() << "x" << free.Height();
    app.Shoot(QString("geometry-measurement-%1x%2-%3x%4")
                  .arg(c.Size.width()).arg(c.Size.height()).arg(c.Columns).arg(c.Rows));
}

INSTANTIATE_TEST_SUITE_P(Grids, MeasuringViewInWindow,
                         ::testing::Values(GridCase{{1024, 768}, 3, 3}, GridCase{{1280, 800}, 3, 3}, GridCase{{1280, 800}, 6, 4},
                                           GridCase{{1920, 1080}, 3, 3}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             return std::to_string(info.param.Size.width()) + "x" + std::to_string(info.param.Size.height()) +
                                    "_" + std::to_string(info.param.Columns) + "x" + std::to_string(info.param.Rows);
                         });

// The result's columns carry point labels that read on the dark plate (pictured with the axis).
TEST_F(GeometryInWindow, TheResultShowsItsColumnsLabelsAndAxis) {
    ASSERT_NO_FATAL_FAILURE(OpenMeasurement(3, 3));
    ASSERT_NO_FATAL_FAILURE(MeasureAllAndOpenResult());
    auto* view = Geometry::FlatnessView::Instance();
    ASSERT_NE(view, nullptr);
    for (const auto& row : view->PointsGrid()) {
        for (const auto* p : row) {
            EXPECT_TRUE(p->IsHeightMapMode()) << p->Transform->Name();
            // A highlighted base point is exempt from the label colour checks only; its height map
            // mode has been checked above.
            if (p->IsBasePointHighlighted()) continue;
            // Light and nearly opaque over the dark plate.
            const s3::Color text = p->Label->GetColor();
            // Relative luminance with the Rec. 709 weights, which add up to 1: white gives 1.0 and
            // passes, a mid grey of 0.5 gives 0.5 and fails.
            EXPECT_GT(0.2126f * text.r + 0.7152f * text.g + 0.0722f * text.b, 0.6f) << p->Transform->Name();
            EXPECT_GE(text.a, 0.9f) << p->Transform->Name();
        }
    }
    app.Shoot("geometry-result");
}

// What covers the view on the result screen: the side bar, the top bar, the point list and the
// visualiser switch.
std::vector<std::pair<std::string, QRect>> ResultCovers(AppDriver& app) {
    std::vector<std::pair<std::string, QRect>> covers;
    auto add = [&](const std::string& name, platform::ui::Element* e) {
        if (e && app.IsShown(e)) covers.emplace_back(name, QRect(e->mapTo(&app.Window(), QPoint(0, 0)), e->size()));
    };
    auto* screen = ScreenOf<Geometry::ResultScreen>(ScreenType::Result);
    add("visualiser switch", screen->UI()->Switch());
    for (auto* e : app.Window().findChildren<platform::ui::Element*>()) {
        if (dynamic_cast<Geometry::ListMeasurement*>(e)) add("point list", e);
        if (dynamic_cast<Geometry::GeometrySideBar*>(e)) add("side bar", e);
        if (dynamic_cast<Geometry::TopBar*>(e)) add("top bar", e);
    }
    return covers;
}

struct ResultCase {
    QSize Size;
    bool Surface;
};

class ResultViewInWindow : public GeometryInWindow, public ::testing::WithParamInterface<ResultCase> {
protected:
    ResultViewInWindow() : GeometryInWindow(GetParam().Size) {}
};

// The chart with its axis and labels stands where no panel covers it, framed in what they leave
// free, and no grid line runs through an axis label nor do two labels overlap, seen through the
// live camera.
TEST_P(ResultViewInWindow, TheChartStandsClearOfThePanelsAndItsLabelsClearOfTheLines) {
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenMeasurement(3, 2));
    ASSERT_NO_FATAL_FAILURE(MeasureAllAndOpenResult());
    auto* result = ScreenOf<Geometry::ResultScreen>(ScreenType::Result);
    ASSERT_NE(result, nullptr);
    if (c.Surface) {
        ASSERT_TRUE(app.Press(result->UI()->Switch()->Options().at(1)));
        // As long as a user looks at a new view: the camera has come in by then.
        app.Advance(1000);
    }
    auto* layer = app.Host().Scenes().FindObjectOfType<Geometry::GeometryViewsLayer>();
    ASSERT_NE(layer, nullptr);
    auto* view = platform::view3d::SceneView::Current();
    ASSERT_NE(view, nullptr);
    const s3::Camera* camera = view->GetScene().MainCamera();
    ASSERT_NE(camera, nullptr);
    const s3::Vec2 viewport = view->GetScene().ViewportSize();
    Geometry::OrbitControl& orbit = c.Surface ? *layer->Results()->SurfaceCamera : *layer->Results()->ColumnsCamera;
    // The view shows the chart's own camera, come to rest.
    ASSERT_FALSE(orbit.Orbit().IsDistanceChanging());
    EXPECT_LT((camera->GetNode().WorldPosition() - orbit.CameraNode()->WorldPosition()).Length(), 1e-4f);

    const s3::CameraPlacement live{camera->GetNode().WorldPosition(), camera->GetNode().WorldRotation()};
    const auto marks = c.Surface ? layer->Results()->Surface->FrameMarks(live) : layer->Results()->Columns->FrameMarks(live);
    const auto box = Geometry::ChartFraming::Project(marks, live, camera->GetLens().FieldOfView, viewport);
    ASSERT_TRUE(box.has_value());
    const QPoint origin = view->Widget()->mapTo(&app.Window(), QPoint(0, 0));
    const QRectF chart = QRectF(QPointF(box->Left, box->Top), QPointF(box->Right, box->Bottom)).translated(origin);
    const auto describe = [](const QRectF& r) {
        return std::to_string(int(r.left())) + "," + std::to_string(int(r.top())) + ".." + std::to_string(int(r.right())) + "," +
               std::to_string(int(r.bottom()));
    };
    EXPECT_TRUE(QRectF(app.Window().rect()).contains(chart)) << "the chart " << describe(chart) << " runs out of the window";
    const auto covers = ResultCovers(app);
    ASSERT_GE(covers.size(), 4u);
    for (const auto& [name, rect] : covers) {
        EXPECT_FALSE(chart.intersects(QRectF(rect))) << "the chart " << describe(chart) << " runs under the " << name << " "
                                                     << describe(QRectF(rect));
    }
    // Not lost in the middle: it fills most of the free part's width or height.
    float left = 0, right = float(app.Window().width()), top = 0, bottom = float(app.Window().height());
    for (const auto& [name, rect] : covers) {
        if (name == "side bar") left = float(rect.right() + 1);
        if (name == "top bar") top = float(rect.bottom() + 1);
        if (name == "point list") right = float(rect.left());
        if (name == "visualiser switch") bottom = float(rect.top());
    }
    EXPECT_GT(std::max(chart.width() / (right - left), chart.height() / (bottom - top)), 0.8) << describe(chart);

    const auto& axis = c.Surface ? layer->Results()->Surface->ValueGrid() : layer->Results()->Columns->ValueGrid();
    EXPECT_EQ(axis.ActiveLabelCount(), 12);
    for (const std::string& fault : GeometryTesting::AxisLabelFaults(axis, *camera, viewport)) ADD_FAILURE() << fault;
    app.Shoot(QString("geometry-result-%1-%2x%3").arg(c.Surface ? "surface" : "columns").arg(c.Size.width()).arg(c.Size.height()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResultViewInWindow,
                         ::testing::Values(ResultCase{{1024, 768}, false}, ResultCase{{1024, 768}, true},
                                           ResultCase{{1280, 800}, false}, ResultCase{{1280, 800}, true},
                                           ResultCase{{1920, 1080}, true}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) {
                             return std::string(info.param.Surface ? "surface_" : "columns_") +
                                    std::to_string(info.param.Size.width()) + "x" + std::to_string(info.param.Size.height());
                         });

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }
