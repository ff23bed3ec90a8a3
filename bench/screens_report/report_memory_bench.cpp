// Resident memory around the report page in the real web engine: this process's and its web
// engine children's, before the first visit, on the page (loaded, slid in, drawn) and after it is
// left (slid out, its engine objects deleted, its renderer ended and the freed memory given back).
// Several visits in a row, as a user goes back and forth; the first visit's figures and the
// medians of the later ones are reported, with how long each took to open. The later visits
// alternate with a reference: the host that leaves the freed memory with the allocator, as it did
// before it gave it back ("kept_" figures). The engine's launchers
// (zygotes) stay while the engine does: they are counted apart, with their proportional set
// (most of their pages are the engine library's, shared with this process). Needs an X server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "bench/screens_report/process_memory.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/web/page_view.h"
#include "screens/report/report_host.h"
#include "screens/report/report_images.h"
#include "screens/report/web_app.h"

namespace {

using namespace process_memory;

QApplication& XcbApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the web engine cannot be shut down and started again in one process.
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

QImage Solid(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

class ReportVisits {
public:
    ReportVisits() {
        root.setStyleSheet("background: #000000;");
        root.setGeometry(0, 0, 1280, 800);
        root.show();
        Libraries::WebView::Platform p;
        p.DataFolder = folder.Data();
        p.Root = &root;
        p.CreateView = [](QWidget* parent) { return platform::web::CreateWebEnginePageView(parent); };
        p.LoadPage = Report::LoadPageResource;
        p.ReleaseMemory = [this] {
            if (release) platform::web::ReleaseFreedMemory();
        };
        host = std::make_unique<WebApp>(std::move(p));
        host->Initialize();
        // Pictures of the sizes the stand renders.
        Report::SaveJpeg(Solid(800, 450, QColor(70, 90, 120)), folder.Data() / Report::ReportImages::SETUP_IMAGE, 90);
        for (const char* name : {Report::ReportImages::HORIZONTAL_IMAGE, Report::ReportImages::VERTICAL_IMAGE}) {
            Report::ReportImages::MergeAndSave({Solid(1200, 800, Qt::darkGray), Solid(1200, 800, Qt::gray)},
                                               folder.Data() / name, Report::ReportImages::SPRITE_SCALE);
        }
        Pump([] { return false; }, 500);
    }

    // Qt's events run (the engine works in real time) and the frame loop ticks every 5 ms of them.
    template <class Pred>
    bool Pump(Pred pred, int maxMs = 60000) {
        if (pred()) return true;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            clock.Tick();
            if (pred()) loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
        loop.exec();
        return pred();
    }

    // Opens the report and waits until it has its data and has slid in, then lets the engine draw
    // it; the milliseconds to the page's data, or a negative number when it did not load.
    double Open() {
        QElapsedTimer took;
        took.start();
        host->ShowReport();
        platform::web::PageView* view = host->View();
        if (!view) return -1;
        bool loaded = false;
        double loadedMs = -1;
        auto init = view->OnLoadFinished;
        view->OnLoadFinished = [&, init](bool ok) {
            if (init) init(ok);
            if (ok && !loaded) loadedMs = static_cast<double>(took.elapsed());
            loaded = loaded || ok;
        };
        const bool shown = Pump([&] { return loaded && view->Widget()->y() == 0; });
        Pump([] { return false; }, 1500);
        if (host->View() == view) view->OnLoadFinished = init;
        return shown ? loadedMs : -1;
    }

    // Leaves the page and waits until its view is gone, its renderer has ended and the host has
    // given the freed memory back.
    bool Leave() {
        host->Hide();
        const bool gone = Pump([this] { return host->View() == nullptr; });
        const bool ended = Pump([] { return Renderers() == 0; }, 20000);
        const int64_t released = clock.NowMs() + Libraries::WebView::RELEASE_DELAY_MS;
        Pump([&] { return clock.NowMs() > released; });
        Pump([] { return false; }, 300);
        return gone && ended;
    }

    bool release = true;
    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    QWidget root;
    std::unique_ptr<WebApp> host;
};

void BM_ReportPageMemory(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: set DISPLAY (the web engine draws on an X server)");
        return;
    }
    XcbApp();
    const int visits = static_cast<int>(state.range(0));
    Memory before, firstOn, firstAfter;
    double firstOpenMs = 0;
    std::vector<double> onApp, onRenderers, afterApp, afterRenderers, afterLaunchers, afterLaunchersPss, openMs, keptAfterApp;
    bool failed = false;
    for (auto _ : state) {
        ReportVisits report;
        before = Measure();
        for (int i = 0; i < 1 + 2 * visits && !failed; ++i) {
            report.release = i % 2 == 0;
            const double opened = report.Open();
            const Memory on = Measure();
            failed = opened < 0 || !report.Leave();
            const Memory after = Measure();
            if (i == 0) {
                firstOpenMs = opened;
                firstOn = on;
                firstAfter = after;
                continue;
            }
            if (!report.release) {
                keptAfterApp.push_back(after.AppMiB);
                continue;
            }
            openMs.push_back(opened);
            onApp.push_back(on.AppMiB);
            onRenderers.push_back(on.RenderersMiB);
            afterApp.push_back(after.AppMiB);
            afterRenderers.push_back(after.RenderersMiB);
            afterLaunchers.push_back(after.LaunchersMiB);
            afterLaunchersPss.push_back(after.LaunchersPssMiB);
        }
    }
    if (failed) {
        state.SkipWithError("the report page did not load, or its renderer did not end after it was left");
        return;
    }
    state.counters["before_app_rss_mib"] = before.AppMiB;
    state.counters["first_open_ms"] = firstOpenMs;
    state.counters["first_on_app_rss_mib"] = firstOn.AppMiB;
    state.counters["first_on_renderers_rss_mib"] = firstOn.RenderersMiB;
    state.counters["first_on_launchers_rss_mib"] = firstOn.LaunchersMiB;
    state.counters["first_after_app_rss_mib"] = firstAfter.AppMiB;
    state.counters["first_after_renderers"] = firstAfter.Renderers;
    state.counters["later_open_ms"] = Median(openMs);
    state.counters["later_on_app_rss_mib"] = Median(onApp);
    state.counters["later_on_renderers_rss_mib"] = Median(onRenderers);
    state.counters["later_after_app_rss_mib"] = Median(afterApp);
    state.counters["later_after_renderers_rss_mib"] = Median(afterRenderers);
    state.counters["kept_after_app_rss_mib"] = Median(keptAfterApp);
    state.counters["after_launchers_rss_mib"] = Median(afterLaunchers);
    state.counters["after_launchers_pss_mib"] = Median(afterLaunchersPss);
    state.counters["peak_app_rss_mib"] = FieldKiB("/proc/self/status", "VmHWM") / 1024.0;
    state.counters["visits"] = 1 + 2 * visits;
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_average_1min"] = load[0];
}
BENCHMARK(BM_ReportPageMemory)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
