/*
 * Checks how the language service picks, stores and reloads the interface texts, and how
 * LocalizationUI puts them on a root and its labels. A stored choice in the data folder comes
 * before the system language, and English is used for names and values that are not known. A
 * change writes the choice at once, then waits on the clock before it calls the reload callback,
 * which normally initialises the service again. The service is global, so each test installs its
 * own language source, document loader and callback, and moves a fake clock to pass the delay.
 */
#include "core/l10n/i18n.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/l10n/localization_ui.h"
#include "core/log.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/core/fake_clock.h"

using namespace Internationalization;
using Languages = I18n::Languages;
namespace fs = std::filesystem;

namespace {

const std::string RESOURCES = std::string(AO_SOURCE_DIR) + "/resources/i18n";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The app as far as the language service sees it: a system language, the packaged documents and a
// scene whose start-up initialises the service again.
class Languages_ : public ::testing::Test {
protected:
    // The third callback plays the scene reload: it counts the call, then initialises the service
    // as a starting scene would. Tests can pass their own loader to replace the packaged
    // documents.
    void Install(std::string systemLanguage, TextResourceLoader resources = FolderTextResources(RESOURCES)) {
        I18n::Install({[systemLanguage] { return systemLanguage; }, std::move(resources), [this] {
                           ++_reloads;
                           I18n::Initialize();
                       }});
    }
    // The installed callback captures this fixture, so it is replaced before the fixture is
    // destroyed.
    void TearDown() override { I18n::Install({}); }

    fs::path LanguageFile() const { return _folder.Data() / "selectedLanguage.txt"; }

    Libraries::ScopedDataFolder _folder;
    platform::FakeClock _clock;
    int _reloads = 0;
};

// A document read straight from the resources, for comparing texts.
Localization Document(const std::string& code) {
    // A document that is missing or does not parse fails the test here, but the tree is still
    // returned, so the caller goes on to compare with whatever was read.
    Localization tree;
    Libraries::Json::ReadContext ctx;
    auto text = FolderTextResources(RESOURCES)("locales/aob_" + code);
    EXPECT_TRUE(text && Libraries::Json::ReadText(*text, tree, ctx));
    return tree;
}

}  // namespace

TEST(I18nNames, SystemLanguageNamesMapExactly) {
    struct Case {
        const char* name;
        Languages language;
    };
    // The match is exact: a lower-case first letter or a trailing space is enough to fall back to
    // English, as does a language without a document, such as German.
    const Case cases[] = {
        {"Russian", Languages::Russian},      {"Chinese", Languages::Chinese},
        {"ChineseSimplified", Languages::Chinese}, {"ChineseTraditional", Languages::Chinese},
        {"Korean", Languages::Korean},        {"Spanish", Languages::Spanish},
        {"Turkish", Languages::Turkish},      {"Portuguese", Languages::Portuguese},
        {"English", Languages::English},      {"German", Languages::English},
        {"russian", Languages::English},      {"Russian ", Languages::English},
        {"", Languages::English},             {"Unknown", Languages::English},
    };
    for (const auto& c : cases) EXPECT_EQ(I18n::GetLanguage(c.name), c.language) << "'" << c.name << "'";
}

TEST(I18nNames, DocumentsAndDisplayNamesWithEnglishForUnknownValues) {
    struct Case {
        int value;
        const char* document;
        const char* display;
        const char* member;
    };
    // The valid values run from 0 to 6. For 7 and -1 the document and display name fall back to
    // English, while the member name is the number itself as text.
    const Case cases[] = {
        {0, "aob_en", "English", "English"},   {1, "aob_ru", "Русский", "Russian"},
        {2, "aob_zh", "中文", "Chinese"},       {3, "aob_ko", "한국어", "Korean"},
        {4, "aob_es", "Español", "Spanish"},   {5, "aob_tr", "Türkçe", "Turkish"},
        {6, "aob_pt", "Português", "Portuguese"}, {7, "aob_en", "English", "7"},
        {-1, "aob_en", "English", "-1"},
    };
    for (const auto& c : cases) {
        auto language = static_cast<Languages>(c.value);
        EXPECT_EQ(I18n::GetLanguageFileName(language), c.document) << c.value;
        EXPECT_EQ(I18n::PrintLanguage(language), c.display) << c.value;
        EXPECT_EQ(I18n::LanguageName(language), c.member) << c.value;
    }
    EXPECT_STREQ(I18n::DEFAULT_FILE_NAME, "aob_en");
}

TEST_F(Languages_, FirstLaunchTakesTheSystemLanguageAndWritesNoChoice) {
    const std::map<std::string, std::string> launches = {
        {"ChineseTraditional", "zh"}, {"German", "en"}, {"Turkish", "tr"}};
    for (const auto& [system, code] : launches) {
        Install(system);
        I18n::Initialize();
        EXPECT_EQ(I18n::GetLanguageFileName(I18n::Language().Get()), "aob_" + code) << system;
        EXPECT_EQ(I18n::Current().home.NewAlignmentBtn, Document(code).home.NewAlignmentBtn) << system;
        EXPECT_FALSE(I18n::Current().home.NewAlignmentBtn.empty()) << system;
        // A file written here would also win over the system language of the next round, since all
        // rounds share one data folder.
        EXPECT_FALSE(fs::exists(LanguageFile())) << system;
        EXPECT_TRUE(fs::is_directory(_folder.Data())) << system;
    }
    EXPECT_EQ(I18n::LanguagesList(), (std::vector<Languages>{Languages::English, Languages::Russian, Languages::Chinese,
                                                             Languages::Korean, Languages::Spanish, Languages::Turkish,
                                                             Languages::Portuguese}));
}

TEST_F(Languages_, AStoredChoiceWinsOverTheSystemLanguage) {
    fs::create_directories(_folder.Data());
    // The file holds the number of the enum value, and 3 is Korean. The test never calls
    // Initialize: reading the language is enough to load the choice.
    std::ofstream(LanguageFile()) << "3";
    Install("Russian");
    EXPECT_EQ(I18n::Language().Get(), Languages::Korean);
    EXPECT_EQ(I18n::Current().common.Yes, Document("ko").common.Yes);
    EXPECT_EQ(I18n::PrintCurrentLanguage(), "한국어");
}

TEST_F(Languages_, AStoredChoiceOutsideTheLanguagesIsSetAsideForTheSystemLanguage) {
    // 7 is the first value past Portuguese, which is 6, so it checks the upper edge; -1 checks the
    // lower one.
    for (const char* stored : {"99", "-1", "7"}) {
        fs::create_directories(_folder.Data());
        std::ofstream(LanguageFile()) << stored;
        Libraries::Log::ScopedCapture log;
        Install("Russian");
        EXPECT_EQ(I18n::Language().Get(), Languages::Russian) << stored;
        EXPECT_EQ(I18n::Current().common.Yes, Document("ru").common.Yes) << stored;
        EXPECT_FALSE(fs::exists(LanguageFile())) << stored;
        // The rejected file is kept under another name with its content unchanged, so the next
        // start finds no choice and uses the system language.
        EXPECT_EQ(ReadAll(_folder.Data() / "selectedLanguage.corrupt.txt"), stored);
        EXPECT_TRUE(log.Contains("selectedLanguage")) << stored;
        fs::remove(_folder.Data() / "selectedLanguage.corrupt.txt");
    }
    // Nor is such a choice taken from the code.
    I18n::ChangeLanguage(static_cast<Languages>(99));
    // Two seconds is well past the reload delay, so a reload wrongly scheduled by the refused
    // change would show in the count.
    _clock.Advance(2000);
    EXPECT_EQ(I18n::Language().Get(), Languages::Russian);
    EXPECT_FALSE(fs::exists(LanguageFile()));
    EXPECT_EQ(_reloads, 0);
}

TEST_F(Languages_, ChangingToTheChosenLanguageDoesNothing) {
    Install("Spanish");
    I18n::Initialize();
    // Spanish is already current through the system language. Asking for it again does not even
    // store it as a choice, so a later change of the system language would still be followed.
    I18n::ChangeLanguage(Languages::Spanish);
    _clock.Advance(2000);
    EXPECT_FALSE(fs::exists(LanguageFile()));
    EXPECT_EQ(_reloads, 0);
    EXPECT_TRUE(I18n::IsInitialized());
}

TEST_F(Languages_, ChangingStoresTheChoiceWaitsHalfASecondAndReloadsTheScene) {
    Install("English");
    I18n::Initialize();
    // The reference is held across the change on purpose: the reload must fill the same tree, so
    // code that keeps a reference sees the new texts. The string below is a copy and keeps the
    // English text for comparison.
    const auto& current = I18n::Current();
    const std::string english = current.errors.ConnectionLostMsg;

    I18n::ChangeLanguage(Languages::Russian);
    EXPECT_EQ(ReadAll(LanguageFile()), "1");
    // The service counts as uninitialised from the change until the reload callback initialises it
    // again.
    EXPECT_FALSE(I18n::IsInitialized());
    _clock.Advance(480);
    EXPECT_EQ(_reloads, 0);
    EXPECT_EQ(current.errors.ConnectionLostMsg, english);  // the old texts until the reload

    // 480 ms were still short of the half second; 40 more make 520 ms and pass it.
    _clock.Advance(40);
    EXPECT_EQ(_reloads, 1);
    EXPECT_TRUE(I18n::IsInitialized());
    EXPECT_EQ(current.errors.ConnectionLostMsg, Document("ru").errors.ConnectionLostMsg);
    EXPECT_NE(current.errors.ConnectionLostMsg, english);

    // The choice survives a restart.
    Install("English");
    // Installing again stands for a restart: the stored 1 wins over the English system language,
    // and no further reload follows.
    EXPECT_EQ(I18n::Language().Get(), Languages::Russian);
    _clock.Advance(1000);
    EXPECT_EQ(_reloads, 1);
}

TEST_F(Languages_, TheReloadedSceneIsBuiltWithTheNewTexts) {
    // What a scene's builder reads before anything of it wakes (the stand's turn-around caption).
    std::string readWhileBuilding;
    // Unlike the fixture's callback, this one does not call Initialize. It reads a text straight
    // away, so the test fails if the new document is loaded only after the scene has been built.
    I18n::Install({[] { return std::string("English"); }, FolderTextResources(RESOURCES),
                   [&] { readWhileBuilding = I18n::Current().setup.sideBarSetup.TurnAroundBtn; }});
    I18n::Initialize();
    ASSERT_EQ(I18n::Current().setup.sideBarSetup.TurnAroundBtn, Document("en").setup.sideBarSetup.TurnAroundBtn);

    I18n::ChangeLanguage(Languages::Russian);
    _clock.Advance(600);
    EXPECT_EQ(readWhileBuilding, Document("ru").setup.sideBarSetup.TurnAroundBtn);
    EXPECT_NE(readWhileBuilding, Document("en").setup.sideBarSetup.TurnAroundBtn);
}

TEST_F(Languages_, TheReportWritesItsUnitTextsIntoTheSharedTree) {
    Install("English");
    I18n::Initialize();
    // The report puts its unit labels into the loaded tree, where its page reads them.
    I18n::Current().report.FormatUnit = "inch";
    I18n::Current().report.FormatFissure = "(mils/in)";
    EXPECT_EQ(I18n::Current().report.FormatUnit, "inch");
    // Lookup by dotted path reads the same tree as the members, so it returns the value just
    // written and not the one from the document.
    EXPECT_EQ(I18n::Current().Get("report.FormatFissure"), "(mils/in)");
    // The next document load starts again from the document.
    I18n::ChangeLanguage(Languages::Spanish);
    _clock.Advance(600);
    EXPECT_EQ(I18n::Current().report.FormatUnit, Document("es").report.FormatUnit);
}

TEST_F(Languages_, ReplacingTheServiceCancelsAPendingReload) {
    Install("English");
    I18n::ChangeLanguage(Languages::Korean);
    // The second install comes before the delay has run out and must drop the waiting reload. The
    // choice itself was written at once by the change, so Korean is still read back afterwards.
    Install("English");
    _clock.Advance(1000);
    EXPECT_EQ(_reloads, 0);
    EXPECT_EQ(I18n::Language().Get(), Languages::Korean);
}

TEST_F(Languages_, DocumentsThatAreMissingOrBrokenLeaveTextsEmptyAndDoNotStopStartUp) {
    Libraries::Log::ScopedCapture log;
    struct Case {
        const char* name;
        std::optional<std::string> document;
        std::string yes;
        std::string no;
    };
    // Damage is contained as far as possible: a number in place of one text empties that text and
    // its neighbour "No" still loads, while unknown keys are ignored. A document that cannot be
    // read as a whole leaves all the checked texts empty.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, "", ""},
        {"not JSON", std::string("{\"common\": {\"Yes\": \"Y"), "", ""},
        {"a list", std::string("[]"), "", ""},
        {"extra sections and keys", std::string(R"({"extra": {"x": 1}, "common": {"Yes": "Y", "Nope": 3}})"), "Y", ""},
        {"one wrong-typed text", std::string(R"({"common": {"Yes": 5, "No": "N"}})"), "", "N"},
        {"a text for a section", std::string(R"({"common": "Yes", "Rpm": "r"})"), "", ""},
        {"deeply nested", std::string(R"({"x": )") + std::string(500, '[') + std::string(500, ']') + "}", "", ""},
    };
    for (const auto& c : cases) {
        auto document = c.document;
        // The loader stays installed after this round and even after the test body, until the next
        // install, so it holds its own copy of the document. Requests for other names get nothing.
        Install("English", [document](const std::string& name) -> std::optional<std::string> {
            return name == "locales/aob_en" ? document : std::nullopt;
        });
        ASSERT_NO_THROW(I18n::Initialize()) << c.name;
        EXPECT_EQ(I18n::Current().common.Yes, c.yes) << c.name;
        EXPECT_EQ(I18n::Current().common.No, c.no) << c.name;
        EXPECT_EQ(I18n::Current().home.DemoBtn, "") << c.name;
    }
    // The capture spans all the rounds, so these two messages may come from different cases.
    EXPECT_TRUE(log.Contains("no language document aob_en"));
    EXPECT_TRUE(log.Contains("does not load"));
}

TEST_F(Languages_, TheTemplateIsTheCurrentTreeInTheI18nFolder) {
    Install("Turkish");
    I18n::CreateLocalizationTemplate();
    auto text = ReadAll(_folder.Root() / "I18N" / "template.txt");
    Localization back;
    Libraries::Json::ReadContext ctx;
    ASSERT_TRUE(Libraries::Json::ReadText(text, back, ctx));
    EXPECT_EQ(back.home.NewAlignmentBtn, Document("tr").home.NewAlignmentBtn);
    // The template is written as a single line, with line breaks inside texts escaped.
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

namespace {

class FakeRoot : public ILocalizationRoot {
public:
    std::vector<std::string> Sheets;
    std::vector<std::string> Classes;
    // Name and content are joined with a colon, so one comparison checks both, along with the
    // order and number of sheets.
    void AddStyleSheet(const std::string& name, const std::string& sheet) override { Sheets.push_back(name + ":" + sheet); }
    void AddClass(const std::string& styleClass) override { Classes.push_back(styleClass); }
};

// A font that covers the characters below a limit.
class FakeLabel : public ILocalizedLabel {
public:
    explicit FakeLabel(char32_t limit) : _limit(limit) {}
    // A start value that differs from the empty string tells a label never written to from one
    // that was given an empty text.
    std::string Text = "unset";
    bool HasGlyph(char32_t c) const override { return c < _limit; }
    void SetText(const std::string& text) override { Text = text; }

private:
    char32_t _limit;
};

}  // namespace

TEST_F(Languages_, LocalizationUiStylesTheRootAndFillsTheLabels) {
    fs::create_directories(_folder.Data());
    std::ofstream(_folder.Data() / "selectedLanguage.txt") << "2";
    auto packaged = FolderTextResources(RESOURCES);
    // Only the Chinese style sheet is supplied here; other names go to the packaged resources. The
    // Korean part below relies on those having no sheet of that name.
    auto resources = [packaged](const std::string& name) -> std::optional<std::string> {
        if (name == "styles/Chinese") return std::string(".root { font-size: 20px; }");
        return packaged(name);
    };
    Install("English", resources);
    I18n::Initialize();

    FakeRoot root;
    // The limit is exclusive: 0x250 covers Latin letters but no Chinese characters, and 0x110000
    // lies one past the last Unicode code point, so such a font covers everything.
    FakeLabel latinOnly(0x250);
    FakeLabel everything(0x110000);
    FakeLabel unused(0x110000);
    LocalizationUI ui(&root, resources);
    // Each entry holds a label, the path of its text and a fallback. The fallback is shown when
    // the font lacks the glyph or the path leads to no text, as with the doubled dot in the last
    // entry.
    ui.localizedSceneText = {
        {&latinOnly, "common.Yes", "Yes"},    // the font lacks the Chinese glyph
        {nullptr, "common.No", "No"},         // no label: skipped
        {&everything, "common.No", "No"},
        {&unused, "common..No", "fallback"},  // a miss
    };
    // Awake styles the root and Start fills the labels, so the root is checked between the two
    // calls.
    ui.Awake();
    EXPECT_EQ(root.Sheets, (std::vector<std::string>{"Chinese:.root { font-size: 20px; }"}));
    EXPECT_EQ(root.Classes, (std::vector<std::string>{"Chinese"}));
    ui.Start();
    EXPECT_EQ(latinOnly.Text, "Yes");
    EXPECT_EQ(everything.Text, Document("zh").common.No);
    EXPECT_EQ(unused.Text, "fallback");

    // Without a style sheet for the language, only the class is added.
    I18n::ChangeLanguage(Languages::Korean);
    _clock.Advance(600);
    FakeRoot korean;
    LocalizationUI second(&korean, resources);
    second.Awake();
    EXPECT_TRUE(korean.Sheets.empty());
    EXPECT_EQ(korean.Classes, (std::vector<std::string>{"Korean"}));
}

TEST(LocalizationUiText, FirstCharacterOfUtf8) {
    struct Case {
        std::string text;
        char32_t expected;
    };
    // Malformed input gives the replacement character U+FFFD: an empty string, a byte that cannot
    // start a sequence, overlong forms such as C0 80, the surrogate ED A0 80, the cut-off E4 B8,
    // and F5, which would lie beyond U+10FFFF. The valid four-byte case F0 9F 98 80 gives 0x1F600.
    const Case cases[] = {
        {"Yes", U'Y'},          {"Да", U'Д'},         {"中文", U'中'},       {"한국어", U'한'},
        {"\xF0\x9F\x98\x80", 0x1F600},                {"", 0xFFFD},          {"\xFF", 0xFFFD},
        {"\xC0\x80", 0xFFFD},   {"\xE0\x80\x80", 0xFFFD}, {"\xED\xA0\x80", 0xFFFD}, {"\xE4\xB8", 0xFFFD},
        {"\xF5\x80\x80\x80", 0xFFFD},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalizationUI::FirstCharacter(c.text), c.expected) << c.text;
}
