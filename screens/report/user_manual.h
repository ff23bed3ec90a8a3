#pragma once
// The user manual of the current language and version: kept as a PDF in the data folder's
// "user-manual" folder, downloaded when missing, shown in the manual page through the report
// page host. Status and progress are published as events for the manual buttons.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/download/http_downloader.h"

class UserManual {
public:
    class Btn;

public:
    enum class StatusType : int32_t { Downloading = 0, Downloaded = 1, Failed = 2 };
    static constexpr const char* MANUAL_PAGE_RESOURCE = "webapp-manual";
    static constexpr const char* LOG_CATEGORY = "report.manual";

    // A manual is a few megabytes; a server that sends far more, stalls or trickles is given up
    // on, so the download always ends.
    static constexpr int64_t MAX_MANUAL_BYTES = 100LL * 1024 * 1024;
    static constexpr int64_t DOWNLOAD_STALL_TIMEOUT_MS = 30000;
    static constexpr int64_t DOWNLOAD_TIMEOUT_MS = 300000;

    struct Config {
        std::filesystem::path DataFolder;
        // Base addresses of the manual server, tried in order.
        std::vector<std::string> ServerUrls;
        std::string AppVersion;
        std::shared_ptr<platform::download::HttpDownloader> Downloader;
        platform::download::DownloadLimits Limits{MAX_MANUAL_BYTES, DOWNLOAD_STALL_TIMEOUT_MS, DOWNLOAD_TIMEOUT_MS};
    };

    // Sets the service up afresh (state kept for the process; tests install their own).
    static void Install(Config config);

    static void Initialize();
    static platform::Task<void> Show();
    static platform::Task<bool> StartDownloadIfNeeded(bool forceRetry);

    static StatusType Status();
    static float DownloadProgress();
    static platform::Event<StatusType>& StatusChanged();
    static platform::Event<float>& ProgressChanged();

    static std::string GetNameFile();
    static std::string GetManualVersion();
    static std::filesystem::path SaveDirectoryPath();
    static bool IsDownloadActive();

private:
    struct State;
    static State& S();
    static bool TryUseCachedManual(const std::string& name);
    static platform::Task<bool> BeginManualDownload(const std::string& name);
    static platform::Task<bool> DownloadManual(std::string name, uint64_t generation, platform::CancellationToken token);
    static platform::Task<bool> DownloadFromServers(std::string name, uint64_t generation, platform::CancellationToken token);
    static void CancelActiveDownload();
    static void EnsureDirectoryExists();
    static void UpdateStatus(StatusType status);
    static void UpdateDownloadProgress(float progress);
    static void CleanTempFile(const std::filesystem::path& path);
};
