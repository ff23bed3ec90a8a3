// Start-up as a user waits for it: the app from its launch to the home screen's first picture
// and to the home screen answering input (an event posted every few milliseconds answered within
// 100 ms from then on), beside two references started in turn with it on the same display: a
// bare widgets window of the same size (its first picture) and a bare QQuickWidget showing a
// Qt Quick 3D scene with the app's lights, 280 models and a few widget bars (its first full
// picture). Rounds alternate the programs (the app and the 3D reference each twice: with the
// data folder and caches of an earlier launch, and as a first launch); the medians and their
// ratios are reported, with the peak memory of the app and of the 3D reference once they have
// settled. Needs a display (DISPLAY; the 3D reference renders only on xcb).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int64_t SteadyMs(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// What a started program said: each line's first word with the milliseconds from the launch to
// the line, and the line's words after it.
struct Said {
    std::map<std::string, double> AtMs;
    std::map<std::string, std::vector<std::string>> Words;
    bool Has(const std::string& key) const { return AtMs.count(key) > 0; }
    // The number after a word of the line that starts with key.
    std::optional<double> Value(const std::string& key, const std::string& word) const {
        auto it = Words.find(key);
        if (it == Words.end()) return std::nullopt;
        const auto& w = it->second;
        for (size_t i = 0; i + 1 < w.size(); ++i) {
            if (w[i] == word) return std::atof(w[i + 1].c_str());
        }
        return std::nullopt;
    }
};

// Starts the program and reads its output until the line that starts with lastKey (or 60 s),
// then ends it. The launch time goes along in AO_START_PROBE for a program that reports its own.
Said Run(const char* program, std::vector<std::string> extraEnv, const std::string& lastKey) {
    Said said;
    int out[2];
    if (pipe(out) != 0) return said;
    const auto start = Clock::now();
    extraEnv.push_back("AO_START_PROBE=" + std::to_string(SteadyMs(start)));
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
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return said;
    }
    std::string pending;
    const auto deadline = start + std::chrono::seconds(60);
    bool done = false;
    while (!done && Clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        const double at = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            std::istringstream line(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            std::string key, word;
            if (!(line >> key)) continue;
            said.AtMs.emplace(key, at);
            auto& words = said.Words[key];
            while (line >> word) words.push_back(word);
            done = done || key == lastKey;
        }
    }
    close(out[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return said;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_AppStart(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: set DISPLAY (the 3D reference renders only on an X server)");
        return;
    }
    // The app's data in a folder of its own, made by a first start (the agreement is then shown
    // on every start, as on a fresh machine until it is accepted).
    const auto data = std::filesystem::temp_directory_path() / ("ao-start-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    auto envIn = [](const std::filesystem::path& folder) {
        return std::vector<std::string>{"HOME=" + folder.string(), "XDG_DATA_HOME=" + (folder / "share").string(),
                                        "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                        "XDG_CACHE_HOME=" + (folder / "cache").string()};
    };
    const std::vector<std::string> appEnv = envIn(data);
    const int runs = static_cast<int>(state.range(0));
    std::vector<double> bare, reference, referenceRss, home, interactive, stall, appRss, freshInteractive, freshStall, freshReference;
    bool failed = false;
    for (auto _ : state) {
        // The data folder, caches and the page cache warmed.
        Run(AO_APP_EXE, appEnv, "interactive");
        Run(AO_QUICK3D_REFERENCE_EXE, {}, "peak-rss-mib");
        Run(AO_BARE_WINDOW_EXE, {}, "first-frame");
        for (int i = 0; i < runs && !failed; ++i) {
            const Said b = Run(AO_BARE_WINDOW_EXE, {}, "first-frame");
            const Said r = Run(AO_QUICK3D_REFERENCE_EXE, {}, "peak-rss-mib");
            const Said a = Run(AO_APP_EXE, appEnv, "interactive");
            failed = !b.Has("first-frame") || !r.Has("full-picture") || !a.Has("home-picture") || !a.Has("interactive");
            if (failed) break;
            bare.push_back(b.AtMs.at("first-frame"));
            reference.push_back(r.AtMs.at("full-picture"));
            const auto& rss = r.Words.at("peak-rss-mib");
            referenceRss.push_back(rss.empty() ? 0 : std::atof(rss[0].c_str()));
            home.push_back(a.AtMs.at("home-picture"));
            // The app times these itself from the launch it was given.
            const auto& w = a.Words.at("interactive");
            interactive.push_back(w.empty() ? 0 : std::atof(w[0].c_str()));
            stall.push_back(a.Value("interactive", "longest-stall").value_or(0));
            appRss.push_back(a.Value("interactive", "peak-rss-mib").value_or(0));
            // A first launch: no data folder and no caches yet (the shaders and the media
            // plugins' registry are made anew).
            const auto fresh = data / ("fresh-" + std::to_string(i));
            const Said f = Run(AO_APP_EXE, envIn(fresh), "interactive");
            std::filesystem::remove_all(fresh);
            if (f.Has("interactive")) {
                const auto& fw = f.Words.at("interactive");
                freshInteractive.push_back(fw.empty() ? 0 : std::atof(fw[0].c_str()));
                freshStall.push_back(f.Value("interactive", "longest-stall").value_or(0));
            }
            // The 3D reference's first launch too: with no cache it compiles its shaders anew, as
            // the app does, so the first launches compare like with like.
            const auto freshRef = data / ("fresh-reference-" + std::to_string(i));
            const Said fr = Run(AO_QUICK3D_REFERENCE_EXE, envIn(freshRef), "peak-rss-mib");
            std::filesystem::remove_all(freshRef);
            if (fr.Has("full-picture")) freshReference.push_back(fr.AtMs.at("full-picture"));
        }
    }
    std::filesystem::remove_all(data);
    if (failed || bare.empty()) {
        state.SkipWithError("a program ended or timed out before it reported");
        return;
    }
    state.counters["bare_window_first_picture_ms"] = Median(bare);
    state.counters["quick3d_reference_full_picture_ms"] = Median(reference);
    state.counters["app_home_picture_ms"] = Median(home);
    state.counters["app_interactive_ms"] = Median(interactive);
    state.counters["app_longest_stall_ms"] = Median(stall);
    state.counters["ratio_home_picture_to_bare_window"] = Median(home) / Median(bare);
    state.counters["ratio_interactive_to_quick3d_reference"] = Median(interactive) / Median(reference);
    if (!freshInteractive.empty()) {
        state.counters["first_launch_interactive_ms"] = Median(freshInteractive);
        state.counters["first_launch_longest_stall_ms"] = Median(freshStall);
        state.counters["ratio_first_launch_interactive_to_quick3d_reference"] = Median(freshInteractive) / Median(reference);
    }
    if (!freshInteractive.empty() && !freshReference.empty()) {
        state.counters["quick3d_reference_first_launch_full_picture_ms"] = Median(freshReference);
        state.counters["ratio_first_launch_interactive_to_reference_first_launch"] = Median(freshInteractive) / Median(freshReference);
    }
    state.counters["app_peak_rss_mib"] = Median(appRss);
    state.counters["quick3d_reference_peak_rss_mib"] = Median(referenceRss);
    state.counters["ratio_peak_rss_to_quick3d_reference"] = Median(referenceRss) > 0 ? Median(appRss) / Median(referenceRss) : 0;
    state.counters["runs"] = static_cast<double>(bare.size());
    // The machine is shared: how loaded it was tells how far to trust the figures.
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_average_1min"] = load[0];
}
BENCHMARK(BM_AppStart)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
