#pragma once
// The language service: keeps the user's choice between launches (selectedLanguage.txt), loads the
// texts of the chosen language from the packaged documents ("locales/aob_<code>") and changes the
// language by storing the new choice, waiting 500 ms and reloading the active scene, whose start-up
// then loads the new document.
//
// What it needs of the platform (the system language's name, the packaged resources, the scene
// reload) is given with Install; the app does it once at start-up, tests once per case. The state
// is set up at the first use after that. Main loop only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/l10n/localization.h"
#include "core/l10n/text_resources.h"
#include "core/storage/save_value.h"
#include "platform/core/task.h"

namespace Internationalization {

class I18n {
public:
    enum class Languages : int32_t { English = 0, Russian = 1, Chinese = 2, Korean = 3, Spanish = 4, Turkish = 5, Portuguese = 6 };
    // A stored choice outside these is a bad file, set aside like any other.
    friend constexpr bool IsDefinedValue(Languages language) {
        return static_cast<int32_t>(language) >= 0 && static_cast<int32_t>(language) <= 6;
    }

    static constexpr const char* DEFAULT_FILE_NAME = "aob_en";
    static constexpr int CHANGE_LANGUAGE_DELAY_MS = 500;

    struct Platform {
        // The name of the system's user-interface language in the platform's list ("Russian",
        // "ChineseTraditional", ...); an empty function counts as English.
        std::function<std::string()> SystemLanguageName;
        // The packaged text resources; the documents are "locales/<document name>".
        TextResourceLoader Resources;
        // Loads the active scene again by its name.
        std::function<void()> ReloadActiveScene;
    };

    // Gives the platform and forgets the service's state, so that the next use sets it up anew.
    static void Install(Platform platform);

    // Every language in the order of the enumeration (the language selector lists them).
    static const std::vector<Languages>& LanguagesList();
    // The stored choice; while none is stored, the system language.
    static Libraries::SaveValue<Languages>& Language();
    // The texts of the chosen language. The reference stays valid; a load replaces its content.
    // Its texts are writable: the report stores its unit labels in the shared tree.
    static Localization& Current();

    // Loads the chosen language's document unless it is already loaded (until a language change).
    static void Initialize();
    static bool IsInitialized();

    // Exact, case-sensitive names of the platform's system-language list; anything else is English.
    static Languages GetLanguage(const std::string& name);
    // "aob_en", "aob_ru", ...; a value outside the enumeration gives the English document.
    static std::string GetLanguageFileName(Languages language);
    // Starts the change and returns at once; nothing happens for the language already chosen.
    static void ChangeLanguage(Languages language);
    // The language's own name ("Русский"); a value outside the enumeration gives "English".
    static std::string PrintLanguage(Languages language);
    static std::string PrintCurrentLanguage();
    // The member's name ("Chinese"), which resource names are built from; the number for a value
    // outside the enumeration.
    static std::string LanguageName(Languages language);

    // Writes the current tree as a document to template.txt in the I18N folder: a translator's
    // tool that nothing in the app calls.
    static void CreateLocalizationTemplate();

private:
    static void SetUp();
    static void LoadAndSetLanguage(Languages language);
    static std::optional<std::string> LoadJsonAsString(const std::string& name);
    static platform::Task<void> RunLanguageChange(Languages language);
};

}  // namespace Internationalization
