/*
 * Checks how records and named values become JSON text files and come back, through
 * PersistentMemoryRepository, SaveValue and the static SaveSystem calls. A test gets a scratch
 * data folder and a log capture from its fixture, acts, then reads the raw files or loads them
 * through a second object. Background saves need a FakeClock whose frame loop is pumped until the
 * task completes, before its result is examined. SaveSystem has one current data folder, so a test
 * that makes a second ScopedDataFolder has to point SaveSystem back before using the first again.
 */
#include "core/storage/save_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/storage/persistent_memory_repository.h"
#include "core/storage/save_value.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/core/fake_clock.h"
#include "tests/core/storage/storage_records.h"

using namespace Libraries;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings as stored, so comparisons are byte for byte. A missing file gives
// the same empty string as an empty one; tests that must tell them apart use fs::exists.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An ofstream does not create folders, so the parents are made first; this lets a test plant a
// file before storage is initialized. The temporary stream closes at the end of its statement, so
// the text can be read as soon as this returns.
void WriteAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Subfolders
// are listed too, and a folder that does not exist gives an empty list.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the frame loop until a background save has come back.
void Finish(platform::FakeClock& clock, const platform::Task<void>& task) {
    // Waits for the worker to post before ticking, for at most 1000 turns of up to 100 ms, so a
    // lost completion fails the test instead of hanging it.
    for (int i = 0; i < 1000 && !task.IsCompleted(); ++i) {
        clock.Loop().WaitForPosted(std::chrono::milliseconds(100));
        clock.Tick();
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so callers still check
    // the task's state themselves.
    ASSERT_TRUE(task.IsCompleted());
}

// Differs from the defaults in five fields, so a load that fell back to defaults cannot pass for a
// successful one. 0.3f has no exact binary form, which makes the equality check cover the float's
// round trip through text as well.
SettingsDto OtherSettings() {
    SettingsDto s;
    s.unitType = TestUnits::Inch;
    s.filterVibrationLevel = 9;
    s.savedAddresses = {"AA:BB", "CC:DD"};
    s.lastAlignmentDate = "2024-01-02 03:04:05";
    s.methodSettingsPollingIntervalSeconds = 0.3f;
    return s;
}

class Storage : public ::testing::Test {
protected:
    // Only the path is set at the start: the root does not exist until storage is initialized or a
    // test writes there. The first-launch and write-error tests depend on that.
    ScopedDataFolder _folder;
    Log::ScopedCapture _log;
};

}  // namespace

TEST_F(Storage, FirstLaunchMakesBothFoldersAndWritesEachModelsDefaults) {
    ASSERT_FALSE(fs::exists(_folder.Root()));
    PersistentMemoryRepository<SettingsDto> settings(SettingsDto{}, ModelMode::Normal);
    PersistentMemoryRepository<SetupDto> setup(SetupDto{}, ModelMode::Normal);
    EXPECT_EQ(settings.Load(SettingsDto{}), SettingsDto{});
    EXPECT_EQ(setup.Load(SetupDto{}), SetupDto{});

    EXPECT_TRUE(fs::is_directory(_folder.Root() / "Data"));
    EXPECT_TRUE(fs::is_directory(_folder.Root() / "I18N"));
    // Loading with no file also stores the value passed in, in the compact form that Json::Dump
    // gives without further arguments.
    EXPECT_EQ(ReadAll(_folder.Data() / "settings.txt"), Json::Dump(Json::ToJson(SettingsDto{})));
    EXPECT_EQ(FilesIn(_folder.Data()), (std::vector<std::string>{"measurement_setup.txt", "settings.txt"}));

    // A named value without a file starts at its default and writes nothing.
    SaveValue<int> language("selectedLanguage", 3);
    EXPECT_EQ(language.Get(), 3);
    EXPECT_FALSE(fs::exists(_folder.Data() / "selectedLanguage.txt"));
}

TEST_F(Storage, StoredRecordIsReadBackAsWritten) {
    PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Normal);
    slot.Load(SettingsDto{});
    slot.Save(OtherSettings());
    // A second slot has seen neither the load nor the save, so what it returns must come from the
    // file.
    PersistentMemoryRepository<SettingsDto> again(SettingsDto{}, ModelMode::Normal);
    EXPECT_EQ(again.Load(SettingsDto{}), OtherSettings());
}

TEST_F(Storage, DemoModeNeitherReadsNorWrites) {
    platform::FakeClock clock;
    const std::string stored = Json::Dump(Json::ToJson(OtherSettings()));
    WriteAll(_folder.Data() / "settings.txt", stored);

    PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Demo);
    SettingsDto demoDefault;
    // With 77 here, the demo default equals neither the stored record nor SettingsDto{}, whose
    // stamps are both 0, so the check shows which of the three Load returned.
    demoDefault.stamp = 77;
    EXPECT_EQ(slot.Load(demoDefault), demoDefault);

    slot.Save(SettingsDto{});
    auto task = slot.SaveAsync(SettingsDto{});
    // In Demo mode the task is already complete when it is returned, so no frame loop is run for
    // it.
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    slot.Clear();
    slot.Clear(demoDefault);
    EXPECT_EQ(ReadAll(_folder.Data() / "settings.txt"), stored);

    // A demo load does not even make the folders.
    ScopedDataFolder fresh;
    PersistentMemoryRepository<SetupDto> setup(SetupDto{}, ModelMode::Demo);
    setup.Load(SetupDto{});
    EXPECT_FALSE(fs::exists(fresh.Root()));

    // Back to Normal, the file is found as it was before the demo.
    SaveSystem::SetDataFolder(_folder.Root());
    // The mode is looked at on each call, not fixed at construction, so the same slot starts using
    // the file again.
    slot.Mode = ModelMode::Normal;
    EXPECT_EQ(slot.Load(SettingsDto{}), OtherSettings());
}

TEST_F(Storage, ClearWritesANewRecordAndClearWithValueWritesThatValue) {
    PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Normal);
    // There is no file yet, so this load stores OtherSettings and gives Clear something different
    // to replace.
    slot.Load(OtherSettings());
    slot.Clear();
    // The second function answers when nothing could be loaded. It returns a record unlike the
    // expected one, so a missing file fails the check.
    EXPECT_EQ(SaveSystem::Load<SettingsDto>("settings").Match([](auto v) { return v; }, [] { return OtherSettings(); }),
              SettingsDto{});
    slot.Clear(OtherSettings());
    EXPECT_EQ(slot.Load(SettingsDto{}), OtherSettings());
}

TEST_F(Storage, SaveIsCompactAndSaveAsyncIndentedWithTheSameKeys) {
    platform::FakeClock clock;
    SaveSystem::Initialize();
    ResultMeasurementsDto record;
    // 0.25 and -1.5 are exact in binary, so equality after loading does not hinge on how floats
    // are rounded to text.
    record.Results = {ResultMeasurementDto{"r1", 0.25f, -1.5f, {1, 2, 3}, true, 1700000000}};
    record.SelectedResultId = "r1";

    SaveSystem::Save(record, "compact");
    auto task = SaveSystem::SaveAsync(record, "indented");
    Finish(clock, task);
    ASSERT_TRUE(task.IsCompletedSuccessfully());

    auto compact = ReadAll(_folder.Data() / "compact.txt");
    auto indented = ReadAll(_folder.Data() / "indented.txt");
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_EQ(compact.find(": "), std::string::npos);
    // Indentation is two spaces a level, so a key of the root object follows a line break and two
    // spaces.
    EXPECT_NE(indented.find("\n  \"Results\": ["), std::string::npos) << indented;
    EXPECT_EQ(Json::Value::parse(compact), Json::Value::parse(indented));  // ordered: same keys in the same order

    ResultMeasurementsDto a, b;
    ASSERT_TRUE(SaveSystem::Load<ResultMeasurementsDto>("compact").TryPick(a));
    ASSERT_TRUE(SaveSystem::Load<ResultMeasurementsDto>("indented").TryPick(b));
    EXPECT_EQ(a, record);
    EXPECT_EQ(b, record);
}

TEST_F(Storage, TheNewestOfOverlappingWritesWins) {
    platform::FakeClock clock;
    SaveSystem::Initialize();
    SettingsDto older = OtherSettings();
    SettingsDto newer;
    newer.stamp = 2;
    // The order is settled when the call is made, not when the worker gets to write. The later
    // Save therefore wins whether the background write lands before or after it.
    auto first = SaveSystem::SaveAsync(older, "settings");
    SaveSystem::Save(newer, "settings");
    Finish(clock, first);
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    SettingsDto stored;
    ASSERT_TRUE(SaveSystem::Load<SettingsDto>("settings").TryPick(stored));
    EXPECT_EQ(stored, newer);
    // A dropped or finished write must not leave its temporary file behind either.
    EXPECT_EQ(FilesIn(_folder.Data()), (std::vector<std::string>{"settings.txt"}));

    // However the worker is scheduled: a write that finishes after a newer one is dropped.
    auto path = SaveSystem::PathOf("agreement");
    // Tickets are taken in one order and used in the other: "new" is written with the second
    // ticket, then "old" arrives with the first, is seen to be outdated and leaves the file alone.
    auto olderTicket = SaveSystem::NextWriteTicket(path);
    auto newerTicket = SaveSystem::NextWriteTicket(path);
    SaveSystem::WriteFileAtomic(path, "new", newerTicket);
    SaveSystem::WriteFileAtomic(path, "old", olderTicket);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(FilesIn(_folder.Data()), (std::vector<std::string>{"agreement.txt", "settings.txt"}));
}

TEST_F(Storage, WriteErrorsReachTheCaller) {
    platform::FakeClock clock;
    // No Initialize: the data folder does not exist.
    EXPECT_THROW(SaveSystem::Save(SettingsDto{}, "settings"), fs::filesystem_error);
    auto task = SaveSystem::SaveAsync(SettingsDto{}, "settings");
    Finish(clock, task);
    // An error on the worker still completes the task; the exception is kept in it and thrown
    // again by Result().
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Result(), fs::filesystem_error);
}

TEST_F(Storage, RecordTypesChooseTheirFiles) {
    struct Case {
        // Held as a string of its own, because the repository each name comes from is a temporary
        // that is gone before the loop runs.
        std::string actual;
        const char* expected;
    };
    const Case cases[] = {
        {PersistentMemoryRepository<SetupDto>(SetupDto{}, ModelMode::Normal).SaveFileName(), "measurement_setup"},
        {PersistentMemoryRepository<SettingsDto>(SettingsDto{}, ModelMode::Normal).SaveFileName(), "settings"},
        {PersistentMemoryRepository<TolerancesDto>(TolerancesDto{}, ModelMode::Normal).SaveFileName(), "tolerance"},
        {PersistentMemoryRepository<SoftFootDto>(SoftFootDto{}, ModelMode::Normal).SaveFileName(), "soft_foot"},
        {PersistentMemoryRepository<ResultMeasurementsDto>(ResultMeasurementsDto{}, ModelMode::Normal).SaveFileName(),
         "results"},
        {PersistentMemoryRepository<AgreementDto>(AgreementDto{}, ModelMode::Normal).SaveFileName(), "user_agreement"},
        {PersistentMemoryRepository<ExtendedSetupDto>(ExtendedSetupDto{}, ModelMode::Demo).SaveFileName(),
         "measurement_setup"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);

    try {
        // The file name is settled in the constructor, so a type without one is refused here,
        // before any load or save.
        PersistentMemoryRepository<UnknownDto> slot(UnknownDto{}, ModelMode::Normal);
        FAIL() << "a record outside the table was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Save repository exception");
    }
}

// Subscribers run in the order they subscribed and get the old value, then the new one. Mm is 0
// and Inch is 1, so the first Set gives "1:01" and "2:01", and setting Inch again gives "1:11" and
// "2:11".
TEST_F(Storage, SaveValueNotifiesInOrderAndRewritesEvenAnEqualValue) {
    SaveValue<TestUnits> value("selectedLanguage", TestUnits::Mm);
    std::vector<std::string> calls;
    auto first = value.Subscribe([&](TestUnits a, TestUnits b) {
        calls.push_back("1:" + std::to_string(int(a)) + std::to_string(int(b)));
        // The value is stored after the subscribers have run.
        EXPECT_EQ(value.Get(), a);
    });
    auto second = value.Subscribe([&](TestUnits a, TestUnits b) { calls.push_back("2:" + std::to_string(int(a)) + std::to_string(int(b))); });

    value.Set(TestUnits::Inch);
    EXPECT_EQ(ReadAll(_folder.Data() / "selectedLanguage.txt"), "1");
    // With the file removed, its return proves that setting an equal value writes again.
    fs::remove(_folder.Data() / "selectedLanguage.txt");
    value.Set(TestUnits::Inch);
    EXPECT_TRUE(fs::exists(_folder.Data() / "selectedLanguage.txt"));
    EXPECT_EQ(calls, (std::vector<std::string>{"1:01", "2:01", "1:11", "2:11"}));

    value.Unsubscribe(first);
    value.Set(TestUnits::Mm);
    EXPECT_EQ(calls.back(), "2:10");
    // Four calls came from the two earlier Sets; only the second subscriber hears this one, which
    // makes five.
    EXPECT_EQ(calls.size(), 5u);

    // After a restart the stored choice wins over the default.
    SaveValue<TestUnits> restarted("selectedLanguage", TestUnits::Inch);
    // The last Set stored Mm while the default given here is Inch, so Mm can only have come from
    // the file.
    EXPECT_EQ(restarted.Get(), TestUnits::Mm);
}

TEST_F(Storage, ClearAllDataEmptiesTheDataFolderOnlyWhenThereIsOne) {
    // With no folder there is nothing to clear, and the call must not create one.
    SaveSystem::ClearAllData();
    EXPECT_FALSE(fs::exists(_folder.Root()));

    SaveSystem::Initialize();
    SaveSystem::Save(OtherSettings(), "settings");
    SaveSystem::Save(SetupDto{}, "measurement_setup");
    SaveSystem::ClearAllData();
    // Only the contents go: the Data folder itself stays, so later saves still have a place, and
    // I18N is untouched.
    EXPECT_TRUE(fs::is_directory(_folder.Data()));
    EXPECT_TRUE(FilesIn(_folder.Data()).empty());
    EXPECT_TRUE(fs::is_directory(_folder.Root() / "I18N"));
}

TEST_F(Storage, BadFilesAreKeptAsideAndTheModelStartsFromDefaults) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The texts fail at different stages: some do not parse, others parse but hold a value the
    // field cannot take, and one has a list where an object is needed. -1e400 is beyond the range
    // of even a double.
    const std::vector<Case> cases = {
        {"not JSON", "definitely not json"},
        {"truncated", R"({"unitType": 1, "savedAddresses": ["AA:BB", "CC)"},
        {"wrong type", R"({"unitType": "Inch"})"},
        {"overflowing number", R"({"methodSettingsPollingIntervalSeconds": -1e400})"},
        {"wrong type in a list", R"({"savedAddresses": [null, "x"]})"},
        {"list at the root", R"([{"unitType": 1}])"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        // A new folder and capture for each case keep the unnumbered corrupt name free and the log
        // limited to this case's lines.
        ScopedDataFolder folder;
        Log::ScopedCapture log;
        WriteAll(folder.Data() / "settings.txt", c.text);

        PersistentMemoryRepository<SettingsDto> slot(SettingsDto{}, ModelMode::Normal);
        SettingsDto loaded;
        ASSERT_NO_THROW(loaded = slot.Load(SettingsDto{})) << c.name;
        EXPECT_EQ(loaded, SettingsDto{}) << c.name;
        // The damaged text is moved aside unchanged, which frees the original name for the
        // defaults checked next.
        EXPECT_EQ(ReadAll(folder.Data() / "settings.corrupt.txt"), c.text) << c.name;
        EXPECT_EQ(ReadAll(folder.Data() / "settings.txt"), Json::Dump(Json::ToJson(SettingsDto{}))) << c.name;
        EXPECT_TRUE(log.Contains("settings.corrupt.txt")) << c.name;
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines().front().Level, LogLevel::Error) << c.name;
    }
}

TEST_F(Storage, EveryBadVersionIsKeptAndOtherBadThingsTooAreSetAside) {
    SaveSystem::Initialize();
    ResultMeasurementsDto ignored;
    WriteAll(_folder.Data() / "results.txt", "{bad 1");
    EXPECT_FALSE(SaveSystem::Load<ResultMeasurementsDto>("results").TryPick(ignored));
    WriteAll(_folder.Data() / "results.txt", "{bad 2");
    EXPECT_FALSE(SaveSystem::Load<ResultMeasurementsDto>("results").TryPick(ignored));
    EXPECT_EQ(ReadAll(_folder.Data() / "results.corrupt.txt"), "{bad 1");
    // The plain corrupt name is taken by the first bad file, so the second gets a number, starting
    // at 2, instead of overwriting it.
    EXPECT_EQ(ReadAll(_folder.Data() / "results.corrupt-2.txt"), "{bad 2");

    // A folder where the file should be.
    fs::create_directories(_folder.Data() / "soft_foot.txt");
    PersistentMemoryRepository<SoftFootDto> slot(SoftFootDto{}, ModelMode::Normal);
    SoftFootDto fourFeet;
    // Feet is empty by default, so four values show that Load returned its argument and not a
    // newly made record.
    fourFeet.Feet = {1, 2, 3, 4};
    EXPECT_EQ(slot.Load(fourFeet), fourFeet);
    EXPECT_TRUE(fs::is_directory(_folder.Data() / "soft_foot.corrupt.txt"));
    EXPECT_TRUE(fs::is_regular_file(_folder.Data() / "soft_foot.txt"));

    // A bad named value takes its default.
    WriteAll(_folder.Data() / "selectedLanguage.txt", "\"Korean\"");
    SaveValue<TestUnits> value("selectedLanguage", TestUnits::Inch);
    EXPECT_EQ(value.Get(), TestUnits::Inch);
    EXPECT_TRUE(fs::exists(_folder.Data() / "selectedLanguage.corrupt.txt"));
}

TEST_F(Storage, InitializeRemovesWhatAnInterruptedSaveLeftBehind) {
    WriteAll(_folder.Data() / "settings.txt.tmp-123-4", "{\"unitTy");
    WriteAll(_folder.Data() / "settings.txt", "{}");
    SaveSystem::Initialize();
    // Files with the temporary suffix are removed by name; the finished "{}" beside it stays,
    // since Initialize does not judge contents.
    EXPECT_EQ(FilesIn(_folder.Data()), (std::vector<std::string>{"settings.txt"}));
}

TEST_F(Storage, LanguageTemplateGoesToTheI18nFolderCompact) {
    SaveSystem::Initialize();
    SaveSystem::SaveLanguageFileTemplate(OtherSettings(), "template");
    // The template lands beside the Data folder, not in it.
    EXPECT_EQ(ReadAll(_folder.Root() / "I18N" / "template.txt"), Json::Dump(Json::ToJson(OtherSettings())));
}
