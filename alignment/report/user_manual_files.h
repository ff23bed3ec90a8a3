#pragma once
// Where the cached user manual lives and what it is called: one PDF per manual language and
// application version, "<language>-<major>.<minor>.pdf" in the "user-manual" folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/l10n/i18n.h"

namespace Report::UserManualFiles {

inline constexpr const char* RELATIVE_DIRECTORY_PATH = "user-manual";

// English and Russian have manuals; every other language reads the Russian one.
Internationalization::I18n::Languages ManualLanguage(Internationalization::I18n::Languages language);
// "1.4.2" gives "1.4"; a version without a dot is taken whole.
std::string GetManualVersion(std::string_view appVersion);
std::string GetNameFile(Internationalization::I18n::Languages language, std::string_view appVersion);
// The base with trailing "/" removed, "/", the name.
std::string GetLinkCurrentManual(std::string_view base, std::string_view name);
// Exists and is longer than 0 bytes.
bool IsPresent(const std::filesystem::path& file);
// A PDF starts with "%PDF-"; a server's error page saved as the manual would never show.
bool LooksLikePdf(const std::filesystem::path& file);
// Deletes every "*.pdf" in folder except keep and the files of the current manual version of any
// language (both compared ignoring case). Failures are logged and skipped.
void RemoveOldManuals(const std::filesystem::path& folder, const std::filesystem::path& keep,
                      std::string_view manualVersion);

}  // namespace Report::UserManualFiles
