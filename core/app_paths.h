#pragma once
// The per-user writable data folder. The host sets it at start-up; tests point it at a temporary folder.
#include <filesystem>

namespace Libraries {

struct AppPaths {
    static void SetDataFolder(std::filesystem::path folder);
    static std::filesystem::path DataFolder();
};

}  // namespace Libraries
