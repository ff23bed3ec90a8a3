/*
 * Checks how a manual's file name and address are formed, and how manuals in a folder are
 * recognized and old ones cleared out. The second test works on real files in a temporary data
 * folder.
 */
#include "alignment/report/user_manual_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/storage/scoped_data_folder.h"

namespace {

using namespace Report::UserManualFiles;
using L = Internationalization::I18n::Languages;

TEST(UserManualFiles, NamesAndAddresses) {
    struct Case {
        L language;
        const char* version;
        const char* name;
    };
    // The version is cut to its first two parts, so 1.4.2 gives 1.4, while a lone 7 stays as it
    // is. Of these languages only English has its own prefix; Korean and Portuguese get the
    // Russian file.
    for (const Case& c : std::vector<Case>{{L::English, "1.4.2", "english-1.4.pdf"},
                                           {L::Korean, "2.3.1", "russian-2.3.pdf"},
                                           {L::Russian, "7", "russian-7.pdf"},
                                           {L::Portuguese, "1.0", "russian-1.0.pdf"}}) {
        EXPECT_EQ(GetNameFile(c.language, c.version), c.name);
    }
    // Trailing slashes of the base address are folded into one.
    EXPECT_EQ(GetLinkCurrentManual("https://docs.example/user-manual-app//", "english-1.4.pdf"),
              "https://docs.example/user-manual-app/english-1.4.pdf");
    EXPECT_EQ(GetLinkCurrentManual("http://h/x", "a.pdf"), "http://h/x/a.pdf");
}

TEST(UserManualFiles, PresenceAndCleanUp) {
    Libraries::ScopedDataFolder data;
    const auto folder = data.Data() / RELATIVE_DIRECTORY_PATH;
    // An output stream does not create folders, so without this the writes below would fail
    // silently.
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    };
    write("english-2.3.pdf", "%PDF-1.4 en");
    write("RUSSIAN-2.3.PDF", "%PDF-1.4 ru");
    write("english-2.2.pdf", "%PDF-1.4 old");
    write("empty-2.3.pdf", "");
    write("notes.txt", "kept");
    EXPECT_TRUE(IsPresent(folder / "english-2.3.pdf"));
    // A file of zero bytes counts as absent, even though it exists on disk.
    EXPECT_FALSE(IsPresent(folder / "empty-2.3.pdf"));
    EXPECT_FALSE(IsPresent(folder / "missing.pdf"));
    EXPECT_TRUE(LooksLikePdf(folder / "english-2.3.pdf"));
    EXPECT_FALSE(LooksLikePdf(folder / "notes.txt"));

    // Of the files here only the 2.2 manual goes. The Russian 2.3 manual stays although it is not
    // the one named as current, and so does the text file.
    RemoveOldManuals(folder, folder / "english-2.3.pdf", "2.3");
    EXPECT_TRUE(std::filesystem::exists(folder / "english-2.3.pdf"));
    EXPECT_TRUE(std::filesystem::exists(folder / "RUSSIAN-2.3.PDF"));
    EXPECT_FALSE(std::filesystem::exists(folder / "english-2.2.pdf"));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
}

}  // namespace
