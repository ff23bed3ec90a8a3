/*
 * Hands each platform log line to a QLoggingCategory named after the line's category, creating it
 * on first use and keeping it for later lines. Qt's filter rules then decide per category and
 * level whether the text goes out.
 */
#include "platform/qt/qt_log_sink.h"

#include <QLoggingCategory>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/log.h"

namespace platform {

namespace {
std::mutex g_mutex;
// std::map nodes do not move: the category keeps a pointer to its key's text.
std::map<std::string, std::unique_ptr<QLoggingCategory>> g_categories;

QLoggingCategory& CategoryFor(const std::string& name) {
    // The lock covers the lookup only. The returned reference stays good after it, because no
    // entry is ever erased.
    std::lock_guard lock(g_mutex);
    auto it = g_categories.find(name);
    if (it == g_categories.end()) {
        // The key must be in the map before the category is made, since the category points at the
        // stored text, not at the caller's string.
        it = g_categories.emplace(name, nullptr).first;
        it->second = std::make_unique<QLoggingCategory>(it->first.c_str());
    }
    return *it->second;
}
}  // namespace

void InstallQtLogSink() {
    Log::SetSink([](const LogLine& line) {
        QLoggingCategory& category = CategoryFor(line.Category.empty() ? std::string("app") : line.Category);
        const QString text = QString::fromStdString(line.Text);
        // A QMessageLogger built by hand does not consult the category, so the filter rules work
        // only through these checks.
        switch (line.Level) {
            case LogLevel::Info:
                if (category.isInfoEnabled()) QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info().noquote() << text;
                break;
            case LogLevel::Warning:
                if (category.isWarningEnabled()) QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning().noquote() << text;
                break;
            case LogLevel::Error:
                if (category.isCriticalEnabled()) QMessageLogger(nullptr, 0, nullptr, category.categoryName()).critical().noquote() << text;
                break;
        }
    });
}

void RemoveQtLogSink() { Log::SetSink({}); }

}  // namespace platform
