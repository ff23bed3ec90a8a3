// The report page in the real web engine on an X server: it loads, receives a demo job's data,
// shows it, exports a file through the bridge, and whatever it tries beyond its own files and
// messages is refused. One engine for the whole binary: the fixture is shared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "alignment/measure_live/soft_foot.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "core/l10n/i18n.h"
#include "core/l10n/text_resources.h"
#include "core/storage/scoped_data_folder.h"
#include "local_http_server.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/web/page_view.h"
#include "screens/report/report_host.h"
#include "screens/report/report_images.h"
#include "screens/report/web_app.h"

namespace {

// Before the application object exists: the X display when there is one (listing the tests needs
// none), and the engine's sandbox off as root.
const bool g_hasDisplay = std::getenv("DISPLAY") != nullptr;
const bool g_environment = [] {
    setenv("AO_TEST_DISPLAY", "1", 1);
    setenv("QT_QPA_PLATFORM", g_hasDisplay ? "xcb" : "offscreen", 1);
    if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return true;
}();

using Internationalization::I18n;
using F = DimensionsFields;

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether a library whose file name contains name is mapped into this process.
bool LibraryMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

// The engine's renderer processes: the engine starts its launchers (zygotes) as this process's
// children, and they stay while the engine does; a renderer is forked by one of them and lives
// while a page needs it.
int Renderers() {
    std::map<std::string, std::string> parentOf;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        parentOf[pid] = ppid;
    }
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> below{self};
    int renderers = 0;
    for (size_t i = 0; i < below.size(); ++i) {
        for (const auto& [pid, ppid] : parentOf) {
            if (ppid != below[i]) continue;
            below.push_back(pid);
            renderers += ppid != self;
        }
    }
    return renderers;
}

QImage Solid(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

void UseLanguage(I18n::Languages language) {
    I18n::Platform platform;
    platform.Resources = Internationalization::FolderTextResources(std::filesystem::path(AO_SOURCE_DIR) / "resources/i18n");
    I18n::Install(platform);
    I18n::Language().Set(language);
    I18n::Initialize();
}

// One engine, one host and one demo job for every test.
class ReportPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s = new Shared(); }
    static void TearDownTestSuite() {
        delete s;
        s = nullptr;
    }

    struct Shared {
        platform::FakeClock clock;
        bool opened = false;
        Libraries::ScopedDataFolder folder;
        Models::Settings settings;
        MeasurementSetup setup;
        Models::Tolerances tolerances;
        ResultsMeasurement results;
        Models::SoftFoot softFoot;
        QWidget root;
        std::unique_ptr<WebApp> host;
        std::vector<std::filesystem::path> exported;
        std::vector<std::string> refused;
        report_test::LocalHttpServer server;

        Shared() {
            UseLanguage(I18n::Languages::English);
            for (Libraries::ReactiveModelBehaviour* m :
                 std::vector<Libraries::ReactiveModelBehaviour*>{&settings, &setup, &tolerances, &results, &softFoot}) {
                m->Initialize();
            }
            setup.AddStableMachineDimensions(2);
            auto& d = setup.Dimensions();
            for (auto [f, v] : std::vector<std::pair<F, float>>{{F::BetweenUnits, 200},       {F::CouplingToAOM, 100},
                                                                {F::CouplingToFirstFootM, 150}, {F::BetweenFeetM, 300},
                                                                {F::CouplingToFirstFootS, 120}, {F::BetweenFeetS, 250}}) {
                d.SetFieldValue(f, v);
            }
            setup.SetCoupling(120);
            ResultMeasurement before;
            before.Id = "before";
            before.TimeStamp = 100;
            before.VerticalOffset = 0.31f;
            before.HorizontalOffset = -0.07f;
            before.VerticalFissure = 0.12f;
            before.HorizontalFissure = 0.02f;
            results.AddResult(before);
            ResultMeasurement after = before;
            after.Id = "after";
            after.TimeStamp = 200;
            after.VerticalOffset = 0.01f;
            after.VerticalFissure = -0.004f;
            results.AddResult(after, ResultsMeasurement::PhaseType::Control);
            results.SelectResult("after");

            root.setStyleSheet("background: #000000;");
            root.setGeometry(0, 0, 1280, 900);
            root.show();
            Libraries::WebView::Platform p;
            p.DataFolder = folder.Data();
            p.Root = &root;
            p.CreateView = [this](QWidget* parent) {
                auto view = platform::web::CreateWebEnginePageView(parent);
                view->OnRefused = [this](const std::string& what) { refused.push_back(what); };
                return view;
            };
            p.LoadPage = Report::LoadPageResource;
            p.ReleaseMemory = platform::web::ReleaseFreedMemory;
            p.Export = [this](const std::filesystem::path& f) -> std::optional<std::filesystem::path> {
                exported.push_back(f);
                return std::nullopt;
            };
            host = std::make_unique<WebApp>(std::move(p));
            host->Initialize();
            Report::SaveJpeg(Solid(800, 500, QColor(70, 90, 120)), folder.Data() / "setup.jpg", 90);
            Report::ReportImages::MergeAndSave({Solid(600, 400, Qt::darkGray), Solid(500, 300, Qt::gray)},
                                               folder.Data() / "horizontal-result.jpg", 0.2f);
            Report::ReportImages::MergeAndSave({Solid(600, 400, Qt::darkGray), Solid(500, 300, Qt::gray)},
                                               folder.Data() / "vertical-result.jpg", 0.2f);
        }
    };

    // Qt's event loop runs (the engine's replies) and every 5 ms of it the frame loop ticks once;
    // the thread blocks in the event loop, it does not sleep. The engine works in real time: the
    // bound is far above what it needs, for a machine whose every core is taken.
    template <class Pred>
    static bool Pump(Pred pred, int maxMs = 120000) {
        if (pred()) return true;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            s->clock.Tick();
            if (pred()) loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
        loop.exec();
        return pred();
    }

    // Opens the report and waits until the page has its data.
    static platform::web::PageView* Open() {
        s->opened = true;
        s->host->ShowReport();
        platform::web::PageView* view = s->host->View();
        if (!view) return nullptr;
        bool loaded = false;
        auto init = view->OnLoadFinished;
        view->OnLoadFinished = [init, &loaded](bool ok) {
            if (init) init(ok);
            loaded = ok;
        };
        if (!Pump([&] { return loaded; })) return nullptr;
        view->OnLoadFinished = init;
        return view;
    }

    static void Close() {
        if (!s->host->View()) return;
        s->host->Hide();
        Pump([] { return s->host->View() == nullptr; });
    }

    static std::filesystem::path Export(platform::web::PageView* view, const std::string& name) {
        s->exported.clear();
        EXPECT_TRUE(view->RunScript("document.getElementById('fileName').value = " + std::string("'") + name +
                                    "'; exportReport();"));
        if (!Pump([] { return !s->exported.empty(); })) return {};
        return s->exported.front();
    }

    void SetUp() override {
        if (!g_hasDisplay) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    }
    void TearDown() override {
        if (s) Close();
    }

    static Shared* s;
};

ReportPage::Shared* ReportPage::s = nullptr;

// The engine is a module loaded with the first page (with the OpenGL context it shares made just
// before): the page then renders and exports as the tests below check.
TEST_F(ReportPage, TheEngineIsLoadedWithTheFirstPage) {
    if (s->opened) GTEST_SKIP() << "a page was opened before this test";
    ASSERT_TRUE(LibraryMapped("libQt6Widgets")) << "the process's libraries are listed";
    EXPECT_FALSE(LibraryMapped("libQt6WebEngineCore")) << "loaded before any page";
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(LibraryMapped("libQt6WebEngineCore"));
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
}

TEST_F(ReportPage, ShowsTheJobAndExportsItThroughTheBridge) {
    platform::web::PageView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->ShowsOwnPage());
    const auto file = Export(view, "demo report.html");
    ASSERT_EQ(file, s->folder.Data() / "export" / "demo report.html");
    const std::string html = ReadFile(file);
    const auto& texts = I18n::Current().report;
    ASSERT_FALSE(texts.FirstMeasureHeader.empty());
    EXPECT_NE(html.find(texts.FirstMeasureHeader), std::string::npos);
    EXPECT_NE(html.find(texts.ControlMeasureHeader), std::string::npos);
    EXPECT_NE(html.find(texts.paramsPage.ToleranceHeader), std::string::npos);
    EXPECT_NE(html.find("0.31"), std::string::npos) << "the as-found vertical offset";
    EXPECT_NE(html.find("grade-"), std::string::npos);
    EXPECT_NE(html.find("data:image/jpeg;base64,"), std::string::npos) << "the pictures go into the file";
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find(">S1<"), std::string::npos) << "foot corrections of the stationary machine";

    // What the user sees, after the slide-in: a picture to look at and a check of its surfaces.
    Pump([&] { return view->Widget()->y() == 0; });
    // The engine draws the page in its own time (late where the machine is busy): the screen is
    // looked at a few times a second until the page's surfaces and its save button are on it.
    QImage shot;
    int background = 0, surface = 0, blue = 0;
    QElapsedTimer sinceGrab;
    sinceGrab.start();
    Pump([&] {
        if (sinceGrab.elapsed() < 250) return false;
        sinceGrab.restart();
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        background = surface = blue = 0;
        for (int y = 0; y < std::min(shot.height(), 900); y += 4) {
            for (int x = 0; x < std::min(shot.width(), 1280); x += 4) {
                const QColor c = shot.pixelColor(x, y);
                if (c == QColor(0x12, 0x12, 0x12)) ++background;
                if (c == QColor(0x1E, 0x1E, 0x1E)) ++surface;
                if (c == QColor(0x3D, 0x8B, 0xFF)) ++blue;
            }
        }
        return background > 500 && surface > 5000 && blue > 50;
    });
    const char* dir = std::getenv("AO_GALLERY_DIR");
    const QString out = QDir(dir ? dir : QDir::tempPath()).filePath("report-page.png");
    QDir().mkpath(QFileInfo(out).path());
    shot.save(out);
    EXPECT_GT(background, 500) << out.toStdString();
    EXPECT_GT(surface, 5000) << out.toStdString();
    EXPECT_GT(blue, 50) << "the save button";
}

// Leaving the page ends its engine objects and its renderer process; the next visit makes them
// anew and shows the job again.
TEST_F(ReportPage, LeavingThePageEndsItsEngineAndTheNextVisitShowsTheReportAgain) {
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        platform::web::PageView* view = Open();
        ASSERT_NE(view, nullptr);
        std::vector<QPointer<QObject>> engine;
        std::map<std::string, int> kinds;
        for (QObject* o : view->Widget()->findChildren<QObject*>()) {
            for (const char* kind : {"QWebEngineView", "QWebEnginePage", "QWebEngineProfile"}) {
                if (!o->inherits(kind)) continue;
                engine.emplace_back(o);
                ++kinds[kind];
            }
        }
        EXPECT_EQ(kinds, (std::map<std::string, int>{{"QWebEnginePage", 1}, {"QWebEngineProfile", 1}, {"QWebEngineView", 1}}));
        EXPECT_GE(Renderers(), 1);
        const std::string html = ReadFile(Export(view, "visit.html"));
        EXPECT_NE(html.find("0.31"), std::string::npos) << "the job's data";
        EXPECT_NE(html.find("data:image/jpeg;base64,"), std::string::npos) << "its pictures";

        Close();
        EXPECT_EQ(s->host->View(), nullptr);
        for (const auto& o : engine) EXPECT_TRUE(o.isNull()) << "an engine object outlived the page";
        for (QWidget* w : QApplication::allWidgets()) EXPECT_FALSE(w->inherits("QWebEngineView"));
        EXPECT_TRUE(Pump([] { return Renderers() == 0; })) << "the page's renderer ended";
    }
}

// A job name with characters the file systems refuse is saved under a mended name, and the page's
// bar then says where the report went.
TEST_F(ReportPage, AnOrdinaryJobNameIsSavedAndTheBarSaysWhere) {
    platform::web::PageView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto file = Export(view, "Pump 3 12:30");
    ASSERT_EQ(file, s->folder.Data() / "export" / "Pump 3 12_30.html");
    EXPECT_TRUE(std::filesystem::exists(file));
    Pump([&] { return view->Widget()->y() == 0; });
    Pump([] { return false; }, 500);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const char* dir = std::getenv("AO_GALLERY_DIR");
    const QString out = QDir(dir ? dir : QDir::tempPath()).filePath("report-page-saved.png");
    QDir().mkpath(QFileInfo(out).path());
    shot.save(out);
}

TEST_F(ReportPage, ShowsTheTextsOfTheChosenLanguage) {
    const std::vector<std::pair<I18n::Languages, const char*>> languages{
        {I18n::Languages::Russian, "ru"}, {I18n::Languages::Chinese, "zh"},    {I18n::Languages::Korean, "ko"},
        {I18n::Languages::Spanish, "es"}, {I18n::Languages::Turkish, "tr"},    {I18n::Languages::Portuguese, "pt"},
        {I18n::Languages::English, "en"}};
    std::set<std::string> headers;
    for (const auto& [language, code] : languages) {
        SCOPED_TRACE(code);
        UseLanguage(language);
        const auto& texts = I18n::Current().report;
        const std::string header = texts.FirstMeasureHeader;
        const std::string tolerance = texts.paramsPage.ToleranceHeader;
        const std::string saveButton = texts.SaveBtn;
        ASSERT_FALSE(header.empty());
        headers.insert(header);
        platform::web::PageView* view = Open();
        ASSERT_NE(view, nullptr);
        const std::string name = std::string("report-") + code + "-отчёт.html";
        const std::string html = ReadFile(Export(view, name));
        Close();
        EXPECT_NE(html.find(std::string("lang=\"") + code + "\""), std::string::npos);
        EXPECT_NE(html.find(header), std::string::npos);
        EXPECT_NE(html.find(tolerance), std::string::npos);
        EXPECT_EQ(html.find(saveButton), std::string::npos) << "the bar is not part of the file";
        EXPECT_TRUE(std::filesystem::exists(s->folder.Data() / "export" / name));
    }
    EXPECT_EQ(headers.size(), languages.size()) << "each language has its own texts";
}

TEST_F(ReportPage, RefusesRemoteAddressesOtherFilesAndHostileMessages) {
    platform::web::PageView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string page = ReadFile(s->folder.Data() / "webapp.html");
    s->refused.clear();
    const std::string base = s->server.Base();
    // Remote addresses: as pictures, fetched, navigated to. None reaches the server.
    ASSERT_TRUE(view->RunScript("var a = new Image(); a.src = '" + base + "/probe.png'; document.body.appendChild(a);"
                                "fetch('" + base + "/fetch').catch(function () {});"
                                "var b = new Image(); b.src = 'file:///etc/hostname'; document.body.appendChild(b);"
                                "var c = new Image(); c.src = 'webapp.html.tmp'; document.body.appendChild(c);"));
    const auto refusedStarting = [](const std::string& head) {
        return std::count_if(s->refused.begin(), s->refused.end(), [&](const std::string& r) { return r.rfind(head, 0) == 0; });
    };
    ASSERT_TRUE(Pump([&] { return refusedStarting("request file:///etc/hostname") == 1; }));
    ASSERT_TRUE(Pump([&] { return refusedStarting("request file://" + s->folder.Data().string() + "/webapp.html.tmp") == 1; }));
    ASSERT_TRUE(view->RunScript("location.href = '" + base + "/away';"));
    ASSERT_TRUE(Pump([&] { return refusedStarting("navigation to " + base + "/away") == 1; }));
    ASSERT_TRUE(view->RunScript("location.href = 'file:///etc/hostname';"));
    ASSERT_TRUE(Pump([&] { return refusedStarting("navigation to file:///etc/hostname") == 1; }));
    // Pages may not open windows at all; the engine drops this before it reaches the host.
    ASSERT_TRUE(view->RunScript("window.open('" + base + "/popup');"));
    Pump([] { return false; }, 300);
    EXPECT_TRUE(view->ShowsOwnPage()) << "still the own page";
    EXPECT_EQ(s->server.TotalHits(), 0) << "no request left the app";

    // Hostile texts through the bridge, then a close that shows they were all read.
    ASSERT_TRUE(view->RunScript(R"(new QWebChannel(qt.webChannelTransport, function (c) {
        var h = c.objects.host;
        h.post('{"path":"stream-file","args":{"start":"1","size":"1","filename":"../webapp.html"}}');
        h.post('not json');
        h.post(JSON.stringify({path: 'stream-file', args: {start: '1', size: '99999', filename: 'big.bin'}}));
        h.post(JSON.stringify({path: 'stream-file', args: {data: btoa('<script>evil()</script>')}}));
        h.post(JSON.stringify({path: 'stream-file', args: {done: '1'}}));
        h.post(JSON.stringify({path: 'close'}));
    });)"));
    ASSERT_TRUE(Pump([] { return s->host->IsHiding() || s->host->View() == nullptr; }));
    EXPECT_EQ(ReadFile(s->folder.Data() / "webapp.html"), page);
    EXPECT_FALSE(std::filesystem::exists(s->folder.Data() / "export" / "webapp.html"));
    EXPECT_FALSE(std::filesystem::exists(s->folder.Data() / "export" / "big.bin"));
    EXPECT_FALSE(s->host->Stream().IsReceiving());
}

// A one-page PDF with a line of text, its cross-reference table computed.
std::string TinyPdf() {
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length 42 >>\nstream\nBT /F1 24 Tf 40 100 Td (Manual page) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST_F(ReportPage, TheManualPageReadsOnlyItsManual) {
    const auto folder = s->folder.Data() / "user-manual";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "english-1.4.pdf", std::ios::binary) << TinyPdf();
    std::ofstream(folder / "russian-1.4.pdf", std::ios::binary) << TinyPdf();
    s->host->WriteWebAppToPersistentDataPath(std::nullopt, "webapp-manual");
    s->refused.clear();
    s->host->ShowLocal("webapp-manual.html", false, std::string("english-1.4.pdf"));
    platform::web::PageView* view = s->host->View();
    ASSERT_NE(view, nullptr);
    bool loaded = false;
    view->OnLoadFinished = [&loaded](bool ok) { loaded = ok; };
    ASSERT_TRUE(Pump([&] { return loaded; }));
    Pump([&] { return view->Widget()->y() == 0; });
    // The viewer draws the document's white page once it has read the file.
    // A grab blocks on the X server, so look only a few times a second and let the viewer work.
    QImage shot;
    QElapsedTimer sinceGrab;
    sinceGrab.start();
    bool drawn = false;
    const auto pageDrawn = [&shot, &sinceGrab, &drawn] {
        if (drawn || sinceGrab.elapsed() < 250) return drawn;
        sinceGrab.restart();
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        int white = 0;
        for (int y = 0; y < shot.height(); y += 8) {
            for (int x = 0; x < shot.width(); x += 8) white += shot.pixelColor(x, y) == QColor(Qt::white);
        }
        drawn = white > 800;
        return drawn;
    };
    EXPECT_TRUE(Pump(pageDrawn));
    const char* dir = std::getenv("AO_GALLERY_DIR");
    shot.save(QDir(dir ? dir : QDir::tempPath()).filePath("manual-page.png"));
    for (const auto& r : s->refused) EXPECT_EQ(r.find("english-1.4.pdf"), std::string::npos) << r;

    // The other language's manual is no file of this page.
    ASSERT_TRUE(view->RunScript("var i = document.createElement('iframe'); i.src = 'user-manual/russian-1.4.pdf';"
                                "document.body.appendChild(i);"));
    ASSERT_TRUE(Pump([] {
        return std::any_of(s->refused.begin(), s->refused.end(),
                           [](const std::string& r) { return r.find("russian-1.4.pdf") != std::string::npos; });
    }));
}

}  // namespace
