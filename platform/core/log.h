#pragma once
// The platform log. Every component logs under a dotted category ("device.link.transport").
// The app plugs in the Qt sink; until then lines go to stderr. Tests capture with ScopedCapture.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
    LogLevel Level;
    std::string Category;
    std::string Text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void Info(const std::string& category, const std::string& text) { Write(LogLevel::Info, category, text); }
    static void Warning(const std::string& category, const std::string& text) { Write(LogLevel::Warning, category, text); }
    static void Error(const std::string& category, const std::string& text) { Write(LogLevel::Error, category, text); }
    static void Write(LogLevel level, const std::string& category, const std::string& text);

    // Replaces the sink; returns the previous one. An empty sink restores stderr.
    static Sink SetSink(Sink sink);

    // Collects every line written while it lives (on any thread), and keeps them off stderr.
    class ScopedCapture {
    public:
        ScopedCapture();
        ~ScopedCapture();
        ScopedCapture(const ScopedCapture&) = delete;
        ScopedCapture& operator=(const ScopedCapture&) = delete;

        std::vector<LogLine> Lines() const;
        bool Contains(const std::string& fragment) const;
        size_t Count(const std::string& fragment) const;
        void Clear();

    private:
        mutable std::mutex _mutex;
        std::vector<LogLine> _lines;
        Sink _previous;
    };
};

}  // namespace platform
