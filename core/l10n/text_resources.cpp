/*
 * Builds a loader that owns its root and extension list and reads the disk afresh on each call,
 * reporting every failed lookup as an empty optional.
 */
#include "core/l10n/text_resources.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace Internationalization {

namespace {
// Resources are small texts; anything larger is not one of ours.
constexpr std::uintmax_t MAX_RESOURCE_BYTES = 8ull * 1024 * 1024;

bool StaysInside(const std::filesystem::path& relative) {
    // A Windows name such as "C:x" is not absolute, yet joining it could replace the root, hence
    // the root name test.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const auto& part : relative) {
        if (part == "..") return false;
    }
    return true;
}
}  // namespace

TextResourceLoader FolderTextResources(std::filesystem::path root, std::vector<std::string> extensions) {
    return [root = std::move(root), extensions = std::move(extensions)](const std::string& name) -> std::optional<std::string> {
        std::filesystem::path relative(name);
        if (!StaysInside(relative)) return std::nullopt;
        for (const auto& extension : extensions) {
            auto path = root / relative;
            // Appends rather than replaces, so "a.b" becomes "a.b.json".
            path += extension;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            auto size = std::filesystem::file_size(path, ec);
            // An oversized or unreadable file ends the search; only a missing one lets the next
            // extension be tried.
            if (ec || size > MAX_RESOURCE_BYTES) return std::nullopt;
            std::ifstream in(path, std::ios::binary);
            if (!in) return std::nullopt;
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
        return std::nullopt;
    };
}

}  // namespace Internationalization
