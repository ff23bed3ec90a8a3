/*
 * Keeps one PDF manual per language and version on disk and publishes how its download is going. A
 * request first looks for the file, then joins a running download of the same name, and otherwise
 * starts a new one that tries the servers in turn. Data goes into a temporary file, is checked,
 * and is then renamed into place. All methods share one state, in which a generation number tells
 * the current download from those it replaced. Install has to come first, since folder, version,
 * servers and downloader come from its configuration.
 */
#include "screens/report/user_manual.h"

#include <algorithm>

#include "alignment/report/user_manual_files.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/core/log.h"
#include "screens/report/web_app.h"

namespace Files = Report::UserManualFiles;

// The generation goes up with each Install and each new download. If download 1 is still unwinding
// when download 2 begins, it compares its own 1 with the stored 2 and leaves status and progress
// alone.
struct UserManual::State {
    Config config;
    StatusType status = StatusType::Downloading;
    float progress = 0.0f;
    platform::Event<StatusType> statusChanged;
    platform::Event<float> progressChanged;
    std::optional<platform::Task<bool>> downloadTask;
    std::string activeManualFileName;
    std::unique_ptr<platform::CancellationTokenSource> downloadCts;
    uint64_t downloadGeneration = 0;
};

UserManual::State& UserManual::S() {
    static State state;
    return state;
}

// The old download is cancelled while its token source still exists; the reset below would drop
// it. Both events are left as they are, so subscribers stay attached, but the reset itself raises
// no event.
void UserManual::Install(Config config) {
    CancelActiveDownload();
    State& s = S();
    s.config = std::move(config);
    s.status = StatusType::Downloading;
    s.progress = 0.0f;
    s.downloadTask.reset();
    s.activeManualFileName.clear();
    s.downloadCts.reset();
    ++s.downloadGeneration;
}

UserManual::StatusType UserManual::Status() { return S().status; }
float UserManual::DownloadProgress() { return S().progress; }
platform::Event<UserManual::StatusType>& UserManual::StatusChanged() { return S().statusChanged; }
platform::Event<float>& UserManual::ProgressChanged() { return S().progressChanged; }

std::string UserManual::GetManualVersion() { return Files::GetManualVersion(S().config.AppVersion); }
// The name follows the language at the moment of the call, so after a language change the same
// request looks for a different file.
std::string UserManual::GetNameFile() {
    return Files::GetNameFile(Internationalization::I18n::Language().Get(), S().config.AppVersion);
}
std::filesystem::path UserManual::SaveDirectoryPath() { return S().config.DataFolder / Files::RELATIVE_DIRECTORY_PATH; }

bool UserManual::IsDownloadActive() { return S().downloadTask && !S().downloadTask->IsCompleted(); }

// The value is stored before the event is raised, so a handler that reads Status() sees the new
// one.
void UserManual::UpdateStatus(StatusType status) {
    S().status = status;
    S().statusChanged.Invoke(status);
}

void UserManual::UpdateDownloadProgress(float progress) {
    S().progress = std::clamp(progress, 0.0f, 1.0f);
    S().progressChanged.Invoke(S().progress);
}

// The error-code overloads keep a failed clean-up from throwing into the download's own error
// handling. A path that cannot be examined counts as absent and is passed over without a warning.
void UserManual::CleanTempFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::filesystem::remove(path, ec);
    if (ec) platform::Log::Warning(LOG_CATEGORY, "Could not clean temp manual file '" + path.string() + "': " + ec.message());
}

// Throws when the folder cannot be made or there is no page host. Initialize turns that into a
// warning, DownloadManual into a failed download.
void UserManual::EnsureDirectoryExists() {
    std::filesystem::create_directories(SaveDirectoryPath());
    auto* host = WebApp::Instance();
    if (!host) throw std::runtime_error("the page host does not exist");
    host->WriteWebAppToPersistentDataPath(std::nullopt, MANUAL_PAGE_RESOURCE);
}

void UserManual::Initialize() {
    try {
        EnsureDirectoryExists();
        const std::string name = GetNameFile();
        const auto place = SaveDirectoryPath() / name;
        if (Files::IsPresent(place)) {
            TryUseCachedManual(name);
            Files::RemoveOldManuals(SaveDirectoryPath(), place, GetManualVersion());
        } else {
            // Not awaited, so start-up goes on while the file is fetched; the outcome arrives
            // through the events.
            platform::Forget(StartDownloadIfNeeded(false), "user manual download");
        }
    } catch (const std::exception& e) {
        platform::Log::Warning(LOG_CATEGORY, std::string("UserManual initialization failed: ") + e.what());
    }
}

// A file already on disk settles the request: the state becomes downloaded at full progress, and a
// download still running, perhaps for another language, is told to stop.
bool UserManual::TryUseCachedManual(const std::string& name) {
    if (!Files::IsPresent(SaveDirectoryPath() / name)) return false;
    UpdateStatus(StatusType::Downloaded);
    UpdateDownloadProgress(1.0f);
    S().activeManualFileName = name;
    CancelActiveDownload();
    return true;
}

// This only asks the download to stop and does not wait for it. The task may still be unwinding
// when the next one starts, which is why the generation is checked as well.
void UserManual::CancelActiveDownload() {
    State& s = S();
    if (!IsDownloadActive() || !s.downloadCts) return;
    try {
        s.downloadCts->Cancel();
    } catch (const std::exception& e) {
        platform::Log::Warning(LOG_CATEGORY, std::string("Failed to cancel manual download: ") + e.what());
    }
}

platform::Task<bool> UserManual::StartDownloadIfNeeded(bool forceRetry) {
    const std::string name = GetNameFile();
    if (TryUseCachedManual(name)) co_return true;
    State& s = S();
    if (IsDownloadActive()) {
        // A second request for the same file waits for the running task and shares its result
        // instead of writing to the same temporary file.
        if (s.activeManualFileName == name) co_return co_await *s.downloadTask;
        CancelActiveDownload();
    }
    // An unforced request does not repeat a failure for the same file. Show passes true, so a
    // click tries again, and a changed language gives another name and gets past this test too.
    if (!forceRetry && s.status == StatusType::Failed && s.activeManualFileName == name) co_return false;
    co_return co_await BeginManualDownload(name);
}

platform::Task<bool> UserManual::BeginManualDownload(const std::string& name) {
    State& s = S();
    s.activeManualFileName = name;
    s.downloadCts = std::make_unique<platform::CancellationTokenSource>();
    // Raised before the task is created, because the download carries this number and compares it
    // with the stored one.
    const uint64_t generation = ++s.downloadGeneration;
    s.downloadTask = DownloadManual(name, generation, s.downloadCts->Token());
    return *s.downloadTask;
}

// Name and token are taken by value: the coroutine's frame has to own them, as the caller's
// reference may be gone by the time it resumes.
platform::Task<bool> UserManual::DownloadManual(std::string name, uint64_t generation, platform::CancellationToken token) {
    UpdateStatus(StatusType::Downloading);
    UpdateDownloadProgress(0.0f);
    bool cancelled = false;
    std::string failure;
    try {
        // Awaited inside the try, so that exceptions from the server loop arrive in the handlers
        // below; returning the task unawaited would bypass them.
        co_return co_await DownloadFromServers(name, generation, token);
    } catch (const platform::OperationCanceledException&) {
        cancelled = true;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    CleanTempFile(SaveDirectoryPath() / (name + ".tmp"));
    // A cancelled download leaves the state to the one that replaced it.
    if (cancelled) co_return false;
    // Anything unexpected ends the download as failed, so the state never stays "downloading".
    platform::Log::Warning(LOG_CATEGORY, "manual download failed: " + failure);
    if (S().downloadGeneration == generation) {
        UpdateStatus(StatusType::Failed);
        UpdateDownloadProgress(0.0f);
    }
    co_return false;
}

platform::Task<bool> UserManual::DownloadFromServers(std::string name, uint64_t generation,
                                                     platform::CancellationToken token) {
    const auto current = [generation] { return S().downloadGeneration == generation; };
    EnsureDirectoryExists();
    const auto place = SaveDirectoryPath() / name;
    const auto temp = std::filesystem::path(place.string() + ".tmp");
    // Servers, limits and downloader are copied because Install may replace the configuration
    // while this coroutine is suspended.
    const auto urls = S().config.ServerUrls;
    const auto limits = S().config.Limits;
    auto downloader = S().config.Downloader;
    for (const auto& base : urls) {
        // Without a downloader the loop ends at once and the code after it reports the failure.
        if (!downloader) break;
        const std::string link = Files::GetLinkCurrentManual(base, name);
        const platform::download::DownloadResult result = co_await downloader->Download(
            link, temp,
            [current](double p) {
                if (current()) UpdateDownloadProgress(static_cast<float>(p));
            },
            token, limits);
        if (result.Ok && std::filesystem::exists(temp)) {
            // The download may have been replaced during the wait. Its file is then dropped before
            // it can displace a manual or change the state.
            if (!current()) {
                CleanTempFile(temp);
                co_return false;
            }
            // A server can answer a request successfully with an error page. Such a file is
            // discarded and the next address gets its turn.
            if (!Files::LooksLikePdf(temp)) {
                platform::Log::Warning(LOG_CATEGORY, "the server's answer for '" + name + "' is not a PDF");
                CleanTempFile(temp);
                continue;
            }
            try {
                std::error_code ec;
                // A missing old file is no error here. If an existing one cannot be deleted, the
                // rename decides the outcome, and its exception ends in the handler below.
                std::filesystem::remove(place, ec);
                std::filesystem::rename(temp, place);
                Files::RemoveOldManuals(SaveDirectoryPath(), place, GetManualVersion());
                UpdateStatus(StatusType::Downloaded);
                UpdateDownloadProgress(1.0f);
                co_return true;
            } catch (const std::exception& e) {
                platform::Log::Warning(LOG_CATEGORY, std::string("Failed to finalize manual download: ") + e.what());
                CleanTempFile(temp);
                UpdateStatus(StatusType::Failed);
                UpdateDownloadProgress(0.0f);
                co_return false;
            }
        }
        if (!result.Ok) platform::Log::Warning(LOG_CATEGORY, "manual download from " + link + " failed: " + result.Error);
        CleanTempFile(temp);
    }
    if (current()) {
        UpdateStatus(StatusType::Failed);
        UpdateDownloadProgress(0.0f);
    }
    co_return false;
}

// Waits until the manual is on disk or the attempt has failed, so a first click may open the page
// only after the download. The host is looked up after that wait, not before it.
platform::Task<void> UserManual::Show() {
    const bool available = co_await StartDownloadIfNeeded(true);
    auto* host = WebApp::Instance();
    if (!available || !host) {
        platform::Log::Warning(LOG_CATEGORY, "User manual is not available yet.");
        co_return;
    }
    host->ShowLocal(WebApp::MANUAL_PAGE, false, GetNameFile());
}
