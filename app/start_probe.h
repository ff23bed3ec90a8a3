#pragma once
// Start-up measurement, for the start-up benchmark: launched with AO_START_PROBE set to the
// launch time (steady clock, ms), the app prints "home-picture <ms>" once the first picture with
// the home screen in it is on screen. From then on it posts an event to the GUI thread every
// few milliseconds, as input would come, and times each answer; once the start has settled (the
// frame loop idle for a while, a few seconds after that picture) it prints
// "interactive <ms> longest-stall <ms> peak-rss-mib <MiB>" and quits. Interactive is the later
// of the home picture and the end of the last answer slower than 100 ms.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <thread>

namespace platform {
class AppHost;
}

class StartProbe : public QObject {
public:
    // Null unless the variable is set.
    static StartProbe* InstallIfAsked(platform::AppHost& host);
    ~StartProbe() override;

    static constexpr int64_t SLOW_ANSWER_MS = 100;
    static constexpr int64_t PING_INTERVAL_MS = 5;
    static constexpr int64_t WATCH_AT_LEAST_MS = 3000;
    static constexpr int64_t SETTLED_IDLE_MS = 500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StartProbe(platform::AppHost& host, int64_t launchMs);
    void Answer(int64_t postedMs);
    void Finish();
    static int64_t NowMs();

    platform::AppHost& _host;
    int64_t _launchMs;
    int64_t _homePictureMs = -1;
    bool _homePainted = false;
    int64_t _lastSlowEndMs = -1;
    int64_t _longestMs = 0;
    int64_t _idleSinceMs = -1;
    bool _finished = false;
    std::atomic<bool> _outstanding{false};
    std::atomic<bool> _stop{false};
    std::thread _pinger;
};
