// Time from starting a process to its first picture on screen: the app against a bare widgets
// window of the same size, started in turn on the same display, several times each; the medians
// and their ratio are reported. Both print "first-frame" once their first picture has gone to the
// screen and end. Needs a display (DISPLAY, or QT_QPA_PLATFORM=offscreen for a rough figure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from the spawn to the "first-frame" line, or none when it never came.
std::optional<double> TimeToFirstFrame(const char* program, const std::vector<std::string>& extraEnv) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& e : extraEnv) envStrings.push_back(e);
    std::vector<char*> env;
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string seen;
    std::optional<double> ms;
    const auto deadline = start + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find("first-frame") != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    close(out[0]);
    // Only the start is measured: the process is not left to shut down.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        state.SkipWithError("no display: set DISPLAY (or QT_QPA_PLATFORM=offscreen)");
        return;
    }
    // The app's data in a folder of its own, made by a first start (the agreement is then shown
    // on every start, as on a fresh machine until it is accepted).
    const auto data = std::filesystem::temp_directory_path() / ("ao-start-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    const std::vector<std::string> appEnv = {"HOME=" + data.string(), "XDG_DATA_HOME=" + (data / "share").string(),
                                             "XDG_CONFIG_HOME=" + (data / "config").string(),
                                             "XDG_CACHE_HOME=" + (data / "cache").string(), "AO_QUIT_AFTER_FIRST_FRAME=1"};
    const int runs = static_cast<int>(state.range(0));
    std::vector<double> bare, app;
    bool failed = false;
    for (auto _ : state) {
        TimeToFirstFrame(AO_APP_EXE, appEnv);  // the data folder, caches and the page cache warmed
        TimeToFirstFrame(AO_BARE_WINDOW_EXE, {});
        for (int i = 0; i < runs && !failed; ++i) {
            auto b = TimeToFirstFrame(AO_BARE_WINDOW_EXE, {});
            auto a = TimeToFirstFrame(AO_APP_EXE, appEnv);
            failed = !a || !b;
            if (!failed) {
                bare.push_back(*b);
                app.push_back(*a);
            }
        }
    }
    std::filesystem::remove_all(data);
    if (failed || bare.empty()) {
        state.SkipWithError("a process ended or timed out before its first frame");
        return;
    }
    state.counters["bare_window_ms"] = Median(bare);
    state.counters["app_ms"] = Median(app);
    state.counters["ratio_to_bare_window"] = Median(app) / Median(bare);
    state.counters["runs"] = static_cast<double>(bare.size());
    // The machine is shared: how loaded it was tells how far to trust the figures.
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_average_1min"] = load[0];
}
BENCHMARK(BM_StartToFirstFrame)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
