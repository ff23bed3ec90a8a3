/*
 * Checks that the tree of texts, the language documents in the resource folder and the lookup by
 * dotted key agree with one another. A default tree turned into JSON is the reference:
 * CollectTexts flattens it into texts and sections, and Shape lists its keys in order so that a
 * whole document can be compared with it. The document test goes from a language number to a file
 * name, the file's text, a JSON value and at last a strict read into a tree. The folder reader
 * behind it is then tested on names it must find and names it must refuse.
 */
#include "core/l10n/localization.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/l10n/i18n.h"
#include "core/l10n/text_resources.h"
#include "core/storage/json_fields.h"

using namespace Internationalization;
using Libraries::Json::Value;

namespace {

const std::string RESOURCES = std::string(AO_SOURCE_DIR) + "/resources/i18n";

// Every text of the tree by dotted key.
void CollectTexts(const Value& node, const std::string& prefix, std::map<std::string, std::string>& texts,
                  std::vector<std::string>& sections) {
    // Depth first, and a section is recorded before its children, so "common" comes before
    // "common.sideBarCommon". Only the sections keep document order; the map sorts the texts by
    // key.
    for (auto it = node.begin(); it != node.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (it->is_object()) {
            sections.push_back(key);
            CollectTexts(*it, key, texts, sections);
        } else {
            // The placeholder is not empty, so a leaf of another type fails the check for empty
            // texts instead of throwing in get.
            texts[key] = it->is_string() ? it->get<std::string>() : std::string("<not a text>");
        }
    }
}

// The shape of a tree or document: every key in order, sections marked.
std::vector<std::string> Shape(const Value& node, const std::string& prefix = "") {
    std::vector<std::string> keys;
    for (auto it = node.begin(); it != node.end(); ++it) {
        std::string key = prefix + it.key();
        // The slash keeps an empty section apart from a text of the same name. A section "common"
        // with a text "Yes" gives "common/", "common.Yes"; the prefix already ends in its dot
        // here, unlike in CollectTexts.
        keys.push_back(it->is_object() ? key + "/" : key);
        if (it->is_object()) {
            auto inner = Shape(*it, key + ".");
            keys.insert(keys.end(), inner.begin(), inner.end());
        }
    }
    return keys;
}

// An empty text counts as blank too, since the search then finds nothing either.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

TEST(Localization, TreeHasEveryTextEmptyAndEverySectionInOrder) {
    Localization tree;
    std::map<std::string, std::string> texts;
    std::vector<std::string> sections;
    CollectTexts(Libraries::Json::ToJson(tree), "", texts, sections);
    // Adding or removing a text in the tree means changing this number, and the language documents
    // must follow for the next test to pass.
    EXPECT_EQ(texts.size(), 187u);
    for (const auto& [key, text] : texts) EXPECT_EQ(text, "") << key;

    const std::vector<std::string> expected = {
        "errors", "common", "common.sideBarCommon", "home", "home.messages", "settings", "settings.units",
        "settings.alignmentType", "settings.couplingType", "settings.bluetooth", "measurement", "measurement.methods",
        "measurement.sideBarMeasurement", "measurement.measurementsTable", "measurement.methodSettings", "report",
        "report.header", "report.firstMeasurePage", "report.paramsPage", "report.paramsPage.geometricParamsBlock",
        "result", "result.sideBarResult", "live", "live.ValidationErrors", "live.sideBarLive", "setup",
        "setup.sideBarSetup", "softFoot", "dimensions", "tolerances", "tolerances.addToleranceDialog", "coupling",
        "geometry"};
    EXPECT_EQ(sections, expected);
    // The last key has no slash and no dot, so it is a text at the top level that comes after all
    // the sections.
    EXPECT_EQ(Shape(Libraries::Json::ToJson(tree)).back(), "Rpm");
}

TEST(Localization, EveryLanguageDocumentHasExactlyTheTreesKeysAndNoEmptyText) {
    const auto expectedShape = Shape(Libraries::Json::ToJson(Localization{}));
    auto resources = FolderTextResources(RESOURCES);
    // The bound is written out: a language with the number 7 would not be visited until it is
    // raised.
    for (int value = 0; value <= 6; ++value) {
        auto language = static_cast<I18n::Languages>(value);
        auto name = I18n::GetLanguageFileName(language);
        auto text = resources("locales/" + name);
        ASSERT_TRUE(text.has_value()) << name;

        Value document;
        Libraries::Json::ReadContext parse;
        ASSERT_TRUE(Libraries::Json::Parse(*text, document, parse)) << name;
        // Comparing the lists as a whole catches a missing key, an extra key, a changed order and
        // a text where a section belongs.
        EXPECT_EQ(Shape(document), expectedShape) << name;

        std::map<std::string, std::string> texts;
        std::vector<std::string> sections;
        CollectTexts(document, "", texts, sections);
        // Inside this loop "value" is the text and hides the language number of the outer loop.
        for (const auto& [key, value] : texts) EXPECT_FALSE(IsBlank(value)) << name << ": " << key;

        // It also reads strictly into the tree, and every text arrives.
        Localization tree;
        Libraries::Json::ReadContext ctx;
        // The message is built only when the read fails, so front() is not called on the empty
        // list of a good read.
        ASSERT_TRUE(Libraries::Json::ReadText(*text, tree, ctx)) << name << ": " << ctx.Problems.front();
        EXPECT_EQ(tree.Get("common.sideBarCommon.HomeBtn"), texts["common.sideBarCommon.HomeBtn"]) << name;
        EXPECT_EQ(tree.Get("Rpm"), texts["Rpm"]) << name;
    }
}

TEST(Localization, GetFindsTextsByExactDottedKeysAndMissesEverythingElse) {
    Localization tree;
    tree.common.Yes = "Yes";
    tree.common.sideBarCommon.HomeBtn = "Home";
    tree.live.ValidationErrors.SomethingWentWrong = "Oops";
    tree.Rpm = "rpm";
    struct Case {
        const char* key;
        const char* expected;
    };
    // A miss gives the empty text, just as an unfilled text would, so only the four texts filled
    // above can show a hit.
    const Case cases[] = {
        {"common.Yes", "Yes"},
        {"common.sideBarCommon.HomeBtn", "Home"},
        {"live.ValidationErrors.SomethingWentWrong", "Oops"},
        {"Rpm", "rpm"},
        {"common.yes", ""},        // other case
        {"Common.Yes", ""},        // other case of a section
        {"common", ""},            // a section, not a text
        {"softFoot", ""},          // an empty section
        {"common..Yes", ""},       // an empty part
        {"common.Yes.", ""},       // a trailing empty part
        {".common.Yes", ""},       // a leading empty part
        {"nosuch.Yes", ""},        // no such section
        {"common.Yes.More", ""},   // past a text
        {"", ""},                  // the empty key
        {".", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tree.Get(c.key), c.expected) << "'" << c.key << "'";
}

TEST(TextResources, FolderResourcesReadByNameAndStayInsideTheRoot) {
    auto resources = FolderTextResources(RESOURCES);
    EXPECT_TRUE(resources("locales/aob_en").has_value());
    EXPECT_FALSE(resources("locales/aob_xx").has_value());
    // This path leads back to the file that was just read, so the refusal comes from the step out
    // of the root and not from a missing file.
    EXPECT_FALSE(resources("../i18n/locales/aob_en").has_value());
    EXPECT_FALSE(FolderTextResources(RESOURCES, {""})("/etc/passwd").has_value());
    EXPECT_FALSE(FolderTextResources(RESOURCES, {""})("locales/../../../../../../etc/passwd").has_value());
    EXPECT_FALSE(resources("").has_value());
    EXPECT_FALSE(resources("locales").has_value());  // a folder
}
