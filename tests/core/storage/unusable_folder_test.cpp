// A data folder that cannot be made or written: the app starts from defaults and saves nothing,
// with one log line, instead of ending on a filesystem error.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/log.h"
#include "core/storage/persistent_memory_repository.h"
#include "core/storage/save_system.h"
#include "core/storage/save_value.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/core/fake_clock.h"
#include "tests/core/storage/storage_records.h"

using namespace Libraries;
namespace fs = std::filesystem;

namespace {

// Makes the parents first, so a case can place a file at any depth under a root that does not
// exist yet.
void WriteAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives an empty string for a missing file too, so a comparison with non-empty text also proves
// that the file is there.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RunsAsRoot() {
#ifdef _WIN32
    return false;
#else
    // File access is decided by the effective user, not by the one who started the process.
    return ::geteuid() == 0;
#endif
}

struct Case {
    const char* name;
    // Lays out the folder under root; returns the data folder to use.
    std::function<fs::path(const fs::path& root)> layOut;
    bool needsPermissions = false;
};

// Differs from the defaults, so a save that did reach the disk would show in the file.
SettingsDto Changed() {
    SettingsDto s;
    s.unitType = TestUnits::Inch;
    s.filterVibrationLevel = 7;
    return s;
}

}  // namespace

TEST(UnusableDataFolder, StartsFromDefaultsSavesNothingAndSaysSoOnce) {
    const std::vector<Case> cases = {
        {"a file where the data folder should be",
         [](const fs::path& root) {
             // A plain file takes the folder's name, so neither the folder nor anything below it
             // can be made.
             WriteAll(root / "data", "x");
             return root / "data";
         }},
        {"a file where the Data folder should be",
         [](const fs::path& root) {
             WriteAll(root / "data" / "Data", "x");
             return root / "data";
         }},
        {"a folder that cannot be made at all", [](const fs::path&) { return fs::path("/proc/ao-no-such-folder"); }},
        {"a read-only folder",
         [](const fs::path& root) {
             fs::create_directories(root / "data" / "Data");
             fs::create_directories(root / "data" / "I18N");
             // Both folders already exist, so creating them gives no error; only an attempt to
             // write in Data meets the missing permission.
             fs::permissions(root / "data" / "Data", fs::perms::owner_write, fs::perm_options::remove);
             return root / "data";
         },
         true},
        {"a read-only folder with a damaged file in it",
         [](const fs::path& root) {
             // A damaged file is normally renamed aside, which needs write permission on its
             // folder. Here that is impossible, so Load has to return defaults and leave the file
             // alone.
             WriteAll(root / "data" / "Data" / "settings.txt", "{damaged");
             fs::create_directories(root / "data" / "I18N");
             fs::permissions(root / "data" / "Data", fs::perms::owner_write, fs::perm_options::remove);
             return root / "data";
         },
         true},
    };
    for (const auto& c : cases) {
        if (c.needsPermissions && RunsAsRoot()) continue;  // root writes into read-only folders
        ScopedDataFolder scratch;
        const fs::path folder = c.layOut(scratch.Root());
        // Replaces the folder that the scratch object set up; its root now only holds what the
        // case laid out.
        SaveSystem::SetDataFolder(folder);
        Log::ScopedCapture log;

        PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Normal);
        SettingsDto loaded;
        ASSERT_NO_THROW(loaded = slot.Load(SettingsDto{})) << c.name;
        EXPECT_EQ(loaded, SettingsDto{}) << c.name;
        EXPECT_FALSE(SaveSystem::IsWritable()) << c.name;
        EXPECT_FALSE(SaveSystem::StorageProblem().empty()) << c.name;

        // The repository's saves become quiet no-ops here, whereas SaveSystem::Save called
        // directly throws when the folder is missing.
        ASSERT_NO_THROW(slot.Save(Changed())) << c.name;
        platform::FakeClock clock;
        auto task = slot.SaveAsync(Changed());
        for (int i = 0; i < 100 && !task.IsCompleted(); ++i) clock.Tick();
        EXPECT_TRUE(task.IsCompleted() && !task.IsFaulted()) << c.name;
        SaveValue<TestUnits> language("selectedLanguage", TestUnits::Mm);
        ASSERT_NO_THROW(language.Set(TestUnits::Inch)) << c.name;
        // The new value still holds in memory for this session though it could not be stored.
        EXPECT_EQ(language.Get(), TestUnits::Inch) << c.name;

        int errors = 0;
        for (const auto& line : log.Lines()) {
            // The comparison adds 0 or 1. One load, two saves and a named value all met the same
            // unusable folder, yet together they may log this only once.
            errors += line.Level == LogLevel::Error && line.Text.find("nothing will be saved") != std::string::npos;
        }
        EXPECT_EQ(errors, 1) << c.name;

        std::error_code restore;
        // Gives the permission back so that the folder can be cleaned up. The error_code form is
        // needed because in some cases this path does not exist, and the other overload would
        // throw.
        fs::permissions(folder / "Data", fs::perms::owner_all, fs::perm_options::add, restore);
        // The case is recognized by a word in its name, so renaming it would silently drop this
        // check.
        if (std::string(c.name).find("damaged") != std::string::npos) {
            // Left where it was, unread.
            EXPECT_EQ(ReadAll(folder / "Data" / "settings.txt"), "{damaged");
        }
    }
}

TEST(UnusableDataFolder, AWriteThatFailsLaterIsLoggedOnceUntilOneSucceeds) {
    ScopedDataFolder folder;
    PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Normal);
    slot.Load(SettingsDto{});
    ASSERT_TRUE(SaveSystem::IsWritable());

    Log::ScopedCapture log;
    // A folder in the file's place makes every rename onto it fail.
    fs::remove(folder.Data() / "settings.txt");
    // A file cannot be renamed onto a folder, and the inner one keeps it from being empty, so it
    // cannot simply be replaced either.
    fs::create_directories(folder.Data() / "settings.txt" / "inner");
    ASSERT_NO_THROW(slot.Save(Changed()));
    ASSERT_NO_THROW(slot.Save(Changed()));
    // Counts over the whole capture on every call, so the later total of 2 means the first
    // failure's line plus one new line.
    auto failures = [&] {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.Text.find("could not save settings") != std::string::npos;
        return n;
    };
    EXPECT_EQ(failures(), 1);

    fs::remove_all(folder.Data() / "settings.txt");
    // A save that succeeds ends the silence, so the next failure is logged again.
    slot.Save(Changed());
    EXPECT_EQ(ReadAll(folder.Data() / "settings.txt"), Json::Dump(Json::ToJson(Changed())));
    fs::remove(folder.Data() / "settings.txt");
    fs::create_directories(folder.Data() / "settings.txt" / "inner");
    slot.Save(Changed());
    EXPECT_EQ(failures(), 2);
}

namespace {

// Every file of a folder, by name, with its text.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Subfolders are skipped. The map orders the files by name, so two snapshots compare equal
        // whatever order the directory was read in.
        if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadAll(entry.path());
    }
    return files;
}

}  // namespace

TEST(FullDisk, AFailedSaveKeepsThePreviousFileWholeLeavesNoTemporaryAndIsToldOnce) {
    ScopedDataFolder folder;
    PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Normal);
    slot.Load(SettingsDto{});
    ASSERT_TRUE(SaveSystem::IsWritable());
    // Taken after the first load has written the defaults, so there is a previous file for the
    // failed saves to preserve.
    const auto before = Contents(folder.Data());
    ASSERT_EQ(before.count("settings.txt"), 1u);
    EXPECT_FALSE(SaveSystem::SavingFailed());
    EXPECT_FALSE(SaveSystem::TakeUserNotice());

    int heard = 0;
    auto unsubscribe = SaveSystem::SubscribeSaveFailed([&] { ++heard; });
    Log::ScopedCapture log;
    {
        // Writes fail with "no space" until the end of this block; the saves after it work again.
        ScopedWriteFault full(ENOSPC);
        // Reports the failure by its return value instead of an exception.
        EXPECT_FALSE(SaveSystem::TrySave(Changed(), "settings"));
        slot.Save(Changed());
        platform::FakeClock clock;
        auto task = slot.SaveAsync(Changed());
        // The write runs on a worker thread: wait for its completion to be posted back.
        for (int i = 0; i < 1000 && !task.IsCompleted(); ++i) {
            clock.Loop().WaitForPosted(std::chrono::milliseconds(100));
            clock.Tick();
        }
        ASSERT_TRUE(task.IsCompleted());
        // The repository absorbs the write error, so its task completes normally;
        // SaveSystem::SaveAsync would hand the caller a faulted one.
        EXPECT_FALSE(task.IsFaulted());
        SaveValue<TestUnits> language("selectedLanguage", TestUnits::Mm);
        language.Set(TestUnits::Inch);
    }
    // The previous settings are whole; nothing half-written, empty or temporary is left.
    EXPECT_EQ(Contents(folder.Data()), before);
    // Every failure reaches the subscriber, unlike the log: TrySave, Save, SaveAsync and the
    // language value make four.
    EXPECT_EQ(heard, 4);
    EXPECT_TRUE(SaveSystem::SavingFailed());
    // Taking the notice uses it up, so only the first call returns true.
    EXPECT_TRUE(SaveSystem::TakeUserNotice());
    EXPECT_FALSE(SaveSystem::TakeUserNotice()) << "told once in the session";
    int logged = 0;
    for (const auto& line : log.Lines()) {
        // The system's wording for the error differs between platforms, so the expected text is
        // built at run time. Three saves of settings failed, but they share one line.
        logged += line.Level == LogLevel::Error && line.Text.find("could not save settings") != std::string::npos &&
                  line.Text.find(std::generic_category().message(ENOSPC)) != std::string::npos;
    }
    EXPECT_EQ(logged, 1);

    // Space again: the next save goes through.
    slot.Save(Changed());
    EXPECT_EQ(ReadAll(folder.Data() / "settings.txt"), Json::Dump(Json::ToJson(Changed())));
    unsubscribe();
    // Raises the event directly; the count stays at 4 because the subscription has ended.
    SaveSystem::ReportSaveFailed("x", "y");
    EXPECT_EQ(heard, 4);
}

TEST(UnusableDataFolder, TheLanguageTemplateFolderDoesNotDecideWhetherTheJobIsSaved) {
    for (bool fileInItsPlace : {true, false}) {
        ScopedDataFolder folder;
        // A file named I18N keeps the template folder from being made, while the Data folder
        // beside it is unaffected.
        if (fileInItsPlace) WriteAll(folder.Root() / "I18N", "x");
        Log::ScopedCapture log;
        PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Normal);
        slot.Load(SettingsDto{});
        EXPECT_TRUE(SaveSystem::IsWritable()) << fileInItsPlace;
        EXPECT_FALSE(SaveSystem::SavingFailed()) << fileInItsPlace;
        slot.Save(Changed());
        EXPECT_EQ(ReadAll(folder.Data() / "settings.txt"), Json::Dump(Json::ToJson(Changed())));
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.Text.find("nothing will be saved"), std::string::npos) << line.Text;
        }
        if (fileInItsPlace) {
            EXPECT_EQ(ReadAll(folder.Root() / "I18N"), "x");
            // Unlike the job's own saves, a template export passes its failure on to the caller.
            EXPECT_THROW(SaveSystem::SaveLanguageFileTemplate(Changed(), "template"), std::exception);
        } else {
            // Made when the template is first exported.
            fs::remove_all(folder.Root() / "I18N");
            SaveSystem::SaveLanguageFileTemplate(Changed(), "template");
            EXPECT_TRUE(fs::exists(folder.Root() / "I18N" / "template.txt"));
        }
    }
}
