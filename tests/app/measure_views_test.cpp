// The measurement screen's views in the app's own window: the gauges and the preview of the
// engineering view, the method row in express mode and the setup labels' dimension lines.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "alignment/measure/measurement.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/mock_devices.h"
#include "platform/qt/panel.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/scene3d/node.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/measure/engineering_view.h"
#include "screens/measure/measurement_screen.h"
#include "screens/measure/measurement_ui.h"
#include "screens/measure/result_preview.h"
#include "screens/measure/select_methods.h"
#include "screens/results/express_service.h"
#include "screens/results/express_setup_screen.h"
#include "screens/stand/dimension_field.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_setup.h"
#include "screens/setup/coupling_screen.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/setup/setup_screen.h"
#include "tests/support/app_driver/app_driver.h"
#include "ui/kit/action_button.h"
#include "screens/shell/align_steps_container.h"
#include "ui/kit/num_pad.h"
#include "ui/kit/dimension_field_tabs.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/switch_items.h"
#include "screens/shell/top_bar.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/progress_rings.h"

namespace {

using Journey::AppDriver;
using Journey::ByText;
using platform::ui::Element;

QRect InWindow(AppDriver& app, QWidget* w) { return QRect(w->mapTo(&app.Window(), QPoint(0, 0)), w->size()); }

// The demo job from home onto the setup screen, with the demo's dimensions.
void OpenDemoSetup(AppDriver& app, bool spacerShaft = false) {
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_TRUE(app.Press(ByText("Demo")));
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    auto* next = home->Panel()->SettingsContinueButton();
    ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the job's settings"));
    if (spacerShaft) {
        ASSERT_TRUE(app.Press(ByText("Spacer shaft")));
    }
    ASSERT_TRUE(app.Press(next));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>(30000));
    ASSERT_TRUE(app.WaitSideBarInPlace());
}

// The demo job from home onto the setup screen, every dimension entered.
void StartDemo(AppDriver& app) {
    ASSERT_NO_FATAL_FAILURE(OpenDemoSetup(app));
    // Every field of the machine train, until the setup screen takes over again.
    ASSERT_TRUE(app.Press(app.Screen<BasicAlignment::SetupScreen>()->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    for (int field = 0; field < 8 && !app.Screen<BasicAlignment::SetupScreen>(); ++field) {
        ASSERT_TRUE(app.Type(QString::number(400 - field * 40)));
        app.Advance(400);
    }
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
}

// Setup screen to the measurement screen, until its controls are shown.
void EnterMeasurement(AppDriver& app, BasicAlignment::MeasurementUI** ui) {
    auto* setup = app.Screen<BasicAlignment::SetupScreen>();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(app.Press(setup->MeasureButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                              5000, "the measurement controls"));
    *ui = screen->MeasurementUIScreen();
}

// The panel of the overlay's own layout document: the one holding the overlay's gauges.
platform::ui::Panel* OverlayPanel(AppDriver& app) {
    for (auto* panel : app.Window().findChildren<platform::ui::Panel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (panel->Q<Element>("MeasuringInformation")) return panel;
    }
    return nullptr;
}

// Whether a dotted line or arrow of the setup labels' dimension lines is drawn.
bool AnyDimensionLineShown() {
    auto* stand = MeasuringStandView::FindInstance();
    if (!stand) return false;
    for (auto* sprite : stand->SetupControl().DimensionFieldsLineRenderer().ActiveRenderers()) {
        if (sprite->GetNode().ActiveInHierarchy()) return true;
    }
    return false;
}

struct WindowCase {
    QSize Size;
};

class EngineeringViewInWindow : public ::testing::TestWithParam<WindowCase> {};

// The gauges copy sits in the view's box at the overlay's layout times the view's scale, the
// overlay itself leaves the window while the view is shown, and the view's columns (the preview
// last) stay inside the window.
TEST_P(EngineeringViewInWindow, HostsTheGaugesInItsBoxAndKeepsThePreviewInside) {
    AppDriver app({.WindowSize = GetParam().Size});
    ASSERT_NO_FATAL_FAILURE(StartDemo(app));
    BasicAlignment::MeasurementUI* ui = nullptr;
    ASSERT_NO_FATAL_FAILURE(EnterMeasurement(app, &ui));
    app.Advance(1000);
    auto* overlayPanel = OverlayPanel(app);
    ASSERT_NE(overlayPanel, nullptr);
    ASSERT_TRUE(overlayPanel->isVisible());
    auto* overlayGauges = overlayPanel->Q<Element>("MeasuringInformation");
    ASSERT_NE(overlayGauges, nullptr);
    // The parts of the overlay's own layout, by name, with their sizes there.
    const QStringList parts = {"MeasuringSector", "Quality", "Points", "M", "S"};
    std::vector<QSize> full;
    for (const auto& name : parts) {
        auto* part = overlayGauges->Q<Element>(name);
        ASSERT_NE(part, nullptr) << name.toStdString();
        full.push_back(part->size());
    }
    ASSERT_EQ(full[0], QSize(400, 400)) << "the overlay's own ring";
    app.Shoot("engineering-view-before");

    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(2)));
    app.Advance(1000);
    auto* view = ui->Engineering();
    ASSERT_NE(view, nullptr);
    auto* overlay = MeasuringInformationView::Instance();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->ActiveRoot(), view->MeasuringInformationRoot());
    EXPECT_FALSE(overlayPanel->isVisible()) << "the overlay's own gauges stay in their place";

    auto* box = view->GaugesBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSize(240, 330));
    auto* copy = view->MeasuringInformationRoot()->Q<Element>("MeasuringInformation");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, overlayGauges);
    // Laid out at the overlay's sizes times the view's scale, inside the box.
    const QRect boxRect = InWindow(app, box);
    EXPECT_TRUE(boxRect.contains(InWindow(app, copy)));
    for (int i = 0; i < parts.size(); ++i) {
        auto* part = copy->Q<Element>(parts[i]);
        ASSERT_NE(part, nullptr) << parts[i].toStdString();
        EXPECT_TRUE(part->isVisible()) << parts[i].toStdString();
        EXPECT_NEAR(part->width(), full[i].width() * EngineeringView::GAUGES_SCALE, 1.0) << parts[i].toStdString();
        float height = full[i].height() * EngineeringView::GAUGES_SCALE;
        if (auto* bar = dynamic_cast<SemiCircularProgressBar*>(part)) {
            // The half ring's badge keeps its letter readable and grows below the thin bar.
            const float badge = SemiCircularProgressBar::MIN_BADGE_FONT_PX / SemiCircularProgressBar::BADGE_FONT_FACTOR;
            height = std::max(height, bar->Radius() + bar->BarWidth() / 2 + badge / 2);
            EXPECT_GE(bar->Q<platform::ui::Label>()->font().pixelSize(), 12) << parts[i].toStdString();
        }
        EXPECT_NEAR(part->height(), height, 1.0) << parts[i].toStdString();
        EXPECT_TRUE(boxRect.contains(InWindow(app, part))) << parts[i].toStdString();
    }
    // The overlay drives the copy: its indicators are the copy's.
    EXPECT_EQ(overlay->IndicatorM(), copy->Q<DeviceIndicatorCircular>("M"));
    // With the simulated units a drag on the copy's ring turns both of them.
    auto* mocks = DeviceUnits::Devices::Instance()->MockDevices();
    ASSERT_NE(mocks, nullptr);
    const QPoint centre = InWindow(app, copy->Q<Element>("MeasuringSector")).center();
    ASSERT_TRUE(app.Drag(centre + QPoint(40, 0), {centre + QPoint(0, 40)}));
    EXPECT_NEAR(mocks->Rotations(), 180.0f, 3.0f);

    const QRect window = app.Window().rect();
    for (QWidget* part : {static_cast<QWidget*>(view), static_cast<QWidget*>(ui->Preview()),
                          static_cast<QWidget*>(view->UnitPanel()), static_cast<QWidget*>(view->AomChart()),
                          static_cast<QWidget*>(view->AosChart())}) {
        EXPECT_TRUE(part->isVisible());
        EXPECT_TRUE(window.contains(InWindow(app, part)))
            << part->metaObject()->className() << " at " << InWindow(app, part).x() << "," << InWindow(app, part).y() << " "
            << part->width() << "x" << part->height();
    }
    // The controls keep the strip below the view.
    EXPECT_LT(InWindow(app, view).bottom(), InWindow(app, ui->MeasureButton()).top());
    // In a narrow window too the unit panel stands clear of the gauges and the preview of the charts.
    EXPECT_FALSE(InWindow(app, view->UnitPanel()).intersects(boxRect));
    EXPECT_TRUE(InWindow(app, view).contains(InWindow(app, view->UnitPanel())));
    for (QWidget* part : {static_cast<QWidget*>(view->UnitPanel()), static_cast<QWidget*>(view->DistanceChart()),
                          static_cast<QWidget*>(view->AosChart()), static_cast<QWidget*>(box)}) {
        EXPECT_FALSE(InWindow(app, ui->Preview()).intersects(InWindow(app, part))) << part->metaObject()->className();
    }
    // The columns and gauges have fixed sizes: on a large window the charts keep about the
    // measure they have beside them at 1920x1080 instead of taking all the room.
    for (Chart* chart : {view->AomChart(), view->AosChart()}) {
        EXPECT_LE(chart->height(), 2 * box->height()) << chart->width() << "x" << chart->height();
        EXPECT_LE(chart->width(), 4 * box->width()) << chart->width() << "x" << chart->height();
    }
    app.Shoot(QString("engineering-view-%1x%2").arg(GetParam().Size.width()).arg(GetParam().Size.height()));

    // Back to 3D: the overlay's own gauges return.
    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(0)));
    app.Advance(600);
    EXPECT_EQ(ui->Engineering(), nullptr);
    EXPECT_TRUE(overlayPanel->isVisible());
    EXPECT_EQ(overlay->IndicatorM(), overlayGauges->Q<DeviceIndicatorCircular>("M"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EngineeringViewInWindow,
                         ::testing::Values(WindowCase{{1024, 768}}, WindowCase{{1280, 800}}, WindowCase{{1920, 1080}},
                                           WindowCase{{3840, 2160}}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::to_string(info.param.Size.width()) + "x" + std::to_string(info.param.Size.height());
                         });

// Until the measurement's action (a point, the final calculation) has ended; the calculation runs
// on a worker thread and is given real time.
void SettleMeasurement(AppDriver& app, const std::string& what) {
    auto* measurement = Models::Measurement::Instance();
    ASSERT_NE(measurement, nullptr);
    const auto action = measurement->CurrentAction();
    ASSERT_TRUE(app.WaitUntil(
        [&] {
            if (measurement->IsCalculating()) app.Clock().Loop().WaitForPosted(std::chrono::milliseconds(10000));
            return action.IsCompleted();
        },
        20000, what));
    app.Advance(300);
}

// The simulated units turned to the angle, then Measure once it lights up.
void MeasureAt(AppDriver& app, BasicAlignment::MeasurementUI* ui, float angle) {
    DeviceUnits::Devices::Instance()->MockDevices()->SetRotations(angle);
    ASSERT_TRUE(app.WaitUntil([&] { return ui->MeasureButton()->InnerButton()->isEnabled(); }, 3000,
                              "Measure at " + std::to_string(angle)));
    ASSERT_TRUE(app.Press(ui->MeasureButton()));
    ASSERT_NO_FATAL_FAILURE(SettleMeasurement(app, "the point at " + std::to_string(angle)));
}

// A demo job to its result, then home and a fresh demo job with one point measured: the
// engineering view's preview shows nothing of the first job.
TEST(MeasureViews, AFreshJobsEngineeringViewShowsNoPreviewOfTheLastJob) {
    AppDriver app;
    ASSERT_NO_FATAL_FAILURE(StartDemo(app));
    BasicAlignment::MeasurementUI* ui = nullptr;
    ASSERT_NO_FATAL_FAILURE(EnterMeasurement(app, &ui));
    for (float angle : {270.0f, 0.0f, 90.0f}) ASSERT_NO_FATAL_FAILURE(MeasureAt(app, ui, angle));
    ASSERT_TRUE(Models::Measurement::Instance()->ResultPreview().HasValue());
    ASSERT_NE(ui->Preview()->VerticalLeft()->Text(), "-");

    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<HomeScreen>(10000));
    app.Advance(1000);
    ASSERT_TRUE(app.Press(ByText("Demo")));
    auto* next = app.Screen<HomeScreen>()->Panel()->SettingsContinueButton();
    ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(next); }, 3000, "the new job's settings"));
    ASSERT_TRUE(app.Press(next));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>(30000));
    ASSERT_TRUE(app.WaitSideBarInPlace());
    ASSERT_TRUE(app.Press(app.Screen<BasicAlignment::SetupScreen>()->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    for (int field = 0; field < 8 && !app.Screen<BasicAlignment::SetupScreen>(); ++field) {
        ASSERT_TRUE(app.Type(QString::number(400 - field * 40)));
        app.Advance(400);
    }
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    ASSERT_NO_FATAL_FAILURE(EnterMeasurement(app, &ui));
    ASSERT_NO_FATAL_FAILURE(MeasureAt(app, ui, 270.0f));
    ASSERT_EQ(Models::Measurement::Instance()->CurrentStep(), 1);

    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(2)));
    app.Advance(1000);
    ASSERT_NE(ui->Engineering(), nullptr);
    auto* preview = ui->Preview();
    ASSERT_TRUE(app.IsShown(preview)) << "the engineering view shows the preview at every stage";
    for (auto* cell : {preview->VerticalLeft(), preview->VerticalRight(), preview->HorizontalLeft(), preview->HorizontalRight()}) {
        EXPECT_EQ(cell->Text(), "-");
    }
    app.Shoot("engineering-view-fresh-job-one-point");
    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(0)));
    app.Advance(600);
}

// Where the coupling (midway between its halves) is in the window, as the live camera shows it.
std::optional<QPointF> CouplingInWindow(AppDriver& app) {
    auto* stand = MeasuringStandView::FindInstance();
    auto* view = platform::view3d::SceneView::Current();
    if (!stand || !view || !view->GetScene().MainCamera()) return std::nullopt;
    const auto& content = stand->Content();
    const auto world = (content.CouplingS->WorldPosition() + content.CouplingM->WorldPosition()) * 0.5f;
    const auto p = view->GetScene().MainCamera()->WorldToScreenPoint(world, view->GetScene().ViewportSize());
    if (p.z <= 0) return std::nullopt;
    return QPointF(view->Widget()->mapTo(&app.Window(), QPoint(0, 0))) + QPointF(p.x, p.y);
}

// The demo job on the measurement screen, with the overlay's own panel and gauges.
void MeasureWithTheOverlay(AppDriver& app, BasicAlignment::MeasurementUI** ui, platform::ui::Panel** panel,
                           Element** gauges) {
    ASSERT_NO_FATAL_FAILURE(StartDemo(app));
    ASSERT_NO_FATAL_FAILURE(EnterMeasurement(app, ui));
    *panel = OverlayPanel(app);
    ASSERT_NE(*panel, nullptr);
    *gauges = (*panel)->Q<Element>("MeasuringInformation");
    ASSERT_NE(*gauges, nullptr);
}

class OverlayInWindow : public ::testing::TestWithParam<WindowCase> {};

// The measuring-information rings stand at the coupling's height in the 3D and the 2D view at
// every window size; where the coupling is too high for that, they keep their place below the top
// bar's strip (just under the coupling, never over the strip).
TEST_P(OverlayInWindow, TheRingsStandRoundTheCoupling) {
    AppDriver app({.WindowSize = GetParam().Size});
    BasicAlignment::MeasurementUI* ui = nullptr;
    platform::ui::Panel* overlayPanel = nullptr;
    Element* gauges = nullptr;
    ASSERT_NO_FATAL_FAILURE(MeasureWithTheOverlay(app, &ui, &overlayPanel, &gauges));
    // Where the layout puts the gauges: their document keeps the top bar's strip free above them.
    const int stripBottom =
        gauges->parentWidget()->mapTo(&app.Window(), QPoint(0, 0)).y() + static_cast<int>(gauges->LayoutRect().top());
    ASSERT_GE(stripBottom, 64);
    for (int option : {0, 1, 0}) {
        SCOPED_TRACE(option == 0 ? "3D" : "2D");
        ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(option)));
        app.Advance(2500);
        const auto coupling = CouplingInWindow(app);
        ASSERT_TRUE(coupling.has_value());
        const QPointF centre = QRectF(InWindow(app, gauges->Q<Element>("MeasuringSector"))).center();
        const QRect bars = InWindow(app, gauges->Q<Element>("Quality"));
        app.Shoot(QString("overlay-%1x%2-%3").arg(GetParam().Size.width()).arg(GetParam().Size.height()).arg(option == 0 ? "3d" : "2d"));
        // Across, the rings keep the middle of their document.
        EXPECT_NEAR(centre.x(), QRectF(InWindow(app, overlayPanel)).center().x(), 1.5);
        if (std::abs(centre.y() - coupling->y()) > 1.5) {
            EXPECT_GT(centre.y(), coupling->y()) << "held below the strip only";
            EXPECT_NEAR(bars.top(), stripBottom + 16, 1.5) << "the half rings at the strip, as high as they go";
        }
        EXPECT_GE(bars.top(), stripBottom);
        EXPECT_TRUE(app.Window().rect().contains(InWindow(app, gauges->Q<Element>("MeasuringSector"))));
    }
    // On a large window the coupling lies far below the strip: the rings are at it.
    if (GetParam().Size.height() >= 2000) {
        const QPointF centre = QRectF(InWindow(app, gauges->Q<Element>("MeasuringSector"))).center();
        EXPECT_NEAR(centre.y(), CouplingInWindow(app)->y(), 1.5);
    }
    // A window made taller on this screen takes the rings down with the coupling.
    if (GetParam().Size.height() < 1000) {
        app.Window().resize(GetParam().Size.width(), 1800);
        app.Advance(1000);
        const auto coupling = CouplingInWindow(app);
        ASSERT_TRUE(coupling.has_value());
        ASSERT_GT(coupling->y(), 700) << "the coupling went down with the window";
        const QPointF centre = QRectF(InWindow(app, gauges->Q<Element>("MeasuringSector"))).center();
        EXPECT_NEAR(centre.y(), coupling->y(), 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayInWindow,
                         ::testing::Values(WindowCase{{1024, 768}}, WindowCase{{1280, 800}}, WindowCase{{1920, 1080}},
                                           WindowCase{{3840, 2160}}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::to_string(info.param.Size.width()) + "x" + std::to_string(info.param.Size.height());
                         });

struct ResizeCase {
    const char* Name;
    int ResizedIn;   // the view switch's option shown while the window changes size
    int BackTo;      // the option switched to afterwards
};

class OverlayAfterResize : public ::testing::TestWithParam<ResizeCase> {};

// A window made taller while the rings are away (the engineering view) or while another camera
// shows the stand: back in a 3D or 2D view the rings stand at the coupling as that camera shows it.
TEST_P(OverlayAfterResize, TheRingsComeBackAtTheCoupling) {
    AppDriver app({.WindowSize = {1280, 800}});
    BasicAlignment::MeasurementUI* ui = nullptr;
    platform::ui::Panel* overlayPanel = nullptr;
    Element* gauges = nullptr;
    ASSERT_NO_FATAL_FAILURE(MeasureWithTheOverlay(app, &ui, &overlayPanel, &gauges));
    app.Advance(2500);
    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(GetParam().ResizedIn)));
    app.Advance(2500);
    app.Window().resize(1280, 1800);
    app.Advance(2500);
    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(GetParam().BackTo)));
    app.Advance(2500);
    const auto coupling = CouplingInWindow(app);
    ASSERT_TRUE(coupling.has_value());
    ASSERT_GT(coupling->y(), 700) << "the coupling went down with the window";
    const QPointF centre = QRectF(InWindow(app, gauges->Q<Element>("MeasuringSector"))).center();
    app.Shoot(QString("overlay-after-resize-%1").arg(GetParam().Name));
    EXPECT_NEAR(centre.y(), coupling->y(), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Views, OverlayAfterResize,
                         ::testing::Values(ResizeCase{"EVto3D", 2, 0}, ResizeCase{"EVto2D", 2, 1},
                                           ResizeCase{"2Dto3D", 1, 0}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.Name); });

// The engineering view's clock labels stay readable whatever the units' angles: no pixel of
// either indicator's marker lands on a label, at every angle round the circle.
TEST(MeasureViews, NoIndicatorMarkerCoversAClockLabelOfTheEngineeringView) {
    AppDriver app({.WindowSize = QSize(1280, 800)});
    ASSERT_NO_FATAL_FAILURE(StartDemo(app));
    BasicAlignment::MeasurementUI* ui = nullptr;
    ASSERT_NO_FATAL_FAILURE(EnterMeasurement(app, &ui));
    ASSERT_TRUE(app.Press(ui->ViewSwitch()->Options().at(2)));
    app.Advance(1000);
    ASSERT_NE(ui->Engineering(), nullptr);
    auto* copy = ui->Engineering()->MeasuringInformationRoot()->Q<Element>("MeasuringInformation");
    ASSERT_NE(copy, nullptr);
    std::vector<Element*> labels;
    for (const char* name : {"9", "12", "3"}) {
        auto* label = copy->Q<Element>(name);
        ASSERT_NE(label, nullptr) << name;
        labels.push_back(label);
    }
    auto* indicatorS = copy->Q<DeviceIndicatorCircular>("S");
    auto* indicatorM = copy->Q<DeviceIndicatorCircular>("M");
    ASSERT_NE(indicatorS, nullptr);
    ASSERT_NE(indicatorM, nullptr);
    const auto markerColoured = [](QColor c) {
        for (const QColor& unit : {DeviceIndicatorCircular::COLOR_S, DeviceIndicatorCircular::COLOR_M}) {
            if (std::abs(c.red() - unit.red()) < 60 && std::abs(c.green() - unit.green()) < 60 &&
                std::abs(c.blue() - unit.blue()) < 60)
                return true;
        }
        return false;
    };
    int markerSeen = 0;
    // The marker is wider than the step along its path: every place it can take is covered.
    for (int angle = 0; angle < 360; angle += 10) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        // S leads M by half a step, so the two markers never hide one another.
        indicatorS->SetAngle(static_cast<float>(angle) + 5.0f);
        indicatorM->SetAngle(static_cast<float>(angle));
        app.Advance(300);
        const QImage shot = angle == 0 ? app.Shoot("engineering-view-clock-labels") : app.Window().grab().toImage();
        const double dpr = shot.devicePixelRatio();
        for (Element* label : labels) {
            const QRect box = InWindow(app, label);
            int covered = 0, ink = 0;
            for (int y = int(box.top() * dpr); y < int((box.bottom() + 1) * dpr); ++y) {
                for (int x = int(box.left() * dpr); x < int((box.right() + 1) * dpr); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (markerColoured(c)) ++covered;
                    if (c.lightness() > 120 && c.saturation() < 40) ++ink;
                }
            }
            EXPECT_EQ(covered, 0) << "label " << label->Name().toStdString();
            EXPECT_GT(ink, 6) << "label " << label->Name().toStdString() << " is drawn";
        }
        // The markers are drawn at all (the check above would pass without them).
        const QRect around = InWindow(app, copy->Q<Element>("MeasuringSector"));
        for (int y = int(around.top() * dpr); y < int((around.bottom() + 1) * dpr); y += 1)
            for (int x = int(around.left() * dpr); x < int((around.right() + 1) * dpr); x += 1)
                if (markerColoured(shot.pixelColor(x, y))) ++markerSeen;
    }
    EXPECT_GT(markerSeen, 36 * 20);
}

// Express mode measures continuously: the method row knows that (and is taken away by the
// express sheet), without resetting the model;
// the express setup's labels and their lines stay behind.
TEST(MeasureViews, TheMethodRowShowsTheExpressMethod) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_TRUE(app.Press(ByText("Express")));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>(10000));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(app.Screen<ExpressSetupScreen>()->Continue()); }, 30000, "express Continue"));
    EXPECT_TRUE(AnyDimensionLineShown()) << "the express setup shows its two distances' lines";
    ASSERT_TRUE(app.Press(app.Screen<ExpressSetupScreen>()->Continue()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                              5000, "the measurement controls"));
    app.Advance(500);
    auto* model = Models::Measurement::Instance();
    ASSERT_EQ(model->CurrentMethod(), MeasurementMethodType::MirelSpin);
    const auto data = model->CurrentMethodMetadata();
    auto* row = screen->MeasurementUIScreen()->MethodRow();
    EXPECT_EQ(row->CurrentMethodType(), MeasurementMethodType::MirelSpin);
    for (auto type : {MeasurementMethodType::Oclock, MeasurementMethodType::MirelAngle, MeasurementMethodType::MirelSector,
                      MeasurementMethodType::MirelPoints, MeasurementMethodType::MirelSpin}) {
        EXPECT_EQ(row->MethodButton(type)->ClassListContains(SelectMethods::StyleMethodActive),
                  type == MeasurementMethodType::MirelSpin)
            << static_cast<int>(type);
    }
    // The method is fixed in express mode: its sheet takes the row away, which still knows the method.
    EXPECT_FALSE(app.IsShown(row)) << "express mode offers no method row";
    EXPECT_EQ(model->CurrentMethodMetadata(), data) << "showing the method does not start the measurement over";
    // The express setup's labels went with their dimension lines.
    EXPECT_FALSE(MeasuringStandView::FindInstance()->SetupControl().UiSetup()->ActiveInHierarchy());
    EXPECT_FALSE(AnyDimensionLineShown());
    app.Shoot("express-method-row");
    // Home ends express mode for the next app (from the measurement it leads to the setup first).
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>());
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<HomeScreen>(10000));
    EXPECT_FALSE(ExpressService::IsEnabled());
}

// The setup labels' dotted dimension lines go with the labels: shown on the setup screen, hidden
// on the measurement screen, shown again back on the setup screen.
TEST(MeasureViews, TheDimensionLinesLeaveWithTheSetupLabels) {
    AppDriver app;
    ASSERT_NO_FATAL_FAILURE(StartDemo(app));
    app.Advance(500);
    auto* stand = MeasuringStandView::FindInstance();
    ASSERT_NE(stand, nullptr);
    ASSERT_TRUE(stand->SetupControl().UiSetup()->ActiveInHierarchy());
    ASSERT_TRUE(AnyDimensionLineShown()) << "the setup screen shows the dimension lines";

    BasicAlignment::MeasurementUI* ui = nullptr;
    ASSERT_NO_FATAL_FAILURE(EnterMeasurement(app, &ui));
    app.Advance(500);
    EXPECT_FALSE(stand->SetupControl().UiSetup()->ActiveInHierarchy()) << "the setup labels";
    EXPECT_FALSE(AnyDimensionLineShown()) << "the dimension lines";
    app.Shoot("measurement-without-setup-labels");

    ASSERT_TRUE(app.Press(app.Screen<BasicAlignment::MeasurementScreen>()->BackButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    app.Advance(500);
    EXPECT_TRUE(stand->SetupControl().UiSetup()->ActiveInHierarchy());
    EXPECT_TRUE(AnyDimensionLineShown()) << "back on the setup screen";
}

// The box round a part of the scene on screen, as the live camera shows it; empty when any
// corner lies behind the camera.
QRectF OnScreen(const platform::scene3d::Bounds& bounds) {
    auto* view = platform::view3d::SceneView::Current();
    if (!view || !view->GetScene().MainCamera()) return {};
    const auto mn = bounds.Min();
    const auto mx = bounds.Max();
    QRectF box;
    for (int corner = 0; corner < 8; ++corner) {
        const platform::scene3d::Vec3 p{corner & 1 ? mx.x : mn.x, corner & 2 ? mx.y : mn.y, corner & 4 ? mx.z : mn.z};
        const auto s = view->GetScene().MainCamera()->WorldToScreenPoint(p, view->GetScene().ViewportSize());
        if (s.z <= 0) return {};
        box |= QRectF(s.x, s.y, 0, 0).adjusted(0, 0, 0.001, 0.001);
    }
    return box;
}

// The box round every shown mesh under a node (the unit's model, the larger model when it is
// fitted).
bool AddMeshes(const platform::scene3d::Node& node, platform::scene3d::Bounds* box, bool* any) {
    if (!node.ActiveSelf()) return *any;
    if (auto* mesh = node.GetMeshRenderer()) {
        const auto b = mesh->WorldBounds();
        if (*any) box->Encapsulate(b);
        else *box = b;
        *any = true;
    }
    for (const auto& child : node.Children()) AddMeshes(*child, box, any);
    return *any;
}

// No shown dimension label lies over a unit's head: on the setup screen and on the dimensions
// screen with every field in turn as the one being entered (each with its own camera).
struct LabelsCase {
    QSize Size;
    bool SpacerShaft;
};

class DimensionLabelsInWindow : public ::testing::TestWithParam<LabelsCase> {};

TEST_P(DimensionLabelsInWindow, NoneCoversAUnit) {
    const QSize size = GetParam().Size;
    AppDriver app({.WindowSize = size});
    ASSERT_NO_FATAL_FAILURE(OpenDemoSetup(app, GetParam().SpacerShaft));
    auto* stand = MeasuringStandView::FindInstance();
    ASSERT_NE(stand, nullptr);
    const auto& content = stand->Content();
    auto check = [&](const std::string& where) {
        app.Advance(2500);
        app.Shoot(QString::fromStdString("labels-" + where + "-" + std::to_string(size.width()) +
                                         (GetParam().SpacerShaft ? "-spacer" : "")));
        for (const auto* head : {content.HeadS, content.HeadM}) {
            platform::scene3d::Bounds headBox{};
            bool any = false;
            ASSERT_TRUE(AddMeshes(*head, &headBox, &any));
            const QRectF headRect = OnScreen(headBox);
            ASSERT_FALSE(headRect.isEmpty());
            for (const auto& field : content.Fields) {
                if (!field->Root()->ActiveInHierarchy()) continue;
                const QRectF label = OnScreen(field->Border()->WorldBounds());
                ASSERT_FALSE(label.isEmpty());
                EXPECT_FALSE(label.intersects(headRect))
                    << where << ": the label of field " << static_cast<int>(field->FieldName()) << " \""
                    << field->Value() << "\" at " << label.x() << "," << label.y() << " " << label.width() << "x"
                    << label.height() << " over " << head->Name() << " at " << headRect.x() << "," << headRect.y()
                    << " " << headRect.width() << "x" << headRect.height();
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(check("setup"));
    ASSERT_TRUE(app.Press(app.Screen<BasicAlignment::SetupScreen>()->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    auto* dimensions = app.Screen<BasicAlignment::DimensionsScreen>();
    const auto tabs = app.FindAll(Journey::ByClass(DimensionFieldTabs::StyleButton));
    ASSERT_GE(tabs.size(), 4u) << "a tab for each dimension of the job";
    for (auto* tab : tabs) {
        ASSERT_TRUE(app.Press(tab));
        ASSERT_NO_FATAL_FAILURE(check("entering-" + std::to_string(static_cast<int>(dimensions->ActiveFieldName()))));
    }
    // The coupling's and the speed's cameras show the labels too.
    ASSERT_TRUE(app.Press(ByText("Coupling")));
    ASSERT_TRUE(app.WaitScreen<CouplingScreen>());
    ASSERT_NO_FATAL_FAILURE(check("coupling"));
    ASSERT_TRUE(app.Press(ByText("Back")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    app.Advance(1500);
    ASSERT_TRUE(app.TapScene(Stand::RPM_FIELD_NAME));
    ASSERT_TRUE(app.WaitScreen<RpmScreen>());
    ASSERT_NO_FATAL_FAILURE(check("speed"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, DimensionLabelsInWindow,
                         ::testing::Values(LabelsCase{{1280, 800}, false}, LabelsCase{{1920, 1080}, false},
                                           LabelsCase{{1280, 800}, true}),
                         [](const ::testing::TestParamInfo<LabelsCase>& info) {
                             return std::to_string(info.param.Size.width()) + "x" + std::to_string(info.param.Size.height()) +
                                    (info.param.SpacerShaft ? "SpacerShaft" : "Standard");
                         });

// Where a label of the stand is in the window, as the live camera shows it.
QRectF LabelInWindow(AppDriver& app, const platform::scene3d::SpriteRenderer& border) {
    auto* view = platform::view3d::SceneView::Current();
    if (!view) return {};
    return OnScreen(border.WorldBounds()).translated(QPointF(view->Widget()->mapTo(&app.Window(), QPoint(0, 0))));
}

class CouplingScreenInWindow : public ::testing::TestWithParam<WindowCase> {};

// The coupling screen shows its own label, as the "+" of a coupling without a diameter and with a
// diameter entered (raised beside the speed), clear of the top bar and the keypad, and no dimension
// label hides under the top bar.
TEST_P(CouplingScreenInWindow, ShowsItsLabelAndKeepsTheLabelsClearOfTheBars) {
    AppDriver app({.WindowSize = GetParam().Size});
    ASSERT_NO_FATAL_FAILURE(OpenDemoSetup(app));
    auto* stand = MeasuringStandView::FindInstance();
    ASSERT_NE(stand, nullptr);
    const auto& content = stand->Content();
    auto* couplingBorder = content.CouplingField->Find("Border");
    ASSERT_NE(couplingBorder, nullptr);
    auto check = [&](const std::string& where) {
        app.Advance(2500);
        app.Shoot(QString::fromStdString("coupling-screen-" + where + "-" + std::to_string(GetParam().Size.width())));
        std::vector<QRect> topBar;
        if (auto* top = TopBar::Instance()) {
            for (QWidget* part : {static_cast<QWidget*>(top->StepsContainer()), static_cast<QWidget*>(top->DeviceMonitors())}) {
                if (part && part->isVisible()) topBar.push_back(InWindow(app, part));
            }
        }
        ASSERT_EQ(topBar.size(), 2u) << "the top bar's steps and unit monitors";
        QRect keypad;
        for (auto* widget : app.Window().findChildren<QWidget*>()) {
            if (dynamic_cast<NumPad*>(widget) && widget->isVisible()) keypad = InWindow(app, widget);
        }
        ASSERT_FALSE(keypad.isEmpty()) << "the keypad";
        auto describe = [](const QRectF& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height());
        };
        // The screen's own label: whole in the window, clear of the bar and the keypad.
        const QRectF coupling = LabelInWindow(app, *couplingBorder->GetSpriteRenderer());
        EXPECT_TRUE(QRectF(app.Window().rect()).contains(coupling)) << where << ": the coupling label at " << describe(coupling);
        EXPECT_FALSE(coupling.intersects(QRectF(keypad))) << where << ": the coupling label under the keypad";
        for (const QRect& part : topBar) {
            EXPECT_FALSE(coupling.intersects(QRectF(part))) << where << ": the coupling label under the top bar";
        }
        // No dimension label hides under the top bar.
        for (const auto& field : content.Fields) {
            if (!field->Root()->ActiveInHierarchy()) continue;
            const QRectF label = LabelInWindow(app, *field->Border());
            for (const QRect& part : topBar) {
                EXPECT_FALSE(label.intersects(QRectF(part)))
                    << where << ": field " << static_cast<int>(field->FieldName()) << " at " << describe(label)
                    << " under the top bar's part at " << describe(QRectF(part));
            }
        }
    };
    ASSERT_TRUE(app.Press(app.Screen<BasicAlignment::SetupScreen>()->DimensionsButton()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    ASSERT_TRUE(app.Press(ByText("Coupling")));
    ASSERT_TRUE(app.WaitScreen<CouplingScreen>());
    ASSERT_NO_FATAL_FAILURE(check("no-diameter"));
    ASSERT_TRUE(app.Type("120"));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
    app.Advance(1500);
    // The entered diameter stands beside the speed, no longer down at the coupling.
    EXPECT_EQ(content.CouplingField->Find("Text")->GetTextLabel()->Text(), "120");
    EXPECT_NEAR(content.CouplingField->WorldPosition().y, content.RpmField->WorldPosition().y, 1e-4);
    ASSERT_TRUE(app.TapScene(Stand::COUPLING_FIELD_NAME));
    ASSERT_TRUE(app.WaitScreen<CouplingScreen>());
    ASSERT_NO_FATAL_FAILURE(check("diameter"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CouplingScreenInWindow, ::testing::Values(WindowCase{{1280, 800}}, WindowCase{{1920, 1080}}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::to_string(info.param.Size.width()) + "x" + std::to_string(info.param.Size.height());
                         });

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }
