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
// Names Windows keeps for devices, whatever the extension.
constexpr std::array<std::string_view, 22> DEVICE_NAMES{"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                                        "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                                        "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
// The longest extension kept whole when a long name is shortened.
constexpr size_t MAX_KEPT_EXTENSION_BYTES = 16;
constexpr char REPLACEMENT = '_';

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Bytes of the UTF-8 sequence starting at s[i], 0 when it is not a valid one.
size_t SequenceLength(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// Every character a desktop file system refuses (control characters, <>:"|?*, broken UTF-8)
// becomes the replacement; the rest stays as typed.
std::string ReplaceRefused(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const size_t n = SequenceLength(name, i);
        if (n == 0) {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool c1Control = n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if ((n == 1 && (c < 0x20 || c == 0x7F || std::string_view("<>:\"|?*").find(name[i]) != std::string_view::npos)) ||
            c1Control) {
            out += REPLACEMENT;
        } else {
            out.append(name.substr(i, n));
        }
        i += n;
    }
    return out;
}

// Windows drops trailing dots and spaces, which would turn "setup.jpg." into an own file.
void TrimEnds(std::string& name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    const size_t first = name.find_first_not_of(' ');
    name.erase(0, first == std::string::npos ? name.size() : first);
}

// Cut on a character boundary, keeping a short extension whole.
std::string Shorten(const std::string& name) {
    if (name.size() <= MAX_EXPORT_FILE_NAME_BYTES) return name;
    const size_t dot = name.find_last_of('.');
    std::string extension;
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= MAX_KEPT_EXTENSION_BYTES) extension = name.substr(dot);
    std::string stem = name.substr(0, name.size() - extension.size());
    size_t keep = MAX_EXPORT_FILE_NAME_BYTES - extension.size();
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    stem.resize(keep);
    TrimEnds(stem);
    return stem + extension;
}

}  // namespace

std::optional<std::string> ExportFileName(std::string_view announced) {
    // The folder part goes: a page names a file, never where it is written.
    const size_t cut = announced.find_last_of("/\\");
    std::string name = ReplaceRefused(cut == std::string_view::npos ? announced : announced.substr(cut + 1));
    TrimEnds(name);
    name = Shorten(name);
    if (name.empty()) return std::nullopt;
    const std::string lower = Lower(name);
    const std::string stem = lower.substr(0, lower.find('.'));
    for (auto device : DEVICE_NAMES) {
        if (stem == device) {
            name.insert(name.begin(), REPLACEMENT);
            break;
        }
    }
    for (auto own : OWN_FILES) {
        if (lower == own) return std::nullopt;
    }
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".tmp") == 0) return std::nullopt;
    return name;
}

}  // namespace Libraries
