// The texts that cross between the app and a page: base64, script literals, page messages and
// export file names.
#include <gtest/gtest.h>

#include "alignment/report/base64.h"
#include "alignment/report/export_file_name.h"
#include "alignment/report/page_message.h"
#include "alignment/report/script_text.h"

namespace {

using namespace Libraries;

TEST(Base64, RoundTripsAndRefusesNonCanonicalText) {
    // Lengths 0 to 4 take in every padding case, from none to two signs. The last string gives its
    // length because a plain literal would end at its leading zero byte.
    for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                    std::string("foob"), std::string("\0\xff\x10", 3)}) {
        const auto decoded = Base64::Decode(Base64::Encode(bytes));
        ASSERT_TRUE(decoded) << bytes;
        EXPECT_EQ(*decoded, bytes);
    }
    EXPECT_EQ(Base64::Encode("foob"), "Zm9vYg==");
    // "Zh==" would give the same byte as "Zg==": its second character is 33, binary 100001, and
    // the four spare bits 0001 are not zero. Refusing it leaves one accepted text for each byte
    // string.
    for (const char* bad : {"Zm9", "Zm9v!", "Zm=v", "Z===", "Zm9vYg=a", "Zh==", "Zm9=Zm9v", "Zm9v\n"}) {
        EXPECT_FALSE(Base64::Decode(bad)) << bad;
    }
}

TEST(ScriptText, NothingInATextCanLeaveTheLiteral) {
    const std::string hostile = "a`${alert(1)}`\"'\\\n\r\u2028</script><!--\x01 \xff end";
    const std::string literal = ScriptText::Literal(hostile);
    // Below two characters, size() - 2 would wrap around in the substr call further down.
    ASSERT_GE(literal.size(), 2u);
    EXPECT_EQ(literal.front(), '"');
    EXPECT_EQ(literal.back(), '"');
    const std::string inner = literal.substr(1, literal.size() - 2);
    for (const char c : inner) {
        // Plain char may be signed, and byte 0xFF would then compare as -1.
        const unsigned char u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 && u < 0x7F) << "raw byte " << int(u);
        // The apostrophe is the one listed character let through, since it cannot end a literal in
        // double quotes.
        EXPECT_EQ(std::string("`$\"'<>\n").find(c) == std::string::npos || c == '\'', true) << c;
    }
    // The emoji is U+1F600, above the 16-bit range, so it becomes a surrogate pair: less 0x10000
    // it is 0xF600, whose upper ten bits give d83d and lower ten de00.
    EXPECT_EQ(ScriptText::Literal("Ä€😀"), R"("\u00c4\u20ac\ud83d\ude00")");
    EXPECT_EQ(ScriptText::Call("init", {"x\"y"}), R"(init("x\u0022y"))");
    EXPECT_THROW(ScriptText::Call("alert(1);init", {}), std::invalid_argument);
}

TEST(PageMessage, ParsesTheEnvelopeAndRefusesOtherShapes) {
    auto m = ParsePageMessage(R"({"path":"stream-file","args":{"start":"1","size":"3","filename":"a.pdf"}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Path, "stream-file");
    EXPECT_EQ(m->Args.size(), 3u);
    EXPECT_EQ(*m->Arg("size"), "3");
    auto close = ParsePageMessage(R"({"path":"close"})");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->Args.empty());

    std::string manyArgs = R"({"path":"x","args":{)";
    for (int i = 0; i < 17; ++i) manyArgs += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":\"v\"");
    manyArgs += "}}";
    for (const std::string& bad :
         {std::string("close"), std::string("[]"), std::string(R"({"args":{}})"), std::string(R"({"path":1})"),
          std::string(R"({"path":""})"), std::string(R"({"path":"x","args":[]})"),
          std::string(R"({"path":"x","args":{"size":3}})"), std::string(R"({"path":"x","args":{"":"v"}})"),
          std::string(R"({"path":")") + std::string(65, 'p') + "\"}", manyArgs,
          std::string(R"({"path":"x","args":{"data":")") + std::string(MAX_PAGE_MESSAGE_BYTES, 'A') + "\"}}",
          std::string(200, '[')}) {
        // Declared inside the loop, so a reason left by an earlier case cannot satisfy the check
        // for this one.
        std::string why;
        EXPECT_FALSE(ParsePageMessage(bad, &why)) << bad.substr(0, 80);
        EXPECT_FALSE(why.empty());
    }
}

TEST(ExportFileName, KeepsPlainNamesOnly) {
    EXPECT_EQ(ExportFileName("Report 2026-12-27.pdf"), "Report 2026-12-27.pdf");
    EXPECT_EQ(ExportFileName("a/b\\c.pdf"), "c.pdf");
    EXPECT_EQ(ExportFileName("отчёт.pdf"), "отчёт.pdf");
    // Nothing left of a name, or a name of the app's own files.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/", "dir/..", " . ", "setup.JPG",
                                                           "vertical-result.jpg", "x.tmp", "webapp.html. "}) {
        // The app's names are matched without regard to case, as "setup.JPG" shows, and trailing
        // dots and spaces do not hide one: "webapp.html. " is still refused.
        EXPECT_FALSE(ExportFileName(bad)) << bad;
    }
}

// Ordinary job names become names every desktop file system takes, the folder part never kept.
TEST(ExportFileName, MakesOrdinaryNamesSavable) {
    // With ".html" this makes 201 bytes and comes back as 200: the stem gives up one letter and
    // the extension stays whole.
    const std::string long196(196, 'n');
    struct Case {
        std::string announced, saved;
    };
    // Each unusable character becomes one underscore, including control bytes and a UTF-8 lead
    // byte with no continuation. Windows device names get an underscore in front, with or without
    // an extension and in either case.
    const Case cases[] = {
        {"Pump 3 12:30.html", "Pump 3 12_30.html"},
        {"Is it aligned?.html", "Is it aligned_.html"},
        {"Pump \"A\".html", "Pump _A_.html"},
        {"a<b>|c*.html", "a_b__c_.html"},
        {std::string("a\tb\x7f\0c.html", 11), "a_b__c.html"},
        {"\xc3(x.html", "_(x.html"},
        {"a.pdf.", "a.pdf"},
        {"  lead.html", "lead.html"},
        {"CON.html", "_CON.html"},
        {"lpt1", "_lpt1"},
        {"../../etc/passwd", "passwd"},
        {long196 + ".html", std::string(195, 'n') + ".html"},
    };
    for (const Case& c : cases) {
        const auto saved = ExportFileName(c.announced);
        ASSERT_TRUE(saved) << c.announced;
        EXPECT_EQ(*saved, c.saved) << c.announced;
        EXPECT_LE(saved->size(), MAX_EXPORT_FILE_NAME_BYTES);
    }
    // Shortened on a character boundary: a two-byte letter at the cut is not split.
    const std::string wide = std::string(194, 'w') + "ёё" + std::string(10, 'x') + ".html";
    // The extension leaves 195 bytes for the stem. After 194 single-byte letters only one byte is
    // free, too little for the two-byte letter, so the name ends up at 199 bytes.
    const auto cut = ExportFileName(wide);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, std::string(194, 'w') + ".html");
}

}  // namespace
