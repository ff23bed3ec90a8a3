#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/reactive.h"

using namespace platform;

namespace {
// While set, every allocation through operator new in this binary fails.
bool g_failAllocations = false;
}  // namespace

void* operator new(std::size_t size) {
    if (g_failAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The pair is malloc and free, which the compiler cannot see through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(ReactiveTest, ObservableNotifiesOnlyOnChange) {
    Lifetime lt;
    Observable<int> x(1);
    int runs = 0;
    Autorun(lt, [&] {
        x.Get();
        ++runs;
    });
    EXPECT_EQ(runs, 1) << "runs at once";
    x.Set(1);
    EXPECT_EQ(runs, 1);
    x.Set(2);
    EXPECT_EQ(runs, 2) << "runs synchronously inside Set";
}

TEST(ReactiveTest, DiamondRunsReactionOnceWithConsistentValues) {
    Lifetime lt;
    Observable<int> a(1);
    int leftRuns = 0;
    Computed<int> left([&] {
        ++leftRuns;
        return a.Get() + 1;
    });
    Computed<int> right([&] { return a.Get() * 2; });
    std::vector<std::pair<int, int>> seen;
    Autorun(lt, [&] { seen.emplace_back(left.Get(), right.Get()); });
    a.Set(5);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::make_pair(6, 10)) << "no glitch: both sides updated";
    EXPECT_EQ(leftRuns, 2);
}

TEST(ReactiveTest, ComputedIsCachedUntilInputChanges) {
    Observable<int> a(2);
    int evals = 0;
    Computed<int> sq([&] {
        ++evals;
        return a.Get() * a.Get();
    });
    EXPECT_EQ(sq.Get(), 4);
    EXPECT_EQ(sq.Get(), 4);
    EXPECT_EQ(evals, 1);
    a.Set(3);
    EXPECT_EQ(evals, 1) << "lazy";
    EXPECT_EQ(sq.Get(), 9);
    EXPECT_EQ(evals, 2);
}

TEST(ReactiveTest, ReactionSkipsWhenComputedRecomputesToSameValue) {
    Lifetime lt;
    Observable<int> a(3);
    Computed<bool> isOdd([&] { return a.Get() % 2 == 1; });
    int runs = 0;
    Autorun(lt, [&] {
        isOdd.Get();
        ++runs;
    });
    a.Set(5);
    EXPECT_EQ(runs, 1);
    a.Set(4);
    EXPECT_EQ(runs, 2);
}

TEST(ReactiveTest, DependenciesFollowTheBranchTaken) {
    Lifetime lt;
    Observable<bool> useA(true);
    Observable<int> a(1), b(10);
    std::vector<int> seen;
    Autorun(lt, [&] { seen.push_back(useA.Get() ? a.Get() : b.Get()); });
    b.Set(11);
    EXPECT_EQ(seen.size(), 1u) << "b not read yet";
    useA.Set(false);
    a.Set(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 11}));
    b.Set(12);
    EXPECT_EQ(seen, (std::vector<int>{1, 11, 12}));
}

TEST(ReactiveTest, BatchRunsReactionsOnceAtEnd) {
    Lifetime lt;
    Observable<int> a(0), b(0);
    std::vector<int> sums;
    Autorun(lt, [&] { sums.push_back(a.Get() + b.Get()); });
    Batch([&] {
        a.Set(1);
        b.Set(2);
        EXPECT_EQ(sums.size(), 1u);
    });
    EXPECT_EQ(sums, (std::vector<int>{0, 3}));
}

TEST(ReactiveTest, DataEffectReactionFiresOnValueChangeOnly) {
    Lifetime lt;
    Observable<int> a(1), unrelated(0);
    std::vector<int> effects;
    Reaction<int>(lt, [&] { return a.Get() / 10; }, [&](const int& v) {
        effects.push_back(v);
        unrelated.Get();  // reads in the effect are not tracked
    }, false);
    a.Set(5);
    a.Set(15);
    unrelated.Set(3);
    a.Set(19);
    EXPECT_EQ(effects, std::vector<int>{1});
}

TEST(ReactiveTest, DisposalStopsReactionsByLifetimeAndByUndoAction) {
    Observable<int> a(0);
    int byLifetime = 0, byUndo = 0;
    auto lt = std::make_unique<Lifetime>();
    auto nested = lt->CreateNested();
    Autorun(*nested, [&] {
        a.Get();
        ++byLifetime;
    });
    Lifetime other;
    auto undo = Autorun(other, [&] {
        a.Get();
        ++byUndo;
    });
    a.Set(1);
    lt.reset();
    undo();
    undo();
    a.Set(2);
    EXPECT_EQ(byLifetime, 2);
    EXPECT_EQ(byUndo, 2);
    EXPECT_TRUE(nested->IsDisposed());
    bool ranAtOnce = false;
    nested->Register([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

TEST(ReactiveTest, WriteInsideReactionTriggersOthersInSamePass) {
    Lifetime lt;
    Observable<int> a(0), doubled(0);
    std::vector<std::string> trace;
    Autorun(lt, [&] {
        int v = a.Get();
        trace.push_back("copy" + std::to_string(v));
        doubled.Set(v * 2);
    });
    Autorun(lt, [&] { trace.push_back("see" + std::to_string(doubled.Get())); });
    trace.clear();
    a.Set(4);
    EXPECT_EQ(trace, (std::vector<std::string>{"copy4", "see8"}));
}

TEST(ReactiveTest, DestroyedObservableLeavesReactionIntact) {
    Lifetime lt;
    Observable<int> keep(0);
    auto gone = std::make_unique<Observable<int>>(1);
    int runs = 0;
    Autorun(lt, [&] {
        keep.Get();
        if (gone) gone->Get();
        ++runs;
    });
    gone.reset();
    keep.Set(1);
    EXPECT_EQ(runs, 2);
}

// A reaction's own write: written before it is read, it does not wake the reaction again; read
// first and then written, it does, until the reaction stops writing.
TEST(ReactiveTest, OwnWritesWakeTheReactionOnlyWhenReadBefore) {
    Lifetime lt;
    Observable<int> trigger(0);
    Observable<int> x(0);
    int writeFirstRuns = 0;
    Autorun(lt, [&] {
        trigger.Get();
        x.Set(5);
        x.Get();
        ++writeFirstRuns;
    });
    trigger.Set(1);
    EXPECT_EQ(writeFirstRuns, 2) << "its own write came before the read it depends on";

    Lifetime counting;
    Observable<int> y(0);
    int readFirstRuns = 0;
    Autorun(counting, [&] {
        int v = y.Get();
        if (v < 3) y.Set(v + 1);
        ++readFirstRuns;
    });
    EXPECT_EQ(readFirstRuns, 1);
    y.Set(0);
    EXPECT_EQ(y.Peek(), 3);
    EXPECT_EQ(readFirstRuns, 5) << "reads 0, 1, 2 and 3 after the outside write";
}

// The dependencies of each run are exactly what it read, whatever the order, repeats or count.
TEST(ReactiveTest, DependenciesFollowReadsInAnyOrderAndNumber) {
    Lifetime lt;
    Observable<int> a(0), b(0), c(0);
    Observable<int> plan(0);
    std::vector<Observable<int>*> reads;
    int runs = 0;
    Autorun(lt, [&] {
        plan.Get();
        for (auto* o : reads) o->Get();
        ++runs;
    });
    struct Case {
        std::vector<Observable<int>*> reads;
        bool aWakes, bWakes, cWakes;
    };
    const std::vector<Case> cases = {
        {{&a, &b}, true, true, false},     {{&b, &a}, true, true, false}, {{&a}, true, false, false},
        {{&a, &b, &c}, true, true, true},  {{&c, &c, &a, &c}, true, false, true},
        {{}, false, false, false},         {{&b, &a, &b, &c}, true, true, true},
    };
    int step = 0;
    for (const auto& test : cases) {
        reads = test.reads;
        plan.Set(++step);  // the run that records the new reads
        for (auto [source, wakes] : {std::pair{&a, test.aWakes}, {&b, test.bWakes}, {&c, test.cWakes}}) {
            const int before = runs;
            source->Set(source->Peek() + 1);
            EXPECT_EQ(runs - before, wakes ? 1 : 0) << "case " << step << ", source " << (source == &a ? 'a' : source == &b ? 'b' : 'c');
        }
    }
}

// A value read by the running reaction and destroyed in the same run is dropped from its
// dependencies; the others stay.
TEST(ReactiveTest, ValueDestroyedDuringTheRunThatReadItIsDropped) {
    Lifetime lt;
    Observable<int> before(0), after(0);
    auto gone = std::make_unique<Observable<int>>(0);
    bool destroy = false;
    int runs = 0;
    Autorun(lt, [&] {
        before.Get();
        if (gone) gone->Get();
        if (destroy) gone.reset();
        after.Get();
        ++runs;
    });
    destroy = true;
    before.Set(1);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(gone);
    before.Set(2);
    after.Set(1);
    EXPECT_EQ(runs, 4) << "both remaining values still wake it";
}

// Reactions ended or begun while a pass is under way: one disposed while it waits its turn does
// not run; one that disposes itself in its run does not run again; one created in a run runs at
// once and then follows its reads.
TEST(ReactiveTest, ReactionsEndedOrBegunDuringAPass) {
    Observable<int> a(0);
    std::vector<std::string> trace;
    auto laterLifetime = std::make_unique<Lifetime>();
    Lifetime lt;
    Unsubscribe selfUndo;
    Lifetime createdLifetime;
    Autorun(lt, [&] {
        const int v = a.Get();
        trace.push_back("first" + std::to_string(v));
        if (v == 1) laterLifetime.reset();  // the second is scheduled for this write
        if (v == 2) {
            Autorun(createdLifetime, [&] { trace.push_back("created" + std::to_string(a.Get())); });
        }
    });
    Autorun(*laterLifetime, [&] { trace.push_back("second" + std::to_string(a.Get())); });
    selfUndo = Autorun(lt, [&] {
        const int v = a.Get();
        trace.push_back("self" + std::to_string(v));
        if (v == 2) selfUndo();
    });
    trace.clear();
    a.Set(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"first1", "self1"}));
    trace.clear();
    a.Set(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"first2", "created2", "self2"}));
    trace.clear();
    a.Set(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"first3", "created3"}));
}

// Reactions run in the order they were created, whatever the order in which they came to read
// the value, and however the pass's own writes wake them: an earlier one woken mid-pass runs
// before the later readers of the first value; a reader woken again by such a write runs once.
TEST(ReactiveTest, ReactionsRunInCreationOrder) {
    Lifetime lt;
    Observable<int> a(0), b(0);
    Observable<bool> firstReadsA(false);
    std::vector<std::string> trace;
    Autorun(lt, [&] {
        if (firstReadsA.Get()) a.Get();
        trace.push_back("first" + std::to_string(b.Get()));
    });
    Autorun(lt, [&] {
        const int v = a.Get();
        trace.push_back("copy" + std::to_string(v));
        b.Set(v * 10);
    });
    Autorun(lt, [&] { trace.push_back("third" + std::to_string(a.Get()) + "/" + std::to_string(b.Get())); });
    struct Case {
        const char* name;
        bool firstReadsA;
        int write;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"readers in order", false, 1, {"copy1", "first10", "third1/10"}},
        {"first came to read a last", true, 2, {"first10", "copy2", "first20", "third2/20"}},
        {"first left a again", false, 3, {"copy3", "first30", "third3/30"}},
    };
    for (const auto& test : cases) {
        firstReadsA.Set(test.firstReadsA);
        trace.clear();
        a.Set(test.write);
        EXPECT_EQ(trace, test.expected) << test.name;
    }
}

// Reactions that keep waking each other are stopped with an error; the next write runs them
// again as usual.
TEST(ReactiveTest, ReactionsThatKeepWakingEachOtherAreStopped) {
    Log::ScopedCapture log;
    Lifetime lt;
    Observable<int> ping(0), pong(0);
    bool loop = false;
    int pingRuns = 0, pongRuns = 0;
    Autorun(lt, [&] {
        const int v = ping.Get();
        ++pingRuns;
        if (loop) pong.Set(v + 1);
    });
    Autorun(lt, [&] {
        const int v = pong.Get();
        ++pongRuns;
        if (loop) ping.Set(v + 1);
    });
    loop = true;
    ping.Set(1);
    EXPECT_TRUE(log.Contains("keep triggering each other"));
    EXPECT_GT(pingRuns + pongRuns, 1000);
    loop = false;
    log.Clear();
    pingRuns = pongRuns = 0;
    ping.Set(-1);
    pong.Set(-1);
    EXPECT_EQ(pingRuns, 1);
    EXPECT_EQ(pongRuns, 1);
    EXPECT_FALSE(log.Contains("keep triggering each other"));
}

}  // namespace

namespace {

struct NotAnException {
    int code;
};

// A reaction that throws, whatever it throws, is logged and the pass goes on: the reactions
// after it run, a batch around the write ends as usual, and the next write runs them all again.
TEST(ReactiveTest, ThrowingReactionIsLoggedAndThePassGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> raise;
    };
    const std::vector<Case> cases = {
        {"a standard exception", [] { throw std::runtime_error("broken body"); }},
        {"a plain value", [] { throw 7; }},
        {"a type of its own", [] { throw NotAnException{3}; }},
    };
    for (const auto& test : cases) {
        Log::ScopedCapture log;
        Lifetime lt;
        Observable<int> a(0);
        std::vector<std::string> trace;
        Autorun(lt, [&] { trace.push_back("before" + std::to_string(a.Get())); });
        Autorun(lt, [&] {
            const int v = a.Get();
            trace.push_back("thrower" + std::to_string(v));
            if (v % 2 == 1) test.raise();
        });
        Autorun(lt, [&] { trace.push_back("after" + std::to_string(a.Get())); });
        trace.clear();
        a.Set(1);
        EXPECT_EQ(trace, (std::vector<std::string>{"before1", "thrower1", "after1"})) << test.name;
        EXPECT_EQ(log.Count("reaction threw"), 1u) << test.name;
        trace.clear();
        Batch([&] { a.Set(3); });
        EXPECT_EQ(trace, (std::vector<std::string>{"before3", "thrower3", "after3"})) << test.name;
        trace.clear();
        a.Set(4);
        EXPECT_EQ(trace, (std::vector<std::string>{"before4", "thrower4", "after4"})) << test.name;
        EXPECT_EQ(log.Count("reaction threw"), 2u) << test.name;
        // A first run that throws leaves a reaction that still follows its reads.
        int lateRuns = 0;
        Autorun(lt, [&] {
            ++lateRuns;
            if (a.Get() == 4) test.raise();
        });
        EXPECT_EQ(log.Count("reaction threw"), 3u) << test.name;
        a.Set(6);
        EXPECT_EQ(lateRuns, 2) << test.name;
    }
}

}  // namespace

namespace {

// A value the running reaction has read, destroyed later in the same run from code that the run
// waits on (an untracked part, a computed value it reads), is dropped like one destroyed in the
// run itself, wherever it stood among the reads; the others stay.
TEST(ReactiveTest, ValueDestroyedWhileTheRunWaitsIsDropped) {
    enum class Where { Run, Untracked, Computed };
    struct Case {
        const char* name;
        Where where;
        bool goneLast;
    };
    const std::vector<Case> cases = {
        {"in the run, between reads", Where::Run, false},
        {"in the run, the last read", Where::Run, true},
        {"untracked, between reads", Where::Untracked, false},
        {"untracked, the last read", Where::Untracked, true},
        {"in a computed value, between reads", Where::Computed, false},
        {"in a computed value, the last read", Where::Computed, true},
    };
    for (const auto& test : cases) {
        Lifetime lt;
        Observable<int> first(0), later(0), trigger(0);
        auto gone = std::make_unique<Observable<int>>(0);
        bool destroy = false;
        Computed<int> destroying([&] {
            const int v = trigger.Get();
            if (destroy) gone.reset();
            return v;
        });
        int runs = 0;
        Autorun(lt, [&] {
            first.Get();
            if (!test.goneLast) later.Get();
            if (gone) gone->Get();
            if (test.goneLast) later.Get();
            if (gone) gone->Get();
            switch (test.where) {
                case Where::Run:
                    if (destroy) gone.reset();
                    break;
                case Where::Untracked:
                    Untracked([&] {
                        if (destroy) gone.reset();
                    });
                    break;
                case Where::Computed:
                    destroying.Get();
                    break;
            }
            ++runs;
        });
        destroy = true;
        Batch([&] {
            trigger.Set(1);  // the computed value is computed again inside the run
            first.Set(1);
        });
        ASSERT_FALSE(gone) << test.name;
        ASSERT_EQ(runs, 2) << test.name;
        first.Set(2);
        later.Set(1);
        EXPECT_EQ(runs, 4) << test.name << ": both remaining values still wake it";
        destroy = false;
        trigger.Set(2);
        EXPECT_EQ(runs, test.where == Where::Computed ? 5 : 4) << test.name;
    }
}

}  // namespace

namespace {

// A reader destroyed before its turn leaves the others in creation order, the ones woken by the
// pass's own writes included.
TEST(ReactiveTest, ReaderDestroyedBeforeItsTurnKeepsTheOrder) {
    Observable<int> a(0), b(0);
    std::vector<std::string> trace;
    Lifetime lt;
    auto doomed = std::make_unique<Lifetime>();
    Autorun(lt, [&] {
        const int v = a.Get();
        trace.push_back("first" + std::to_string(v));
        if (v == 1) {
            doomed.reset();
            b.Set(v);
        }
    });
    Autorun(*doomed, [&] { trace.push_back("doomed" + std::to_string(a.Get())); });
    Autorun(lt, [&] { trace.push_back("third" + std::to_string(a.Get())); });
    Autorun(lt, [&] { trace.push_back("fourth" + std::to_string(b.Get())); });
    trace.clear();
    a.Set(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"first1", "third1", "fourth1"}));
    trace.clear();
    a.Set(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"first2", "third2"}));
}

}  // namespace

namespace {

// The readers a write found run once each, in order, whatever an earlier one does meanwhile to
// the value's list of readers: readers added until the list has to grow, a reader that stops
// reading the value, the value itself destroyed. The next write finds the list as it is then.
TEST(ReactiveTest, ReadersOfTheWriteRunOnceWhileTheirListChanges) {
    enum class Change { AddReaders, StopReading, DestroyValue };
    struct Case {
        const char* name;
        Change change;
        std::vector<std::string> expected;
        std::vector<std::string> next;
    };
    const std::vector<std::string> added(40, "added1");
    std::vector<std::string> withAdded = {"first1"};
    withAdded.insert(withAdded.end(), added.begin(), added.end());
    withAdded.insert(withAdded.end(), {"second1", "third1", "fourth1"});
    // Then in creation order.
    std::vector<std::string> nextWithAdded = {"first2", "second2", "third2", "fourth2"};
    nextWithAdded.insert(nextWithAdded.end(), 40, "added2");
    const std::vector<Case> cases = {
        {"readers added", Change::AddReaders, withAdded, nextWithAdded},
        {"the second stops reading", Change::StopReading, {"first1", "second1", "third1", "fourth1"},
         {"first2", "third2", "fourth2"}},
        {"the value destroyed", Change::DestroyValue, {"first1", "second-", "third-", "fourth-"}, {}},
    };
    for (const auto& test : cases) {
        auto a = std::make_unique<Observable<int>>(0);
        std::vector<std::string> trace;
        bool secondStops = false;
        Lifetime lt, addedLifetime;
        auto read = [&](const char* name) {
            trace.push_back(name + (a ? std::to_string(a->Get()) : std::string("-")));
        };
        Autorun(lt, [&] {
            read("first");
            if (!a || a->Peek() != 1) return;
            switch (test.change) {
                case Change::AddReaders:
                    for (int i = 0; i < 40; ++i) Autorun(addedLifetime, [&] { read("added"); });
                    break;
                case Change::StopReading:
                    secondStops = true;
                    break;
                case Change::DestroyValue:
                    a.reset();
                    break;
            }
        });
        Autorun(lt, [&] {
            if (secondStops) {
                trace.push_back("second" + std::to_string(a->Peek()));
                return;
            }
            read("second");
        });
        Autorun(lt, [&] { read("third"); });
        Autorun(lt, [&] { read("fourth"); });
        trace.clear();
        a->Set(1);
        EXPECT_EQ(trace, test.expected) << test.name;
        if (!a) continue;
        trace.clear();
        a->Set(2);
        EXPECT_EQ(trace, test.next) << test.name;
    }
}

}  // namespace

namespace {

// Values a body holds across reads that leave its recorded path (values it has not read before,
// or in another order) are intact afterwards, integers and floating-point alike.
TEST(ReactiveTest, BodyValuesSurviveReadsOffThePath) {
    Lifetime lt;
    Observable<int> trigger(1);
    std::vector<std::unique_ptr<Observable<int>>> values;
    for (int i = 0; i < 24; ++i) values.push_back(std::make_unique<Observable<int>>(i * 7 + 3));
    // The same sums, worked out without a reaction.
    auto expected = [&](int t, bool inBody) {
        uint64_t k0 = t * 3u + 1, k1 = t * 5u + 2, k2 = t * 7u + 3, k3 = t * 11u + 4, k4 = t * 13u + 5,
                 k5 = t * 17u + 6, k6 = t * 19u + 7, k7 = t * 23u + 8, k8 = t * 29u + 9, k9 = t * 31u + 10,
                 k10 = t * 37u + 11, k11 = t * 41u + 12;
        double d0 = t * 0.5, d1 = t * 0.25 + 1, d2 = t * 0.125 + 2;
        uint64_t sum = 0;
        double fsum = 0;
        // A different set and order of values each time: every run leaves its last path.
        for (int n = 0; n < 12; ++n) {
            const auto& value = *values[static_cast<size_t>((t * 5 + n * (t % 2 == 0 ? 1 : 23)) % 24)];
            const int v = inBody ? value.Get() : value.Peek();
            sum = sum * 31 + static_cast<uint64_t>(v) + (k0 ^ k1) + (k2 ^ k3) + (k4 ^ k5) + (k6 ^ k7) + (k8 ^ k9) +
                  (k10 ^ k11);
            k0 += k11, k1 += k0, k2 += k1, k3 += k2, k4 += k3, k5 += k4, k6 += k5, k7 += k6, k8 += k7, k9 += k8,
                k10 += k9, k11 += k10;
            fsum = fsum * 0.5 + v * d0 + d1 * d2;
            d0 += 1.5, d1 += d0, d2 += d1;
        }
        return std::pair{sum, fsum};
    };
    std::pair<uint64_t, double> seen;
    Autorun(lt, [&] { seen = expected(trigger.Get(), true); });
    for (int t = 1; t <= 6; ++t) {
        if (t > 1) trigger.Set(t);
        const auto want = expected(t, false);
        EXPECT_EQ(seen.first, want.first) << "run " << t;
        EXPECT_EQ(seen.second, want.second) << "run " << t;
    }
}

// A read whose recording fails (no memory) throws out of the body like any throw in it: the run
// is logged and ends, the pass goes on, and the reaction follows its reads afterwards.
TEST(ReactiveTest, ReadThatCannotBeRecordedThrowsFromTheBody) {
    Log::ScopedCapture log;
    Lifetime lt;
    Observable<int> trigger(0);
    std::vector<std::unique_ptr<Observable<int>>> values;
    for (int i = 0; i < 300; ++i) values.push_back(std::make_unique<Observable<int>>(i));
    struct FailingAllocations {
        FailingAllocations() { g_failAllocations = true; }
        ~FailingAllocations() { g_failAllocations = false; }
    };
    int runs = 0, finished = 0, after = 0;
    Autorun(lt, [&] {
        const int t = trigger.Get();
        ++runs;
        if (t == 1) {
            FailingAllocations failing;
            for (auto& value : values) value->Get();
        } else if (t == 2) {
            for (auto& value : values) value->Get();
        }
        ++finished;
    });
    Autorun(lt, [&] {
        trigger.Get();
        ++after;
    });
    trigger.Set(1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(finished, 1) << "the failed read ends the run";
    EXPECT_EQ(after, 2) << "the pass goes on";
    EXPECT_EQ(log.Count("reaction threw: std::bad_alloc"), 1u);
    trigger.Set(2);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(finished, 2);
    values[150]->Set(-1);
    EXPECT_EQ(runs, 4) << "the reads of a run that could record them wake it";
    EXPECT_EQ(log.Count("reaction threw"), 1u);
}

}  // namespace
