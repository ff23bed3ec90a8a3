/*
 * Hands each log line to one process-wide sink, or prints it to stderr while that sink is empty; a
 * capture installs itself as the sink and restores the one it replaced.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace platform {
namespace {
// Built on first use, so code that logs during static initialisation finds it ready.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}
}  // namespace

void Log::Write(LogLevel level, const std::string& category, const std::string& text) {
    Sink sink;
    {
        // Only the copy is made under the lock; the sink runs after its release, so it can call
        // SetSink without deadlocking.
        std::lock_guard lock(SinkMutex());
        sink = CurrentSink();
    }
    LogLine line{level, category, text};
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "[%s] %s: %s\n", LevelName(level), category.c_str(), text.c_str());
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

Log::ScopedCapture::ScopedCapture() {
    _previous = SetSink([this](const LogLine& line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(line);
    });
}

// Nested captures must end in reverse order, since each puts back the sink it found.
Log::ScopedCapture::~ScopedCapture() { SetSink(std::move(_previous)); }

std::vector<LogLine> Log::ScopedCapture::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

bool Log::ScopedCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

// Counts matching lines, not occurrences: "a a" adds one for "a". The category is not searched.
size_t Log::ScopedCapture::Count(const std::string& fragment) const {
    std::lock_guard lock(_mutex);
    size_t n = 0;
    for (const auto& l : _lines)
        if (l.Text.find(fragment) != std::string::npos) ++n;
    return n;
}

void Log::ScopedCapture::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

}  // namespace platform
