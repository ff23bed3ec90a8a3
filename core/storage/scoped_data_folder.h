#pragma once
// Test helper: a fresh data folder for the life of the guard, removed afterwards.
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "core/storage/save_system.h"

namespace Libraries {

class ScopedDataFolder {
public:
    // The folder itself is not made: a first launch finds none.
    ScopedDataFolder() {
        static std::atomic<int> counter{0};
        std::string tag = std::to_string(
#ifdef _WIN32
            0
#else
            ::getpid()
#endif
        );
        _root = std::filesystem::temp_directory_path() / ("ao-data-" + tag + "-" + std::to_string(++counter));
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
        SaveSystem::SetDataFolder(_root);
    }
    ~ScopedDataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

    const std::filesystem::path& Root() const { return _root; }
    std::filesystem::path Data() const { return _root / "Data"; }

private:
    std::filesystem::path _root;
};

// Test helper: every write fails with the given errno (ENOSPC: a full disk) for the life of the
// guard, after half of its text has gone to the temporary file.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(int error) {
        SaveSystem::InjectWriteFault([error](const std::filesystem::path&) { return error; });
    }
    ~ScopedWriteFault() { SaveSystem::InjectWriteFault({}); }
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

}  // namespace Libraries
