// Feeds arbitrary text to the model-file reader and the language-document loader. Neither may
// crash; a record that reads must write back to text that reads to the same record.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/l10n/i18n.h"
#include "core/log.h"
#include "core/storage/fields.h"
#include "core/storage/json_fields.h"
#include "core/storage/save_system.h"

namespace {

enum class Kind : int32_t { A = 0, B = 1 };

struct Vector3 {
    double Amplitude = 0;
    double Phase = 0;
    double Shift = 0;
    AO_FIELDS(Amplitude, Phase, Shift)
};

struct Entry {
    std::string Id;
    float Value = 0;
    Vector3 Vector;
    bool HasInfo = false;
    int64_t TimeStamp = 0;
    Kind Type = Kind::A;
    AO_FIELDS(Id, Value, Vector, HasInfo, TimeStamp, Type)
};

// Every kind of field the job records use.
struct Record {
    // A read starts from these defaults, lists included, not from zeros.
    Kind unitType = Kind::A;
    bool flag = false;
    uint32_t level = 1;
    uint8_t small = 1;
    int32_t count = 4;
    float rpm = 1500;
    double coupling = 0;
    std::string date;
    std::vector<std::string> addresses{"", ""};
    std::vector<double> shaft{0, 0, 0};
    std::vector<float> feet;
    std::vector<uint32_t> times{1, 1};
    std::vector<Entry> entries;
    Entry selected;
    AO_FIELDS(unitType, flag, level, small, count, rpm, coupling, date, addresses, shaft, feet, times, entries, selected)
};

// Reads the text, writes the record out, reads that back and compares the two dumps. The records
// define no operator==, so the comparison is made on text.
void FuzzRecord(const std::string& text, bool strict) {
    Record record;
    Libraries::Json::ReadContext ctx;
    ctx.Strict = strict;
    // A refused text is a normal outcome; only a record that reads has to survive the round trip.
    if (!Libraries::Json::ReadText(text, record, ctx)) return;
    auto written = Libraries::Json::Dump(Libraries::Json::ToJson(record));
    Record again;
    // Strict is left at its default here, whichever mode the first read used.
    Libraries::Json::ReadContext second;
    if (!Libraries::Json::ReadText(written, again, second)) __builtin_trap();
    if (Libraries::Json::Dump(Libraries::Json::ToJson(again)) != written) __builtin_trap();
}

void FuzzLanguage(const std::string& text) {
    // The second function holds a reference to text, so it is valid only during this call. Each
    // input installs its own before Initialize.
    Internationalization::I18n::Install(
        {[] { return std::string("English"); },
         [&text](const std::string&) -> std::optional<std::string> { return text; },
         {}});
    Internationalization::I18n::Initialize();
    const auto& tree = Internationalization::I18n::Current();
    (void)tree.Get("common.sideBarCommon.HomeBtn");
    (void)tree.Get(text.substr(0, 64));
}

}  // namespace

// libFuzzer calls this once before the first input, so the log sink and the data folder are in
// place for all of them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refused input logs; the fuzzer only wants crashes.
    Libraries::Log::SetSink([](const Libraries::LogLine&) {});
    auto folder = std::filesystem::temp_directory_path() / "ao-fuzz-core-storage";
    // Set before Initialize, so the save system starts on a scratch folder under the temporary
    // directory.
    Libraries::SaveSystem::SetDataFolder(folder);
    Libraries::SaveSystem::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The same bytes run in both modes, so a text refused in one can still exercise the other.
    FuzzRecord(text, true);
    FuzzRecord(text, false);
    FuzzLanguage(text);
    return 0;
}
