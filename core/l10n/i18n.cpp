/*
 * Keeps the chosen language and its text tree in one state that is built on demand. Install
 * replaces that state; the first access then runs SetUp, which creates the stored choice and calls
 * Initialize to load the matching document into the tree. A language change clears the loaded
 * flag, stores the choice, waits, loads the new document and only then reloads the scene. A
 * missing or unreadable document leaves empty texts and a log entry, so callers need no error
 * path.
 */
#include "core/l10n/i18n.h"

#include "core/log.h"
#include "core/storage/json_fields.h"
#include "core/storage/save_system.h"
#include "platform/core/awaitables.h"

namespace Internationalization {

namespace {

constexpr const char* LOG_CATEGORY = "core.l10n";
constexpr const char* LANGUAGE_VALUE_NAME = "selectedLanguage";
constexpr const char* DOCUMENT_FOLDER = "locales/";

struct LanguageRow {
    I18n::Languages language;
    const char* member;
    const char* document;
    const char* display;
};

// LanguagesList keeps this order. A new language needs a row here, an enumeration member, a wider
// IsDefinedValue range and a branch in GetLanguage, without which its system name falls back to
// English.
constexpr LanguageRow LANGUAGES[] = {
    {I18n::Languages::English, "English", "aob_en", "English"},
    {I18n::Languages::Russian, "Russian", "aob_ru", "Русский"},
    {I18n::Languages::Chinese, "Chinese", "aob_zh", "中文"},
    {I18n::Languages::Korean, "Korean", "aob_ko", "한국어"},
    {I18n::Languages::Spanish, "Spanish", "aob_es", "Español"},
    {I18n::Languages::Turkish, "Turkish", "aob_tr", "Türkçe"},
    {I18n::Languages::Portuguese, "Portuguese", "aob_pt", "Português"},
};

const LanguageRow* RowOf(I18n::Languages language) {
    for (const auto& row : LANGUAGES) {
        if (row.language == language) return &row;
    }
    return nullptr;
}

struct ServiceState {
    I18n::Platform platform;
    bool setUp = false;
    bool isInitialized = false;
    std::vector<I18n::Languages> languagesList;
    std::unique_ptr<Libraries::SaveValue<I18n::Languages>> language;
    // Bumped by Install, so that a change started before it does not reach the new platform.
    uint64_t generation = 0;
};

ServiceState& State() {
    static ServiceState state;
    return state;
}

// Outlives every Install, so that references handed out by Current() stay valid.
Localization& CurrentTree() {
    static Localization tree;
    return tree;
}

}  // namespace

void I18n::Install(Platform platform) {
    auto& s = State();
    // The count must survive the reset below: starting again from 0 could make a change that is
    // still waiting take the new platform for its own.
    uint64_t generation = s.generation + 1;
    s = ServiceState{};
    s.platform = std::move(platform);
    s.generation = generation;
    CurrentTree() = Localization{};
}

void I18n::SetUp() {
    auto& s = State();
    if (s.setUp) return;
    // Set before Initialize below, which calls SetUp again; the nested call then returns at once
    // instead of recursing.
    s.setUp = true;
    s.languagesList.clear();
    for (const auto& row : LANGUAGES) s.languagesList.push_back(row.language);
    std::string systemName = s.platform.SystemLanguageName ? s.platform.SystemLanguageName() : std::string();
    // Must exist before Initialize, which reads the choice through this pointer. With no system
    // name given, GetLanguage("") makes English the default.
    s.language = std::make_unique<Libraries::SaveValue<Languages>>(LANGUAGE_VALUE_NAME, GetLanguage(systemName));
    Initialize();
}

const std::vector<I18n::Languages>& I18n::LanguagesList() {
    SetUp();
    return State().languagesList;
}

Libraries::SaveValue<I18n::Languages>& I18n::Language() {
    SetUp();
    return *State().language;
}

Localization& I18n::Current() {
    // While a change waits, SetUp returns at once and loads nothing, so callers still get the old
    // texts.
    SetUp();
    return CurrentTree();
}

void I18n::Initialize() {
    // On the first use SetUp has already run a nested Initialize, so the check below ends this
    // outer call and the document loads once.
    SetUp();
    auto& s = State();
    if (s.isInitialized) return;
    // Set before the load, so that a document that fails is not tried again at every call.
    s.isInitialized = true;
    Libraries::SaveSystem::Initialize();
    LoadAndSetLanguage(s.language->Get());
}

// Reads the state without setting it up; it is also false while a language change waits.
bool I18n::IsInitialized() { return State().setUp && State().isInitialized; }

I18n::Languages I18n::GetLanguage(const std::string& name) {
    if (name == "Russian") return Languages::Russian;
    // All three names lead to the one Chinese document.
    if (name == "Chinese" || name == "ChineseSimplified" || name == "ChineseTraditional") return Languages::Chinese;
    if (name == "Korean") return Languages::Korean;
    if (name == "Spanish") return Languages::Spanish;
    if (name == "Turkish") return Languages::Turkish;
    if (name == "Portuguese") return Languages::Portuguese;
    return Languages::English;
}

std::string I18n::GetLanguageFileName(Languages language) {
    const auto* row = RowOf(language);
    return row ? row->document : DEFAULT_FILE_NAME;
}

std::string I18n::PrintLanguage(Languages language) {
    const auto* row = RowOf(language);
    return row ? row->display : "English";
}

std::string I18n::PrintCurrentLanguage() { return PrintLanguage(Language().Get()); }

std::string I18n::LanguageName(Languages language) {
    const auto* row = RowOf(language);
    return row ? row->member : std::to_string(static_cast<int32_t>(language));
}

void I18n::ChangeLanguage(Languages language) {
    if (!IsDefinedValue(language)) {
        Libraries::Log::Warning(LOG_CATEGORY, "no language " + std::to_string(static_cast<int32_t>(language)) + "; the choice stays");
        return;
    }
    // Language() also runs SetUp, which creates the stored choice that RunLanguageChange
    // dereferences.
    if (language == Language().Get()) return;
    platform::Forget(RunLanguageChange(language), "language change");
}

platform::Task<void> I18n::RunLanguageChange(Languages language) {
    auto& s = State();
    // Noted before the wait and compared after it: if Install ran meanwhile and moved the count
    // from 3 to 4, the change ends without loading or reloading anything.
    uint64_t generation = s.generation;
    auto reload = s.platform.ReloadActiveScene;
    s.isInitialized = false;
    s.language->Set(language);
    // Until the reload the old texts stay in place.
    co_await platform::Delay(CHANGE_LANGUAGE_DELAY_MS);
    if (State().generation != generation) co_return;
    // The loaded flag stays cleared on this path, so the next Initialize call loads the new
    // document.
    if (!reload) {
        Libraries::Log::Warning(LOG_CATEGORY, "no scene to reload after the language change");
        co_return;
    }
    // The new scene's objects may read their texts while they are built, before anything of
    // it wakes: they must find the new language already loaded.
    Initialize();
    reload();
}

std::optional<std::string> I18n::LoadJsonAsString(const std::string& name) {
    const auto& resources = State().platform.Resources;
    // LoadAndSetLanguage treats this like a missing document.
    if (!resources) return std::nullopt;
    return resources(DOCUMENT_FOLDER + name);
}

void I18n::LoadAndSetLanguage(Languages language) {
    auto name = GetLanguageFileName(language);
    auto text = LoadJsonAsString(name);
    // Filled apart and moved in whole, so that a key missing from the new document reads as empty
    // and not in the previous language.
    Localization tree;
    if (!text) {
        Libraries::Log::Error(LOG_CATEGORY, "no language document " + name + "; every text is empty");
        CurrentTree() = std::move(tree);
        return;
    }
    // A bad entry costs only its own text; the rest of the document still loads.
    Libraries::Json::ReadContext ctx;
    ctx.Strict = false;
    if (!Libraries::Json::ReadText(*text, tree, ctx)) {
        Libraries::Log::Error(LOG_CATEGORY, "language document " + name + " does not load (" +
                                                (ctx.Problems.empty() ? std::string("?") : ctx.Problems.front()) +
                                                "); every text is empty");
        // The failed read may already have filled some fields; dropping them keeps a half-loaded
        // tree from being shown.
        tree = Localization{};
    } else {
        for (const auto& problem : ctx.Problems) {
            Libraries::Log::Warning(LOG_CATEGORY, "language document " + name + ": " + problem);
        }
    }
    CurrentTree() = std::move(tree);
}

void I18n::CreateLocalizationTemplate() {
    Libraries::SaveSystem::Initialize();
    if (!Libraries::SaveSystem::IsWritable()) return;
    try {
        Libraries::SaveSystem::SaveLanguageFileTemplate(Current(), "template");
    } catch (const std::exception& e) {
        Libraries::Log::Error(LOG_CATEGORY, std::string("could not write the language template: ") + e.what());
    }
}

}  // namespace Internationalization
