/*
 * Appends time-stamped lines to one log file, picked at the first message or named through
 * Initialize or SetFile. The Log overloads and LogException check the enabled flag, run Initialize
 * so that a path exists, then hand one finished line to WriteLine. WriteLine opens and closes the
 * file for each line, so nothing stays buffered between calls. A file that cannot be written
 * reaches the caller as an exception.
 */
#include "core/diagnostics/file_logger.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/app_paths.h"
#include "core/utils/string_utils.h"

namespace Libraries {

std::mutex FileLogger::WriteLock;

namespace {
bool g_initialized = false;
bool g_enabled = true;
std::filesystem::path g_logFilePath;

std::tm LocalNow(std::chrono::system_clock::time_point now) {
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
}  // namespace

std::string FileLogger::RoundTripTime() {
    auto now = std::chrono::system_clock::now();
    std::tm tm = LocalNow(now);
    auto sinceEpoch = now.time_since_epoch();
    // Counts 100 ns steps within the current second: 1.5 s after the epoch is 15000000 steps, and
    // the remainder by 10000000 is 5000000, printed as .5000000.
    auto ticks = (std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100) % 10000000;
    long off = tm.tm_gmtoff;
    char sign = off < 0 ? '-' : '+';
    // The sign is printed on its own, so the offset must be positive before it is split: -19800 s
    // gives '-', 5 and 30, hence -05:30.
    if (off < 0) off = -off;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%c%02ld:%02ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(ticks), sign,
                  off / 3600, (off % 3600) / 60);
    return buf;
}

void FileLogger::Initialize(const std::string& fileName, bool append) {
    // The first successful call decides the file; later names are ignored until SetFile or Reset
    // clears the flag.
    if (g_initialized) return;
    auto folder = AppPaths::DataFolder() / "Logs";
    std::filesystem::create_directories(folder);
    std::string name = fileName;
    if (StringUtils::IsBlank(name)) {
        std::tm tm = LocalNow(std::chrono::system_clock::now());
        char buf[64];
        std::strftime(buf, sizeof buf, "log_%Y%m%d_%H%M%S.txt", &tm);
        name = buf;
    }
    g_logFilePath = folder / name;
    if (!append && std::filesystem::exists(g_logFilePath)) std::filesystem::remove(g_logFilePath);
    // Set only once the folder and path are ready, so that after a failure above the next call
    // tries again.
    g_initialized = true;
    WriteLine("--- Log started " + RoundTripTime() + " ---");
}

void FileLogger::SetFile(const std::string& fileName, bool append) {
    g_initialized = false;
    Initialize(fileName, append);
}

void FileLogger::Log(const std::string& message) {
    if (!g_enabled) return;
    Initialize();
    WriteLine("[INFO] " + RoundTripTime() + " " + message);
}

void FileLogger::Log(const FailurePtr& failure, int lineNumber, const std::string& caller) {
    if (!g_enabled) return;
    Initialize();
    std::string text = failure ? Failure::ToFailureString(failure, lineNumber, caller) : "Failure: <null>";
    WriteLine("[FAILURE] " + RoundTripTime() + " " + text);
}

void FileLogger::LogException(const std::exception& exception) {
    if (!g_enabled) return;
    Initialize();
    WriteLine("[EXCEPTION] " + RoundTripTime() + " " + exception.what());
}

std::filesystem::path FileLogger::LogFilePath() { return g_logFilePath; }
bool FileLogger::Enabled() { return g_enabled; }
void FileLogger::SetEnabled(bool enabled) { g_enabled = enabled; }
void FileLogger::Reset() {
    // The enabled flag is kept; the next message chooses a file anew.
    g_initialized = false;
    g_logFilePath.clear();
}

void FileLogger::WriteLine(const std::string& line) {
    std::lock_guard lock(WriteLock);
    std::ofstream out(g_logFilePath, std::ios::app | std::ios::binary);
    if (!out) throw std::runtime_error("cannot write log file " + g_logFilePath.string());
    out << line << '\n';
    // Flushing before the second check brings out write errors, such as a full disk, that the
    // buffer would otherwise hide until the stream closes.
    out.flush();
    if (!out) throw std::runtime_error("cannot write log file " + g_logFilePath.string());
}

}  // namespace Libraries
