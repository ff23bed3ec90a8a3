// Loading the job's files and the report page's messages: the time per entry stays flat as a
// file grows (a reader that searched its keys or ids one by one would grow with the file), and
// the memory a load takes at its peak stays a small multiple of the file's size.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/report/page_message.h"
#include "core/log.h"
#include "core/storage/scoped_data_folder.h"

// Live and peak heap bytes of the process, for the memory a load takes.
namespace {
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Counted(void* p) {
    if (!p) throw std::bad_alloc();
    size_t live = g_live += malloc_usable_size(p);
    size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}
}  // namespace

void* operator new(size_t n) { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](size_t n) { return Counted(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept {
    if (!p) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ResultsFile(int64_t count) {
    std::string text = R"({"Results":[)";
    for (int64_t i = 0; i < count; ++i) {
        if (i) text += ',';
        text += R"({"Id":"r)" + std::to_string(i) +
                R"(","VerticalOffset":0.12,"HorizontalOffset":-0.03,"VerticalFissure":0.01,"HorizontalFissure":0.002,)"
                R"("MeasurementVectorM":{"Amplitude":1.5,"Phase":30.0,"Shift":0.1},)"
                R"("MeasurementVectorS":{"Amplitude":0.5,"Phase":120.0,"Shift":-0.2},"Quality":0.9,"TimeStamp":1767000000})";
    }
    text += R"(],"SelectedResultId":"r0","ControlResults":[],"SelectedControlResultId":"","LiveAlignmentShift":[0,0,0,0],"Phase":0})";
    return text;
}

std::string EmptyResultsFile(int64_t count) {
    std::string text = R"({"Results":[)";
    for (int64_t i = 0; i < count; ++i) text += i ? ",{}" : "{}";
    return text + "]}";
}

// Counters: the load's heap peak over the file's size, and the time per entry.
void Report(benchmark::State& state, int64_t entries, size_t fileBytes, size_t peakBytes) {
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["peak_per_file_byte"] = static_cast<double>(peakBytes) / static_cast<double>(fileBytes);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
}

void LoadResults(benchmark::State& state, const std::string& text, int64_t entries) {
    platform::Log::ScopedCapture quiet;
    Libraries::ScopedDataFolder folder;
    WriteFile(folder.Data() / "results.txt", text);
    Models::Settings settings;
    settings.Initialize();
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = g_live.load();
        g_peak = before;
        {
            ResultsMeasurement results;
            results.Initialize();
            benchmark::DoNotOptimize(results.NumberOfAllResults());
        }
        peak = std::max(peak, g_peak.load() - before);
    }
    Report(state, entries, text.size(), peak);
}

void BM_LoadResults(benchmark::State& state) { LoadResults(state, ResultsFile(state.range(0)), state.range(0)); }
BENCHMARK(BM_LoadResults)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The record alone, without the store's own set of results.
void BM_ReadResultsRecord(benchmark::State& state) {
    platform::Log::ScopedCapture quiet;
    Libraries::ScopedDataFolder folder;
    const std::string text = ResultsFile(state.range(0));
    WriteFile(folder.Data() / "results.txt", text);
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = g_live.load();
        g_peak = before;
        auto loaded = Libraries::SaveSystem::Load<ResultMeasurementsDto>("results");
        benchmark::DoNotOptimize(loaded);
        peak = std::max(peak, g_peak.load() - before);
    }
    Report(state, state.range(0), text.size(), peak);
}
BENCHMARK(BM_ReadResultsRecord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A damaged file of a million empty records: all of one id, so all but one are dropped.
void BM_LoadEmptyResults(benchmark::State& state) { LoadResults(state, EmptyResultsFile(state.range(0)), state.range(0)); }
BENCHMARK(BM_LoadEmptyResults)->Arg(10000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// Settings with many keys that no field has.
void BM_LoadSettingsWithUnknownKeys(benchmark::State& state) {
    platform::Log::ScopedCapture quiet;
    Libraries::ScopedDataFolder folder;
    std::string text = R"({"unitType":1)";
    for (int64_t i = 0; i < state.range(0); ++i) text += ",\"unknown" + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    WriteFile(folder.Data() / "settings.txt", text);
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = g_live.load();
        g_peak = before;
        auto loaded = Libraries::SaveSystem::Load<SettingsDto>("settings");
        benchmark::DoNotOptimize(loaded);
        peak = std::max(peak, g_peak.load() - before);
    }
    Report(state, state.range(0), text.size(), peak);
}
BENCHMARK(BM_LoadSettingsWithUnknownKeys)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A page message with far more arguments than a message may have, under the size cap.
void BM_PageMessageWithManyKeys(benchmark::State& state) {
    std::string text = R"({"path":"close","args":{)";
    for (int64_t i = 0; i < state.range(0); ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"v\"";
    text += "}}";
    for (auto _ : state) {
        std::string why;
        benchmark::DoNotOptimize(Libraries::ParsePageMessage(text, &why));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PageMessageWithManyKeys)->Arg(9000)->Arg(90000)->Unit(benchmark::kMillisecond);

}  // namespace
