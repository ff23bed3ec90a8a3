/*
 * Names, checks and prunes the manual PDFs kept on disk. GetNameFile joins the lowercased language
 * name and the shortened version, and RemoveOldManuals relies on that same "-version" ending to
 * tell current files from outdated ones. IsPresent and LooksLikePdf inspect a file without
 * changing it.
 */
#include "alignment/report/user_manual_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "platform/core/log.h"

namespace Report::UserManualFiles {

using Internationalization::I18n;

namespace {

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

I18n::Languages ManualLanguage(I18n::Languages language) {
    return language == I18n::Languages::English || language == I18n::Languages::Russian ? language
                                                                                        : I18n::Languages::Russian;
}

std::string GetManualVersion(std::string_view appVersion) {
    const size_t first = appVersion.find('.');
    if (first == std::string_view::npos) return std::string(appVersion);
    const size_t second = appVersion.find('.', first + 1);
    // For "1.4.2" the second dot is at index 3, so three characters remain. For "1.4" the search
    // returns npos and substr keeps the whole text.
    return std::string(appVersion.substr(0, second));
}

std::string GetNameFile(I18n::Languages language, std::string_view appVersion) {
    return Lower(I18n::LanguageName(ManualLanguage(language))) + "-" + GetManualVersion(appVersion) + ".pdf";
}

std::string GetLinkCurrentManual(std::string_view base, std::string_view name) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return std::string(base) + "/" + std::string(name);
}

bool IsPresent(const std::filesystem::path& file) {
    std::error_code ec;
    // On error file_size returns the largest value, which passes the size test, so ec must be
    // checked last.
    return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0 && !ec;
}

bool LooksLikePdf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[5] = {};
    in.read(head, sizeof head);
    // A file that is shorter than five bytes or cannot be opened gives a smaller gcount and counts
    // as no PDF.
    return in.gcount() == 5 && std::string_view(head, 5) == "%PDF-";
}

// Pass manualVersion as GetManualVersion returns it: with "1.4.2" the tail would not match "-1.4"
// files, and other languages' current manuals would be deleted.
void RemoveOldManuals(const std::filesystem::path& folder, const std::filesystem::path& keep,
                      std::string_view manualVersion) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    const std::string keepName = Lower(keep.filename().string());
    // The leading dash makes the version match whole: "-1.4" does not fit a stem ending in
    // "-11.4", while a bare "1.4" would.
    const std::string currentTail = Lower("-" + std::string(manualVersion));
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto& path = entry.path();
        if (Lower(path.extension().string()) != ".pdf") continue;
        if (Lower(path.filename().string()) == keepName) continue;
        if (EndsWith(Lower(path.stem().string()), currentTail)) continue;
        // Each file gets its own error code, so one that cannot be deleted does not stop the rest.
        std::error_code removeError;
        std::filesystem::remove(path, removeError);
        if (removeError) {
            platform::Log::Warning("report.manual",
                                   "Could not delete manual '" + path.string() + "': " + removeError.message());
        }
    }
}

}  // namespace Report::UserManualFiles
