#pragma once
// The resident memory of this process and of the processes below it, read from /proc: the web
// engine starts its launchers (zygotes) as this process's children, and they fork its renderers.
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace process_memory {

// A field of /proc/<pid>/status or smaps_rollup in KiB, 0 when the process is gone.
inline double FieldKiB(const std::string& file, const std::string& field) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1);
    }
    return 0;
}

struct Child {
    std::string Pid;
    // Started by this process (the engine's launchers); the others are forked by them.
    bool Launcher = false;
};

inline std::vector<Child> Descendants() {
    std::map<std::string, std::string> parentOf;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            const std::string pid = e->d_name;
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat("/proc/" + pid + "/stat");
            std::string text;
            std::getline(stat, text);
            const auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            parentOf[pid] = ppid;
        }
        closedir(proc);
    }
    const std::string self = std::to_string(getpid());
    std::vector<Child> out;
    std::vector<std::string> below{self};
    for (size_t i = 0; i < below.size(); ++i) {
        for (const auto& [pid, ppid] : parentOf) {
            if (ppid != below[i]) continue;
            below.push_back(pid);
            out.push_back({pid, ppid == self});
        }
    }
    return out;
}

inline int Renderers() {
    const auto children = Descendants();
    return static_cast<int>(std::count_if(children.begin(), children.end(), [](const Child& c) { return !c.Launcher; }));
}

struct Memory {
    double AppMiB = 0, RenderersMiB = 0, LaunchersMiB = 0, LaunchersPssMiB = 0;
    int Renderers = 0;
};

inline Memory Measure() {
    Memory m;
    m.AppMiB = FieldKiB("/proc/self/status", "VmRSS") / 1024.0;
    for (const auto& child : Descendants()) {
        const double rss = FieldKiB("/proc/" + child.Pid + "/status", "VmRSS") / 1024.0;
        if (child.Launcher) {
            m.LaunchersMiB += rss;
            m.LaunchersPssMiB += FieldKiB("/proc/" + child.Pid + "/smaps_rollup", "Pss") / 1024.0;
        } else if (rss > 0) {
            m.RenderersMiB += rss;
            ++m.Renderers;
        }
    }
    return m;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace process_memory
