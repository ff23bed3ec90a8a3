#include "alignment/report/export_file_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Libraries {
namespace {

// Files the app writes beside the pages; a page must not replace them with its own.
constexpr std::array<std::string_view, 7> OWN_FILES{"webapp.html",           "webapp-manual.html", "setup.jpg",
                                                    "horizontal-result.jpg", "vertical-result.jpg",
                                                    "selectedlanguage.txt",  "user-manual"};

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

std::optional<std::string> ExportFileName(std::string_view announced) {
    const size_t cut = announced.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? announced : announced.substr(cut + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > MAX_EXPORT_FILE_NAME_BYTES) return std::nullopt;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        if (std::string_view("<>:\"|?*").find(ch) != std::string_view::npos) return std::nullopt;
    }
    if (!ValidUtf8(name)) return std::nullopt;
    // Windows drops trailing dots and spaces, which would turn "setup.jpg." into an own file.
    if (name.back() == '.' || name.back() == ' ') return std::nullopt;
    const std::string lower = Lower(name);
    for (auto own : OWN_FILES) {
        if (lower == own) return std::nullopt;
    }
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".tmp") == 0) return std::nullopt;
    return std::string(name);
}

}  // namespace Libraries
