// Per-frame cost of the loop with many pending delays and many live reactions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "platform/core/reactive.h"

using namespace platform;

static void BM_FrameWithPendingDelaysAndReactions(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FakeClock clock;
    Lifetime lifetime;
    // Delays that never come due while measured.
    std::vector<Task<void>> waits;
    waits.reserve(n);
    for (int i = 0; i < n; ++i) waits.push_back([]() -> Task<void> { co_await Delay(1'000'000'000); }());
    // Reactions over one value that changes every frame, plus reactions that stay idle.
    Observable<int> frameValue(0);
    std::vector<std::unique_ptr<Observable<int>>> idle;
    int64_t sink = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            Autorun(lifetime, [&] { sink += frameValue.Get(); });
        } else {
            idle.push_back(std::make_unique<Observable<int>>(i));
            auto* o = idle.back().get();
            Autorun(lifetime, [&sink, o] { sink += o->Get(); });
        }
    }
    int frame = 0;
    for (auto _ : state) {
        frameValue.Set(++frame);
        clock.Tick();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["pending_delays"] = static_cast<double>(clock.Loop().PendingWaits());
    state.counters["reactions"] = n;
}
BENCHMARK(BM_FrameWithPendingDelaysAndReactions)->Arg(1000);

static void BM_DelayRoundTrip(benchmark::State& state) {
    FakeClock clock;
    for (auto _ : state) {
        auto t = []() -> Task<void> { co_await Delay(0); }();
        clock.Tick();
        benchmark::DoNotOptimize(t.IsCompleted());
    }
}
BENCHMARK(BM_DelayRoundTrip);

// One write that makes 1000 reactions run, against 1000 plain calls of the same bodies: the
// reactive machinery's own cost per reaction shows in the ratio.
static void BM_ThousandReactionsRun(benchmark::State& state) {
    constexpr int N = 1000;
    Lifetime lifetime;
    Observable<int> value(0);
    int64_t sink = 0;
    for (int i = 0; i < N; ++i) Autorun(lifetime, [&] { sink += value.Get(); });
    int frame = 0;
    for (auto _ : state) value.Set(++frame);
    benchmark::DoNotOptimize(sink);

    std::vector<std::function<void()>> plain(N, [&] { sink += frame; });
    // Rounds of each side taken in turn and the medians compared: other work on the machine
    // slows both alike.
    auto nanosecondsPerPass = [&](auto pass) {
        const int passes = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int p = 0; p < passes; ++p) pass();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / passes;
    };
    std::vector<double> reactions, calls;
    for (int round = 0; round < 25; ++round) {
        reactions.push_back(nanosecondsPerPass([&] { value.Set(++frame); }));
        calls.push_back(nanosecondsPerPass([&] {
            ++frame;
            for (auto& call : plain) call();
        }));
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    benchmark::DoNotOptimize(sink);
    state.counters["reaction_pass_ns"] = median(reactions);
    state.counters["plain_calls_ns"] = median(calls);
    state.counters["ratio_to_plain_calls"] = state.counters["reaction_pass_ns"] / state.counters["plain_calls_ns"];
}
BENCHMARK(BM_ThousandReactionsRun);
