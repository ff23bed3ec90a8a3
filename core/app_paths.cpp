/*
 * Holds one process-wide path under a mutex and hands out copies, so no caller keeps a reference
 * that a later set could change under it.
 */
#include "core/app_paths.h"

#include <mutex>

namespace Libraries {
namespace {
std::mutex g_mutex;
std::filesystem::path& Folder() {
    static std::filesystem::path folder = std::filesystem::temp_directory_path() / "arvixoptic";
    return folder;
}
}  // namespace

void AppPaths::SetDataFolder(std::filesystem::path folder) {
    std::lock_guard lock(g_mutex);
    Folder() = std::move(folder);
}

std::filesystem::path AppPaths::DataFolder() {
    std::lock_guard lock(g_mutex);
    return Folder();
}

}  // namespace Libraries
