#pragma once
// Developer log file in the data folder's "Logs" folder. Any thread may log.
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/failure.h"

namespace Libraries {

class FileLogger {
public:
    static void Initialize(const std::string& fileName = "", bool append = true);
    static void SetFile(const std::string& fileName, bool append);
    static void Log(const std::string& message);
    static void Log(const FailurePtr& failure, int lineNumber = 0, const std::string& caller = "");
    static void LogException(const std::exception& exception);

    static std::filesystem::path LogFilePath();
    static bool Enabled();
    static void SetEnabled(bool enabled);
    // Forgets the chosen file (tests).
    static void Reset();

    // Local time in ISO 8601 round-trip form: 2026-01-01T09:30:00.0000000+01:00.
    static std::string RoundTripTime();

private:
    static void WriteLine(const std::string& line);
    static std::mutex WriteLock;
};

}  // namespace Libraries
