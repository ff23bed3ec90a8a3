#pragma once
// The app's English texts from the source tree, for tests that show or compare captions.
#include <filesystem>
#include <string>

#include "core/l10n/i18n.h"
#include "core/l10n/text_resources.h"

namespace ui_test {

inline void InstallEnglishTexts() {
    Internationalization::I18n::Install(
        {[] { return std::string("English"); },
         Internationalization::FolderTextResources(std::filesystem::path(AO_SOURCE_DIR) / "resources" / "i18n"), {}});
    Internationalization::I18n::Initialize();
}

inline QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace ui_test
