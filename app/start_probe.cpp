/*
 * Times start-up from inside the running app, across two threads. An application-wide event filter
 * waits for the first paint that shows the home panel, then a background thread keeps posting
 * timed calls to the GUI thread. Answer() and Finish() run on the GUI thread, so only the two
 * atomic flags are shared with the pinging thread.
 */
#include "app/start_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/qt/app_host.h"
#include "screens/home/home_screen.h"
#include "screens/flow/screen_manager.h"

namespace {
// The home screen's panel is in the window (its entry may still be going on).
bool HomeShown() {
    auto* manager = BasicAlignment::ScreenManager::Instance();
    auto* home = manager ? dynamic_cast<HomeScreen*>(manager->CurrentState()) : nullptr;
    return home && home->Panel() && home->Panel()->isVisible();
}

double PeakRssMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this figure in kB, so a line with 204800 becomes 200.0 MiB.
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}
}  // namespace

StartProbe* StartProbe::InstallIfAsked(platform::AppHost& host) {
    const QByteArray launch = qgetenv("AO_START_PROBE");
    if (launch.isEmpty()) return nullptr;
    return new StartProbe(host, launch.toLongLong());
}

StartProbe::StartProbe(platform::AppHost& host, int64_t launchMs) : QObject(&host), _host(host), _launchMs(launchMs) {
    qApp->installEventFilter(this);
}

StartProbe::~StartProbe() {
    // The thread must be stopped and joined first: it posts to this object, and destroying a
    // joinable std::thread ends the process.
    _stop = true;
    if (_pinger.joinable()) _pinger.join();
    if (qApp) qApp->removeEventFilter(this);
}

int64_t StartProbe::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool StartProbe::eventFilter(QObject* watched, QEvent* event) {
    // The first paint of the window with the home screen's panel in it: queued, the call runs once
    // the picture has gone to the screen.
    if (!_homePainted && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == &_host.Window() && HomeShown()) {
        // Set before the call is queued, so further paints can't start a second thread.
        _homePainted = true;
        QMetaObject::invokeMethod(this, [this] {
            _homePictureMs = NowMs();
            std::printf("home-picture %lld\n", static_cast<long long>(_homePictureMs - _launchMs));
            std::fflush(stdout);
            // Input from here on: an event posted each few milliseconds (one at a time), timed
            // from its post to its answer.
            _pinger = std::thread([this] {
                while (!_stop) {
                    // With one call outstanding at a time, a stall shows up as one long answer
                    // instead of a backlog of late ones.
                    if (!_outstanding.exchange(true)) {
                        const int64_t posted = NowMs();
                        QMetaObject::invokeMethod(this, [this, posted] { Answer(posted); }, Qt::QueuedConnection);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(PING_INTERVAL_MS));
                }
            });
        }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void StartProbe::Answer(int64_t postedMs) {
    _outstanding = false;
    if (_finished) return;
    const int64_t now = NowMs();
    const int64_t took = now - postedMs;
    _longestMs = std::max(_longestMs, took);
    if (took > SLOW_ANSWER_MS) _lastSlowEndMs = now;
    const bool idle = _host.Loop().NextTick().kind != platform::TickDue::Kind::Now;
    if (!idle) {
        _idleSinceMs = -1;
    } else if (_idleSinceMs < 0) {
        _idleSinceMs = now;
    }
    // With the picture at 1000, a call posted at 1200 and answered at 1350 took 150 and counts as
    // slow. If the loop is idle from 3600 on, the first answer at 4100 or later finishes, and
    // interactive is 1350 less the launch time.
    if (now - _homePictureMs >= WATCH_AT_LEAST_MS && _idleSinceMs >= 0 && now - _idleSinceMs >= SETTLED_IDLE_MS) Finish();
}

void StartProbe::Finish() {
    _finished = true;
    const int64_t interactive = std::max(_homePictureMs, _lastSlowEndMs);
    std::printf("interactive %lld longest-stall %lld peak-rss-mib %.1f\n", static_cast<long long>(interactive - _launchMs),
                static_cast<long long>(_longestMs), PeakRssMiB());
    std::fflush(stdout);
    _host.Quit();
}
