// Resident memory of the app around its report page: the alignment scene in the app's window (the
// 3D view under the panels, demo units) with its report host over the real web engine, as a user
// sees it. The app's and the engine children's memory on the home screen before the first visit,
// on the page and after leaving it, for a few visits; the first visit's figures and the medians of
// the later ones. The report host alone, with a reference that keeps the freed memory, is measured
// in report_memory_bench.cpp. Needs an X server (DISPLAY).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "bench/screens_report/process_memory.h"
#include "platform/qt/app_host.h"
#include "platform/qt/web/page_view.h"
#include "screens/report/web_app.h"
#include "tests/support/app_driver/app_driver.h"

namespace {

using namespace process_memory;

void StartApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the web engine cannot be shut down and started again in one process.
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("QT_SCALE_FACTOR");
        if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        // The app's data folder (its pages, settings) is the benchmark's own.
        static QTemporaryDir data(QDir::temp().filePath("ao-report-bench-XXXXXX"));
        if (data.isValid()) setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
        auto* created = new QApplication(argc, argv);
        platform::AppHost::InstallAppFont();
        return created;
    }();
    (void)app;
}

// Qt's events run (the engine works in real time) and the app's frames tick every 5 ms of them.
template <class Pred>
bool Pump(Journey::AppDriver& app, Pred pred, int maxMs = 60000) {
    if (pred()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        app.RunFrames(1);
        if (pred()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
    loop.exec();
    return pred();
}

// Opens the report as its buttons do and waits until it has loaded and slid in, then lets the
// engine draw it; the milliseconds to the loaded page, or a negative number when it did not load.
double Open(Journey::AppDriver& app, WebApp& web) {
    QElapsedTimer took;
    took.start();
    web.ShowReport();
    platform::web::PageView* view = web.View();
    if (!view) return -1;
    bool loaded = false;
    double loadedMs = -1;
    auto init = view->OnLoadFinished;
    view->OnLoadFinished = [&, init](bool ok) {
        if (init) init(ok);
        if (ok && !loaded) loadedMs = static_cast<double>(took.elapsed());
        loaded = loaded || ok;
    };
    const bool shown = Pump(app, [&] { return loaded && view->Widget()->y() == 0; });
    Pump(app, [] { return false; }, 1500);
    if (web.View() == view) view->OnLoadFinished = init;
    return shown ? loadedMs : -1;
}

// Leaves the page and waits until its view is gone, its renderer has ended and the host has given
// the freed memory back.
bool Leave(Journey::AppDriver& app, WebApp& web) {
    web.Hide();
    const bool gone = Pump(app, [&] { return web.View() == nullptr; });
    const bool ended = Pump(app, [] { return Renderers() == 0; }, 20000);
    const int64_t released = app.Clock().NowMs() + Libraries::WebView::RELEASE_DELAY_MS;
    Pump(app, [&] { return app.Clock().NowMs() > released; });
    Pump(app, [] { return false; }, 300);
    return gone && ended;
}

void BM_AppReportPageMemory(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: set DISPLAY (the 3D view and the web engine draw on an X server)");
        return;
    }
    StartApplication();
    const int visits = static_cast<int>(state.range(0));
    Memory before, firstOn, firstAfter;
    double firstOpenMs = 0;
    std::vector<double> onApp, onRenderers, afterApp, openMs;
    const char* failed = nullptr;
    for (auto _ : state) {
        Journey::AppDriver app;
        if (!app.Start() || !app.AcceptAgreement() || !app.WaitSideBarInPlace()) {
            failed = "the app did not come to its home screen";
            break;
        }
        // The window paints as the app's does: the engine's compositing is part of its memory.
        app.HoldPaints(false);
        Pump(app, [] { return false; }, 1000);
        WebApp* web = WebApp::Instance();
        if (!web) {
            failed = "the app has no report host";
            break;
        }
        before = Measure();
        for (int i = 0; i < visits && !failed; ++i) {
            const double opened = Open(app, *web);
            const Memory on = Measure();
            if (opened < 0 || !Leave(app, *web)) failed = "the report page did not load, or its renderer did not end";
            const Memory after = Measure();
            if (i == 0) {
                firstOpenMs = opened;
                firstOn = on;
                firstAfter = after;
                continue;
            }
            openMs.push_back(opened);
            onApp.push_back(on.AppMiB);
            onRenderers.push_back(on.RenderersMiB);
            afterApp.push_back(after.AppMiB);
        }
    }
    if (failed) {
        state.SkipWithError(failed);
        return;
    }
    state.counters["before_app_rss_mib"] = before.AppMiB;
    state.counters["first_open_ms"] = firstOpenMs;
    state.counters["first_on_app_rss_mib"] = firstOn.AppMiB;
    state.counters["first_on_renderers_rss_mib"] = firstOn.RenderersMiB;
    state.counters["first_after_app_rss_mib"] = firstAfter.AppMiB;
    state.counters["first_after_renderers"] = firstAfter.Renderers;
    state.counters["later_open_ms"] = Median(openMs);
    state.counters["later_on_app_rss_mib"] = Median(onApp);
    state.counters["later_on_renderers_rss_mib"] = Median(onRenderers);
    state.counters["later_after_app_rss_mib"] = Median(afterApp);
    state.counters["after_launchers_rss_mib"] = firstAfter.LaunchersMiB;
    state.counters["after_launchers_pss_mib"] = firstAfter.LaunchersPssMiB;
    state.counters["peak_app_rss_mib"] = FieldKiB("/proc/self/status", "VmHWM") / 1024.0;
    state.counters["visits"] = visits;
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_average_1min"] = load[0];
}
BENCHMARK(BM_AppReportPageMemory)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
