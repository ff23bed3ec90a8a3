#include "core/storage/save_system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <vector>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "core/app_paths.h"
#include "core/log.h"

namespace Libraries {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG_CATEGORY = "core.storage";
constexpr const char* TEMP_MARK = ".tmp-";

struct State {
    std::optional<fs::path> dataFolder;
    bool isInitialized = false;
    std::string storageProblem;
    std::set<std::string> failingFiles;
    std::mutex writeMutex;
    std::map<fs::path, uint64_t> newestTicket;
    std::atomic<uint64_t> tempCounter{0};
    bool savingFailed = false;
    bool userTold = false;
    std::vector<std::pair<uint64_t, std::function<void()>>> saveFailedListeners;
    uint64_t nextListener = 0;
    SaveSystem::WriteFault writeFault;
};

State& S() {
    static State state;
    return state;
}

// Fixed at the first use, from the app's data folder unless one was given.
const fs::path& DataFolder() {
    auto& folder = S().dataFolder;
    if (!folder) folder = AppPaths::DataFolder();
    return *folder;
}

std::string ProcessTag() {
#ifdef _WIN32
    return std::to_string(_getpid());
#else
    return std::to_string(::getpid());
#endif
}

[[noreturn]] void ThrowIo(const std::string& what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void SyncFolder(const fs::path& folder) {
#ifndef _WIN32
    // Makes the rename itself durable; a folder that cannot be opened only loses that guarantee.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

void WriteAndFlush(const fs::path& path, const std::string& text) {
    if (S().writeFault) {
        if (int error = S().writeFault(path)) {
            std::FILE* file = std::fopen(path.string().c_str(), "wb");
            if (!file) ThrowIo("cannot create the temporary file", path, errno);
            std::fwrite(text.data(), 1, text.size() / 2, file);
            std::fclose(file);
            ThrowIo("cannot write the temporary file", path, error);
        }
    }
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) ThrowIo("cannot create the temporary file", path, errno);
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fflush(file) == 0 && ok;
    ok = _commit(_fileno(file)) == 0 && ok;
    int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) ThrowIo("cannot write the temporary file", path, error ? error : EIO);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) ThrowIo("cannot create the temporary file", path, errno);
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            ThrowIo("cannot write the temporary file", path, error);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        ThrowIo("cannot flush the temporary file", path, error);
    }
    if (::close(fd) != 0) ThrowIo("cannot close the temporary file", path, errno);
#endif
}

void RemoveStaleTemporaries(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        auto file = it->path().filename().string();
        if (file.find(TEMP_MARK) == std::string::npos) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
        Log::Info(LOG_CATEGORY, "removed an unfinished save: " + it->path().string());
    }
}

// Makes the folder and proves that a file can be written into it and removed again.
void PrepareFolder(const fs::path& folder) {
    fs::create_directories(folder);
    fs::path probe = folder / (std::string(".write-probe") + TEMP_MARK + ProcessTag());
    WriteAndFlush(probe, "");
    fs::remove(probe);
}

}  // namespace

void SaveSystem::SetDataFolder(const fs::path& dataFolder) {
    auto& s = S();
    s.dataFolder = dataFolder;
    s.isInitialized = false;
    s.storageProblem.clear();
    s.failingFiles.clear();
    s.savingFailed = false;
    s.userTold = false;
}

std::string SaveSystem::SAVE_FOLDER() { return DataFolder().string() + "/Data/"; }

std::string SaveSystem::I18N_FOLDER() { return DataFolder().string() + "/I18N/"; }

void SaveSystem::Initialize() {
    auto& s = S();
    if (s.isInitialized) return;
    s.isInitialized = true;
    try {
        PrepareFolder(SAVE_FOLDER());
    } catch (const std::exception& e) {
        s.storageProblem = e.what();
        Log::Error(LOG_CATEGORY, "the data folder " + DataFolder().string() + " cannot be used (" + s.storageProblem +
                                     "): nothing will be saved in this session");
        return;
    }
    RemoveStaleTemporaries(SAVE_FOLDER());
    // The report's page and pictures are written beside the Data folder in the same way.
    RemoveStaleTemporaries(DataFolder());
    // Only the language-template export writes there, and nothing reads it: a folder that cannot be
    // made costs that export, never the job's files.
    std::error_code ec;
    fs::create_directories(I18N_FOLDER(), ec);
    if (ec) {
        Log::Warning(LOG_CATEGORY, "the language-template folder " + I18N_FOLDER() + " cannot be made: " + ec.message());
    } else {
        RemoveStaleTemporaries(I18N_FOLDER());
    }
}

bool SaveSystem::IsInitialized() { return S().isInitialized; }

bool SaveSystem::IsWritable() { return S().isInitialized && S().storageProblem.empty(); }

std::string SaveSystem::StorageProblem() { return S().storageProblem; }

void SaveSystem::NoteWriteFailed(const std::string& name, const std::string& reason) { ReportSaveFailed(name, reason); }

void SaveSystem::NoteWriteSucceeded(const std::string& name) { ReportSaveSucceeded(name); }

void SaveSystem::ReportSaveFailed(const std::string& what, const std::string& reason) {
    auto& s = S();
    {
        std::lock_guard lock(s.writeMutex);
        s.savingFailed = true;
        if (s.failingFiles.insert(what).second) Log::Error(LOG_CATEGORY, "could not save " + what + ": " + reason);
    }
    // A copy: a listener may unsubscribe while it runs.
    auto listeners = s.saveFailedListeners;
    for (auto& [id, listener] : listeners) listener();
}

void SaveSystem::ReportSaveSucceeded(const std::string& what) {
    auto& s = S();
    std::lock_guard lock(s.writeMutex);
    s.failingFiles.erase(what);
}

bool SaveSystem::SavingFailed() { return S().savingFailed || (S().isInitialized && !S().storageProblem.empty()); }

bool SaveSystem::TakeUserNotice() {
    auto& s = S();
    if (!SavingFailed() || s.userTold) return false;
    s.userTold = true;
    return true;
}

std::function<void()> SaveSystem::SubscribeSaveFailed(std::function<void()> listener) {
    auto& s = S();
    const uint64_t id = ++s.nextListener;
    s.saveFailedListeners.emplace_back(id, std::move(listener));
    return [id] {
        auto& listeners = S().saveFailedListeners;
        std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
    };
}

void SaveSystem::InjectWriteFault(WriteFault fault) { S().writeFault = std::move(fault); }

void SaveSystem::ClearAllData() {
    fs::path folder = SAVE_FOLDER();
    if (!fs::exists(folder)) return;
    fs::remove_all(folder);
    fs::create_directories(folder);
}

std::optional<std::string> SaveSystem::ReadFile(const fs::path& path, const std::string& name) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    if (!fs::is_regular_file(status)) {
        SetAside(path, name, "not a regular file");
        return std::nullopt;
    }
    // The size comes from the opened file itself: a save may rename a new file over the path
    // between a size taken by name and the open, and the read would then stop short of its end.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        SetAside(path, name, "cannot be opened");
        return std::nullopt;
    }
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) {
        in.close();
        SetAside(path, name, "size unreadable");
        return std::nullopt;
    }
    const auto size = static_cast<uintmax_t>(end);
    if (size > MAX_FILE_BYTES) {
        in.close();
        SetAside(path, name, "larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
        return std::nullopt;
    }
    // Read into one buffer of the file's size: a stream buffer that grows and is then copied out
    // would hold a large file three times over.
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        in.close();
        SetAside(path, name, "read error");
        return std::nullopt;
    }
    // A file that shrank since its size was taken.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

fs::path SaveSystem::SetAside(const fs::path& path, const std::string& name, const std::string& reason) {
    auto folder = path.parent_path();
    fs::path target;
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string suffix = n == 1 ? ".corrupt.txt" : ".corrupt-" + std::to_string(n) + ".txt";
        target = folder / (name + suffix);
        if (!fs::exists(target, ec)) break;
    }
    fs::rename(path, target, ec);
    if (ec) {
        // Saving needs the same rights on the folder as this rename, so the file cannot be
        // overwritten either; the caller starts from its defaults in memory.
        Log::Error(LOG_CATEGORY, "bad file " + path.string() + " (" + reason + ") could not be set aside: " + ec.message());
        return {};
    }
    Log::Error(LOG_CATEGORY, "bad file " + path.string() + " (" + reason + "); kept as " + target.string() +
                                 ", starting from defaults");
    return target;
}

uint64_t SaveSystem::NextWriteTicket(const fs::path& path) {
    auto& s = S();
    std::lock_guard lock(s.writeMutex);
    return ++s.newestTicket[path];
}

void SaveSystem::WriteFileAtomic(const fs::path& path, const std::string& text, uint64_t ticket) {
    auto& s = S();
    fs::path temp = path;
    temp += TEMP_MARK + ProcessTag() + "-" + std::to_string(++s.tempCounter);
    try {
        WriteAndFlush(temp, text);
        std::lock_guard lock(s.writeMutex);
        // A newer write of this path has been started: its content wins, this one is dropped.
        if (s.newestTicket[path] != ticket) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return;
        }
        fs::rename(temp, path);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
    SyncFolder(path.parent_path());
}

}  // namespace Libraries
