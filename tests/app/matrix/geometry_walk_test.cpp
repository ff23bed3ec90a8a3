// The walks of the layout matrix beyond the alignment mode's screens: the geometry mode, opened as
// a user does by holding the home screen's logo, and the report page over the window. Each screen
// is checked from the element tree at the matrix's size, scale and language, as in the alignment
// walk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>
#include <numbers>

#include "alignment/measure/measurement.h"
#include "device/units/facade/devices.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/head_selection.h"
#include "geometry/screens/measurement_screen.h"
#include "geometry/screens/result_screen.h"
#include "geometry/screens/setup_screens.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/measure/measurement_screen.h"
#include "screens/measure/measurement_ui.h"
#include "platform/qt/app_host.h"
#include "screens/report/report_images.h"
#include "screens/report/web_app.h"
#include "screens/results/results_screen.h"
#include "screens/stand/heads_view.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/setup_screen.h"
#include "tests/app/matrix/matrix_fixture.h"
#include "tests/support/ble/emulated_ble_central.h"
#include "ui/kit/counter.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/list_item.h"
#include "ui/kit/modal_confirm.h"
#include "ui/kit/side_bar.h"
#include "ui/kit/switch_items.h"

namespace {

using matrix_test::LayoutMatrix;
using matrix_test::MatrixLanguages;

// The system's save dialog, seen as it shows: where it stood, its picture, then cancelled as a
// user would (the dialog runs its own event loop inside the frame loop's turn).
class SaveDialogWatch : public QObject {
public:
    SaveDialogWatch() { qApp->installEventFilter(this); }
    ~SaveDialogWatch() override { qApp->removeEventFilter(this); }
    int Shown = 0;
    QRect Frame;
    QImage Picture;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                ++Shown;
                Frame = dialog->frameGeometry();
                QPointer<QFileDialog> guard(dialog);
                QTimer::singleShot(0, dialog, [this, guard] {
                    if (!guard) return;
                    Picture = guard->grab().toImage();
                    guard->reject();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

class ModeWalks : public LayoutMatrix {
protected:
    // A finger held on the element for ms of the clock, then lifted; the element must be pressable
    // where it is held.
    ::testing::AssertionResult Hold(platform::ui::Element* element, int64_t ms) {
        auto& app = App();
        std::optional<std::string> why;
        auto ready = app.WaitUntil([&] { return !(why = app.WhyNotPressable(element)); }, 3000, "a hold on the element");
        if (!ready) return ready << " (" << why.value_or("") << ")";
        QWindow* window = app.Window().windowHandle();
        const QPoint at = element->mapTo(&app.Window(), element->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        app.Advance(ms);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        app.RunFrames(2);
        return ::testing::AssertionSuccess();
    }

    // Until the measurement's action (a point, the final calculation) has ended; the calculation
    // runs on a worker thread and is given real time.
    void SettleMeasurement(const std::string& what) {
        auto& app = App();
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

    // A demo job from the home screen to its results: every dimension typed, the clock method's
    // three points measured with the units turned in the 3D view.
    void DemoJobToResults() {
        auto& app = App();
        auto* home = app.Screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(app.Press(home->Panel()->DemoButton()));
        ASSERT_TRUE(app.Press(home->Panel()->SettingsContinueButton()));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>(30000));
        ASSERT_TRUE(app.WaitSideBarInPlace());
        auto* setup = app.Screen<BasicAlignment::SetupScreen>();
        ASSERT_TRUE(app.Press(setup->DimensionsButton()));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
        for (int field = 0; field < 8 && !app.Screen<BasicAlignment::SetupScreen>(); ++field) {
            ASSERT_TRUE(app.Type(QString::number(400 - field * 40)));
            app.Advance(400);
        }
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
        // The filled setup is pictured for the report before the job goes on.
        ASSERT_TRUE(WaitSetupPicture());
        ASSERT_TRUE(app.Press(setup->MeasureButton()));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
        auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
        ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                                  5000, "the measurement controls"));
        auto* measure = screen->MeasurementUIScreen()->MeasureButton();
        for (const double angle : {270.0, 0.0, 90.0}) {
            ASSERT_NO_FATAL_FAILURE(TurnUnitsTo(angle));
            ASSERT_TRUE(app.WaitUntil([&] { return measure->InnerButton()->isEnabled(); }, 3000, "Measure to take a point"));
            ASSERT_TRUE(app.Press(measure));
            ASSERT_NO_FATAL_FAILURE(SettleMeasurement("a point at " + std::to_string(angle)));
        }
        ASSERT_TRUE(app.WaitUntil([&] { return screen->ResultsButton()->InnerButton()->isEnabled(); }, 5000, "Result to open"));
        ASSERT_TRUE(app.Press(screen->ResultsButton()));
        ASSERT_TRUE(app.WaitScreen<ResultsScreen>());
        app.Advance(1000);
    }

    // The web engine works in real time: Qt's event loop runs (blocking in it, not sleeping) and
    // the frame loop ticks between its turns, until pred holds or realMs have passed.
    bool Pump(const std::function<bool()>& pred, int realMs = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!pred()) {
            if (timer.elapsed() > realMs) return false;
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
            App().RunFrames(1);
        }
        return true;
    }

    // The report page's widget and its engine view, while a page is open.
    static QWidget* PageWidget() {
        auto* host = WebApp::Instance();
        return host && host->View() ? host->View()->Widget() : nullptr;
    }
    static QWebEngineView* EngineView() {
        auto* widget = PageWidget();
        return widget ? widget->findChild<QWebEngineView*>() : nullptr;
    }
    // The value of a script run in the page, waited for; none when the page went or did not answer.
    std::optional<QVariant> Evaluate(const QString& script) {
        QPointer<QWebEngineView> view = EngineView();
        if (!view) return std::nullopt;
        auto result = std::make_shared<std::optional<QVariant>>();
        view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        if (!Pump([&] { return result->has_value() || !view; })) return std::nullopt;
        return *result;
    }
    QJsonObject EvaluateJson(const QString& script) {
        const auto value = Evaluate(script);
        return value ? QJsonDocument::fromJson(value->toString().toUtf8()).object() : QJsonObject();
    }

    // Until the report page is open, has its data and pictures, and has slid into place. A loaded
    // machine draws a large page in software slowly: the bound is generous.
    ::testing::AssertionResult WaitReportShown() {
        constexpr int REPORT_MS = 120000;
        const bool ready = Pump([&] {
            auto* widget = PageWidget();
            if (!widget || !widget->isVisible() || widget->y() != 0) return false;
            const auto rendered = Evaluate(
                "document.body.getAttribute('data-rendered') === '1' && "
                "Array.prototype.every.call(document.images, function (i) { return i.complete; })");
            return rendered && rendered->toBool();
        }, REPORT_MS);
        if (!ready) return ::testing::AssertionFailure() << "the report page did not show its data within " << REPORT_MS / 1000 << " s";
        return ::testing::AssertionSuccess();
    }

    // The page's box covers the window exactly, and inside it nothing is wider than the page, no
    // control is under the touch minimum and no text is cut by its box.
    void CheckPage(const QString& screen) {
        SCOPED_TRACE(screen.toStdString());
        QWidget* widget = PageWidget();
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), App().Window().rect()) << "the page covers the whole window";
        ASSERT_NE(EngineView(), nullptr);
        EXPECT_EQ(EngineView()->size(), widget->size());
        const QJsonObject page = EvaluateJson(R"((function () {
  var width = document.documentElement.clientWidth, out = { innerWidth: window.innerWidth, width: width,
    scrollWidth: document.documentElement.scrollWidth, faults: [] };
  function name(e) { return e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") + (e.className ? "." + String(e.className).replace(/ /g, ".") : "") +
    (e.textContent ? " \"" + e.textContent.trim().slice(0, 40) + "\"" : ""); }
  document.querySelectorAll("body *").forEach(function (e) {
    if (e.closest("[hidden]") || e.tagName === "SCRIPT") return;
    var r = e.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) return;
    if (r.left < -0.5 || r.right > width + 0.5) out.faults.push("wider than the page: " + name(e) + " " + Math.round(r.left) + ".." + Math.round(r.right));
    if (e.matches("button, input") && (r.width < 48 || r.height < 48)) out.faults.push("under 48 px: " + name(e) + " " + Math.round(r.width) + "x" + Math.round(r.height));
    if (e.matches("button, th, td, h1, h2, h3, div, p") && e.children.length === 0 && getComputedStyle(e).overflow !== "visible" &&
        (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)) out.faults.push("text cut: " + name(e));
    if (e.matches("button") && (e.scrollWidth > e.clientWidth + 1)) out.faults.push("text cut: " + name(e));
  });
  return JSON.stringify(out);
})())");
        ASSERT_FALSE(page.isEmpty()) << "the page answered no script";
        EXPECT_EQ(page["innerWidth"].toInt(), App().Window().width()) << "the page is as wide as the window";
        EXPECT_LE(page["scrollWidth"].toInt(), page["width"].toInt()) << "nothing scrolls sideways";
        for (const auto& fault : page["faults"].toArray()) ADD_FAILURE() << screen.toStdString() << ": " << fault.toString().toStdString();
    }

    // A finger's press on a page element (by CSS selector), given through the window where it is drawn.
    ::testing::AssertionResult PressInPage(const QString& selector) {
        const QJsonObject box = EvaluateJson(QString(R"((function () {
  var e = document.querySelector("%1"); if (!e) return "{}";
  var r = e.getBoundingClientRect(); return JSON.stringify({ x: r.left + r.width / 2, y: r.top + r.height / 2 });
})())").arg(selector));
        if (!box.contains("x")) return ::testing::AssertionFailure() << "the page has no " << selector.toStdString();
        QWidget* view = EngineView();
        const QPoint at = view->mapTo(&App().Window(), QPoint(static_cast<int>(box["x"].toDouble()), static_cast<int>(box["y"].toDouble())));
        QWindow* window = App().Window().windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        App().RunFrames(2);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        return ::testing::AssertionSuccess();
    }

    // The machine train's three pictures in the data folder and shown by the page at their size: the
    // setup seen from the side (1000 wide at the window's shape, cropped to 800 wide and the lower
    // 90 %) and the two stand pictures (two 800 x 400 machine pictures at a fifth of their size).
    void CheckPictures() {
        using Images = Report::ReportImages;
        const auto folder = App().Host().DataFolder();
        const QSize window = App().Window().size();
        const int h = static_cast<int>(1000.0f / (static_cast<float>(window.width()) / static_cast<float>(window.height())));
        const struct {
            const char* Id;
            const char* File;
            QSize Size;
        } pictures[] = {{"setupImage", Images::SETUP_IMAGE, QSize(800, static_cast<int>(0.9f * static_cast<float>(h)))},
                        {"horizontalImage", Images::HORIZONTAL_IMAGE, QSize(320, 80)},
                        {"verticalImage", Images::VERTICAL_IMAGE, QSize(320, 80)}};
        for (const auto& p : pictures) {
            SCOPED_TRACE(p.File);
            const QImage file(QString::fromStdString((folder / p.File).string()));
            EXPECT_EQ(file.size(), p.Size) << "the picture in the data folder";
            const QJsonObject shown = EvaluateJson(QString(R"((function () {
  var i = document.getElementById("%1");
  return JSON.stringify({ complete: i.complete, width: i.naturalWidth, height: i.naturalHeight,
    hidden: !!i.closest("[hidden]"), drawn: i.getBoundingClientRect().width });
})())").arg(p.Id));
            ASSERT_FALSE(shown.isEmpty()) << "the page answered no script";
            EXPECT_TRUE(shown["complete"].toBool());
            EXPECT_FALSE(shown["hidden"].toBool()) << "the page shows the picture";
            EXPECT_EQ(QSize(shown["width"].toInt(), shown["height"].toInt()), p.Size) << "the page loaded the picture";
            EXPECT_GT(shown["drawn"].toDouble(), 0.0);
        }
    }

    static Geometry::ScreenManager* Geometry() { return Geometry::ScreenManager::Instance(); }
    template <class S>
    S* GeometryScreen(Geometry::ScreenType type) {
        return Geometry() ? Geometry()->GetScreen<S>(type) : nullptr;
    }
    // Until the geometry screen of this type is the active one and the switch's lock is over.
    ::testing::AssertionResult WaitGeometry(Geometry::ScreenType type) {
        auto arrived = App().WaitUntil([&] { return Geometry() && Geometry()->IsActive(type); }, 10000,
                                       "the geometry screen " + Geometry::ScreenTypeName(type));
        if (arrived) App().Advance(1200);
        return arrived;
    }
};

TEST_P(ModeWalks, EveryScreenOfTheGeometryMode) {
    using Geometry::ScreenType;
    auto& app = App();
    ASSERT_TRUE(app.AcceptAgreement());
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    app.Advance(1000);
    // The mode has no button: a hold on the logo opens it.
    ASSERT_TRUE(Hold(home->Panel()->Logo(), HomeUI::ENTER_GEOMETRY_HOLD_MS + 200));
    ASSERT_TRUE(app.WaitUntil(
        [&] {
            auto* selection = Shown<Geometry::HeadSelection>();
            return Geometry() && selection && !selection->List()->Items().empty();
        },
        10000, "the geometry mode's unit choice"));
    Check("geometry unit choice");

    auto* selection = Shown<Geometry::HeadSelection>();
    platform::ui::Element* demo = nullptr;
    for (auto* item : selection->List()->Items()) {
        auto* label = item->Q<platform::ui::Label>();
        if (label && label->Text() == Geometry::HeadSelection::DEMO) demo = item;
    }
    ASSERT_NE(demo, nullptr) << "the unit choice offers the demo";
    ASSERT_TRUE(app.Press(demo));
    Check("geometry unit chosen");
    ASSERT_TRUE(app.Press(selection->List()->ConfirmButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
    Check("geometry setup", 1000);

    // A grid of three by two points: three spacings to type.
    auto* setup = GeometryScreen<Geometry::SetupScreen>(ScreenType::Setup);
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(app.Press(setup->UI()->Horizontal()->Increment()));
    ASSERT_EQ(Geometry::SetupModel::Instance()->HorizontalLength(), 3);
    ASSERT_TRUE(app.Press(setup->DimensionsButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Dimensions));
    Check("geometry spacing keypad");
    for (int field = 0; field < 3 && Geometry()->IsActive(ScreenType::Dimensions); ++field) {
        ASSERT_TRUE(app.Type(QString::number(150 - field * 20)));
        app.Advance(1300);
    }
    ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
    Check("geometry setup filled");

    ASSERT_TRUE(app.Press(setup->MeasureButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Measurement));
    auto* measurement = GeometryScreen<Geometry::MeasurementScreen>(ScreenType::Measurement);
    ASSERT_NE(measurement, nullptr);
    Check("geometry measurement", 1000);
    // Holding Measure measures every point; the readings come from the simulated unit.
    ASSERT_TRUE(Hold(measurement->UI()->MeasureBtn(), Geometry::MeasurementScreen::HOLD_TO_MEASURE_ALL_MS + 100));
    auto* model = Geometry::MeasurementModel::Instance();
    ASSERT_TRUE(app.WaitUntil([&] { return model->IsResultAvailable() && model->MeasuringProgress() == 0; }, 120000,
                              "every point measured"));
    Check("geometry measured", 1000);

    ASSERT_TRUE(app.Press(measurement->ResultButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Result));
    auto* result = GeometryScreen<Geometry::ResultScreen>(ScreenType::Result);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(app.WaitUntil([&] { return Geometry::ResultModel::Instance()->Result() != nullptr; }, 10000, "the result"));
    Check("geometry result columns", 1000);
    ASSERT_TRUE(app.Press(result->UI()->Switch()->Options().at(1)));
    Check("geometry result surface", 1000);
    ASSERT_TRUE(app.Press(result->BasePointsButton()));
    ASSERT_TRUE(Geometry::ResultModel::Instance()->IsBasePointSelectionMode());
    Check("geometry base point choice", 1000);
    ASSERT_TRUE(app.Press(result->AutoBaseButton()));
    Check("geometry automatic base", 1000);

    // Back through the measurement, then Home to the setup and Home again out of the mode.
    ASSERT_TRUE(app.Press(result->BackButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Measurement));
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(WaitGeometry(ScreenType::Setup));
    ASSERT_TRUE(app.Press(SideBar::HomeButton()));
    ASSERT_TRUE(app.WaitScreen<HomeScreen>(20000));
    Check("home after the geometry mode", 1000);
}

// The report page over the window: opened from the results' side bar after a demo job, its data
// shown, scrolled to its end, saved through the system's save dialog and closed with its Back.
TEST_P(ModeWalks, TheReportPageFromTheResults) {
    auto& app = App();
    ASSERT_TRUE(app.AcceptAgreement());
    app.Advance(1000);
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->Panel()->ReportButton()->EnabledInHierarchy()) << "no job to report yet";
    ASSERT_NO_FATAL_FAILURE(DemoJobToResults());
    Check("results", 1000);
    // What the results screen tells the technician to do under each foot.
    auto* results = app.Screen<ResultsScreen>();
    ASSERT_TRUE(results && results->Content());
    std::vector<std::pair<QString, QString>> onScreen;
    {
        const auto& vertical = results->Content()->VerticalFields();
        const auto& horizontal = results->Content()->HorizontalFields();
        for (size_t i = 0; i < vertical.size() && i < horizontal.size(); ++i)
            onScreen.emplace_back(vertical[i] ? vertical[i]->Text() : QString(), horizontal[i] ? horizontal[i]->Text() : QString());
    }

    ASSERT_TRUE(app.Press(Action("Report")));
    ASSERT_TRUE(WaitReportShown());
    Check("report");
    CheckPage("report");
    ASSERT_NO_FATAL_FAILURE(CheckPictures());
    // The report's foot corrections are the screen's, sign and all.
    {
        const QJsonArray rows = EvaluateJson(R"((function () {
  var rows = [];
  document.querySelector("table.feet").querySelectorAll("tr").forEach(function (tr, i) {
    var td = tr.querySelectorAll("td");
    if (i > 0 && td.length === 2) rows.push([td[0].textContent, td[1].textContent]);
  });
  return JSON.stringify({ rows: rows });
})())")["rows"].toArray();
        ASSERT_EQ(static_cast<size_t>(rows.size()), onScreen.size()) << "one row per foot";
        int compared = 0;
        for (size_t i = 0; i < onScreen.size(); ++i) {
            const QJsonArray page = rows[static_cast<qsizetype>(i)].toArray();
            const std::pair<QString, QString> shown{page[0].toString(), page[1].toString()};
            if (!onScreen[i].first.isEmpty()) {
                EXPECT_EQ(shown.first.toStdString(), onScreen[i].first.toStdString()) << "vertical correction of foot " << i;
                ++compared;
            }
            if (!onScreen[i].second.isEmpty()) {
                EXPECT_EQ(shown.second.toStdString(), onScreen[i].second.toStdString()) << "horizontal correction of foot " << i;
                ++compared;
            }
        }
        EXPECT_GE(compared, 4) << "the movable machine's feet at least";
    }
    // The pictures' section in view.
    ASSERT_TRUE(Evaluate("document.getElementById('pictures').scrollIntoView(); true"));
    ASSERT_TRUE(Pump([&] {
        const auto top = Evaluate("Math.abs(document.getElementById('pictures').getBoundingClientRect().top) < 1 || "
                                  "window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1");
        return top && top->toBool();
    }));
    Check("report pictures");
    // The page's end: the last tables and the signature above the button bar.
    ASSERT_TRUE(Evaluate("window.scrollTo(0, document.documentElement.scrollHeight); true"));
    ASSERT_TRUE(Pump([&] {
        const auto end = Evaluate("window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1");
        return end && end->toBool();
    }));
    Check("report at its end");
    CheckPage("report at its end");

    // Save: the page streams its file to the app, which offers the system's save dialog.
    {
        SaveDialogWatch watch;
        ASSERT_TRUE(PressInPage("#save"));
        ASSERT_TRUE(Pump([&] { return watch.Shown > 0 && !watch.Picture.isNull() && !QApplication::activeModalWidget(); }))
            << "the save dialog after Save";
        EXPECT_EQ(watch.Shown, 1);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_TRUE(screen.contains(watch.Frame)) << "the save dialog lies inside the screen";
        const QString dir = matrix_test::Env("AO_MATRIX_DIR", "");
        if (!dir.isEmpty()) {
            const QString sub = QString("%1/%2x%3@%4x/%5").arg(dir).arg(_place.Size.width()).arg(_place.Size.height()).arg(_place.Scale).arg(_place.Language);
            QDir().mkpath(sub);
            watch.Picture.save(QString("%1/%2-save-dialog.png").arg(sub).arg(++_checked, 2, 10, QChar('0')));
        }
    }
    Check("report after saving");
    CheckPage("report after saving");

    ASSERT_TRUE(PressInPage("#back"));
    ASSERT_TRUE(Pump([] { return PageWidget() == nullptr; })) << "Back closes the page";
    ASSERT_TRUE(app.WaitScreen<ResultsScreen>());
    Check("results after the report");
}

INSTANTIATE_TEST_SUITE_P(Languages, ModeWalks, ::testing::ValuesIn(MatrixLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// With units about: the unit choice lists them; the chosen unit stays away, the mode says so and
// offers to try again or to measure on simulated values, and the demo goes on to the setup.
class GeometryWithUnits : public ModeWalks {
protected:
    Journey::Radio Units() const override { return Journey::Radio::EmulatedUnits; }
};

TEST_P(GeometryWithUnits, TheUnitChoiceAndAFailedConnection) {
    auto& app = App();
    ASSERT_TRUE(app.AcceptAgreement());
    app.Advance(1000);
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    app.Central()->SetConnectable(Journey::AOM_ADDRESS, false);
    ASSERT_TRUE(Hold(home->Panel()->Logo(), HomeUI::ENTER_GEOMETRY_HOLD_MS + 200));
    platform::ui::Element* unit = nullptr;
    ASSERT_TRUE(app.WaitUntil(
        [&] {
            auto* selection = Shown<Geometry::HeadSelection>();
            if (!Geometry() || !selection) return false;
            for (auto* item : selection->List()->Items()) {
                auto* label = item->Q<platform::ui::Label>();
                if (label && label->Text().startsWith("AOM")) unit = item;
            }
            return unit != nullptr;
        },
        20000, "the AOM unit in the geometry mode's unit choice"));
    app.Advance(500);
    Check("geometry unit choice with units");
    ASSERT_TRUE(app.Press(unit));
    ASSERT_TRUE(app.Press(Shown<Geometry::HeadSelection>()->List()->ConfirmButton()));
    ModalConfirm* failed = nullptr;
    ASSERT_TRUE(app.WaitUntil([&] { return (failed = Shown<ModalConfirm>()) != nullptr; }, 120000,
                              "the failed connection's question"));
    Check("geometry connection failed", 1000);
    const auto& texts = Internationalization::I18n::Current().geometry;
    ASSERT_TRUE(app.Press(Journey::Query{.Text = QString::fromStdString(texts.DemoBtn), .Within = {}}));
    ASSERT_TRUE(WaitGeometry(Geometry::ScreenType::Setup));
    Check("geometry setup after a failed connection", 1000);
}

INSTANTIATE_TEST_SUITE_P(Languages, GeometryWithUnits, ::testing::ValuesIn(MatrixLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
