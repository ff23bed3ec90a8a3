#include "platform/core/reactive.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/core/log.h"

namespace platform {

void Lifetime::Register(std::function<void()> dispose) {
    if (_disposed) {
        dispose();
        return;
    }
    _disposers.push_back(std::move(dispose));
}

void Lifetime::Dispose() {
    _disposed = true;
    while (!_disposers.empty()) {
        auto fn = std::move(_disposers.back());
        _disposers.pop_back();
        fn();
    }
}

std::shared_ptr<Lifetime> Lifetime::CreateNested() {
    auto child = std::make_shared<Lifetime>();
    std::weak_ptr<Lifetime> weak = child;
    Register([weak] {
        if (auto c = weak.lock()) c->Dispose();
    });
    return child;
}

namespace reactive {
namespace {
uint64_t g_nextOrder = 0;
int g_batchDepth = 0;
bool g_running = false;
// The scheduled reactions, oldest first, in [head, size). A reaction is scheduled at most once (its
// _scheduled flag), so no lookup is needed. Writes wake reactions mostly in the order they were
// created, so nearly every one goes to the end, checked against the last one's order. A plain
// array: the wake loop keeps its end in a register; the capacity stays between passes. An empty
// list is always cleared, so one field says whether it is empty.
struct PendingList {
    std::unique_ptr<ReactionNode*[]> data;
    size_t head = 0;
    size_t size = 0;
    size_t capacity = 0;
    bool empty() const { return size == 0; }
    void clear() { head = size = 0; }
    [[gnu::noinline]] void Grow() {
        const size_t grown = capacity < 64 ? 64 : capacity * 2;
        auto bigger = std::make_unique<ReactionNode*[]>(grown);
        std::copy(data.get(), data.get() + size, bigger.get());
        data = std::move(bigger);
        capacity = grown;
    }
};
// Constant-initialised: reached without a guard on every wake.
constinit PendingList g_pending;
PendingList& Pending() { return g_pending; }
[[gnu::noinline]] void ScheduleOutOfOrder(ReactionNode* node) {
    auto& p = g_pending;
    const uint64_t order = node->Order();
    if (p.head > 0 && order < p.data[p.head]->Order()) {
        p.data[--p.head] = node;
        return;
    }
    if (p.size == p.capacity) p.Grow();
    ReactionNode** begin = p.data.get() + p.head;
    ReactionNode** end = p.data.get() + p.size;
    ReactionNode** at = std::upper_bound(begin, end, order, [](uint64_t o, const ReactionNode* e) { return o < e->Order(); });
    std::move_backward(at, end, end + 1);
    *at = node;
    ++p.size;
}
inline void Schedule(ReactionNode* node) {
    auto& p = g_pending;
    if (p.empty()) p.clear();
    if (p.size == 0 || node->Order() > p.data[p.size - 1]->Order()) {
        if (p.size == p.capacity) p.Grow();
        p.data[p.size++] = node;
    } else {
        ScheduleOutOfOrder(node);
    }
}
// Rare: a scheduled reaction disposed or destroyed before its turn.
void Unschedule(ReactionNode* node) {
    auto& p = Pending();
    ReactionNode** end = p.data.get() + p.size;
    ReactionNode** at = std::find(p.data.get() + p.head, end, node);
    if (at == end) return;
    std::move(at + 1, end, at);
    if (--p.size == p.head) p.clear();
}
}  // namespace

// Stands in the changed readers for one destroyed or disposed before its turn: first in any
// order and past every wave, so the pass steps over it.
ReactionNode* GoneReaction() {
    static ReactionWith<void (*)()> gone([] {});
    static const bool ready = [] {
        ReactionNode& node = gone;
        node._order = 0;
        node.Dispose();
        return true;
    }();
    (void)ready;
    return &gone;
}

namespace {
// The readers of the value whose write began the pass, when they are all reactions in creation
// order (the common case): the pass runs them straight from that value's own reader list, merged
// by order with the pending list, instead of waking each one first. The list is lent as it is; the
// first change to it during the pass (a reader added, removed or destroyed, the value destroyed)
// leaves the pass the storage it walks and gives the value a copy to change. One destroyed before
// its turn is then replaced by GoneReaction(); one that already ran in this wave is passed over.
struct ChangedReaders {
    Derivation* const* nodes = nullptr;  // [nodes, nodes + end) while the pass is under way
    size_t end = 0;
    Source* lender = nullptr;        // whose reader list that still is
    std::vector<Derivation*> kept;   // the storage taken over from it
    bool active() const { return end > 0; }
    void clear() {
        end = 0;
        lender = nullptr;
    }
};
constinit ChangedReaders g_changed;
uint64_t g_wave = 0;
}  // namespace

void Source::KeepChangedReaders() {
    auto& c = g_changed;
    c.kept.swap(_observers);  // the pass's pointers stay valid in the storage it now owns
    _observers = c.kept;
    c.lender = nullptr;
}

void ForgetChanged(ReactionNode* node) {
    auto& c = g_changed;
    if (c.lender) c.lender->KeepChangedReaders();
    auto end = c.kept.begin() + static_cast<std::ptrdiff_t>(c.end);
    auto it = std::find(c.kept.begin(), end, node);
    if (it != end) *it = GoneReaction();
}

namespace {
constexpr int MAX_REACTION_RUNS_PER_PASS = 100000;
int g_pendingRuns = 0;
}  // namespace

Source::~Source() {
    if (this == g_changed.lender) KeepChangedReaders();
    for (auto* obs : _observers) obs->Forget(this);
}

void Source::AddReader(Derivation* reader) {
    if (this == g_changed.lender) [[unlikely]] KeepChangedReaders();
    if (!_observers.empty() && _observers.back()->_order > reader->_order) _readersInOrder = false;
    if (!reader->_isReaction) ++_computedReaders;
    _observers.push_back(reader);
}

void Source::RemoveReader(Derivation* reader) {
    if (this == g_changed.lender) [[unlikely]] KeepChangedReaders();
    if (std::erase(_observers, reader) == 0) return;
    if (!reader->_isReaction) --_computedReaders;
    if (!_readersInOrder) {
        _readersInOrder = std::is_sorted(_observers.begin(), _observers.end(),
                                         [](const Derivation* a, const Derivation* b) { return a->_order < b->_order; });
    }
}

void Source::ReportChanged() {
    ++_version;
    NotifyChanged(this);
}

inline void ReactionNode::Wake(bool certain) {
    if (_disposed) return;
    _stale = true;
    _certainlyChanged = _certainlyChanged || certain;
    if (_scheduled) return;
    _scheduled = true;
    Schedule(this);
}

void ReactionNode::OnStale() { Wake(false); }

// The source's own value changed: a reaction that read it has to run, so it is told so.
void NotifyChanged(Source* source) {
    // Marking stale only schedules, it never changes this list; the index keeps it safe anyway.
    auto& observers = source->_observers;
    if (source->_computedReaders == 0 && source->_readersInOrder && g_batchDepth == 1 && !g_running &&
        g_pending.empty() && !g_changed.active()) [[likely]] {
        // The write's own batch is the only one, so the pass follows at once.
        if (observers.empty()) return;
        ++g_wave;
        g_changed.nodes = observers.data();
        g_changed.end = observers.size();
        g_changed.lender = source;
        return;
    }
    auto& p = g_pending;
    if (p.empty()) p.clear();
    // The pending list's end stays in registers while reactions are appended in order; anything
    // else (a computed reader, an out-of-order or full list) stores it back first.
    size_t size = p.size;
    uint64_t lastOrder = size > 0 ? p.data[size - 1]->Order() : 0;
    // Waking changes no run's cursor.
    Derivation* const current = detail::CurrentRun();
    for (size_t i = 0; i < observers.size(); ++i) {
        Derivation* d = observers[i];
        if (!d->_isReaction) [[unlikely]] {
            p.size = size;
            d->OnStale();
            size = p.size;
            lastOrder = size > p.head ? p.data[size - 1]->Order() : 0;
            continue;
        }
        auto* node = static_cast<ReactionNode*>(d);
        if (node->_disposed) [[unlikely]] continue;
        node->_stale = true;
        // A write during the reaction's own run may come before the run reads that value: such
        // a wake is checked against the versions.
        if (node != current && node->_cursor == nullptr) node->_certainlyChanged = true;
        if (node->_scheduled) continue;
        node->_scheduled = true;
        const uint64_t order = node->_order;
        if ((order > lastOrder || size == p.head) && size < p.capacity) [[likely]] {
            p.data[size++] = node;
            lastOrder = order;
            continue;
        }
        p.size = size;
        Schedule(node);
        size = p.size;
        lastOrder = p.data[size - 1]->Order();
    }
    p.size = size;
}

// A computed source may have changed: its readers check when they are about to run.
void MarkStale(Source* source) {
    auto& observers = source->_observers;
    for (size_t i = 0; i < observers.size(); ++i) {
        Derivation* d = observers[i];
        if (d->_isReaction) {
            static_cast<ReactionNode*>(d)->Wake(false);
        } else {
            d->OnStale();
        }
    }
}

Derivation::Derivation() : _order(g_nextOrder++), _deps(this) {}

Derivation::~Derivation() {
    ClearDependencies();
    delete _collecting;  // only when destroyed during its own run
}

void Derivation::ClearDependencies() {
    for (auto& dep : _deps) dep.source->RemoveReader(this);
    _deps.clear();
    // Cleared during its own run (a reaction disposing itself): the rest of the run matches
    // nothing recorded.
    if (!_diverged && Running()) LiveCursor() = _deps.begin();
}

void Derivation::Forget(Source* source) {
    for (size_t i = 0; i < _deps.size(); ++i) {
        if (_deps[i].source != source) continue;
        if (!_diverged && Running()) {
            Dep*& cursor = LiveCursor();
            if (cursor > _deps.begin() + i) --cursor;
        }
        _deps.erase(i);
        break;
    }
    if (_collecting) std::erase_if(*_collecting, [source](const Dep& d) { return d.source == source; });
}

namespace {
// The cursor of a run that has left its recorded path. Its source is no value's, so no read
// matches it, and a run that ends there is not taken for one that ended on its list's end.
class OffPathMark final : public Source {};
OffPathMark g_offPathMark;
detail::Dep g_offPath{&g_offPathMark, 0};

// Collecting buffers, lent to the runs that leave their last run's path and kept with their
// capacity; runs nest (a reaction reading a computed value), so several may be out at once.
std::vector<std::unique_ptr<std::vector<detail::Dep>>>& SpareBuffers() {
    static std::vector<std::unique_ptr<std::vector<detail::Dep>>> spare;
    return spare;
}
std::vector<detail::Dep>* LendBuffer() {
    auto& spare = SpareBuffers();
    if (spare.empty()) return new std::vector<detail::Dep>();
    auto* buffer = spare.back().release();
    spare.pop_back();
    return buffer;
}
void ReturnBuffer(std::vector<detail::Dep>* buffer) {
    buffer->clear();
    SpareBuffers().emplace_back(buffer);
}
}  // namespace

// On the path the cursor points into the run's own list, whose end names it.
Derivation* detail::CurrentRun() {
    const Dep* cursor = g_cursor;
    if (cursor == nullptr) return nullptr;
    if (cursor == &g_offPath) return g_currentDerivation;
    while (cursor->source != nullptr) ++cursor;
    return reinterpret_cast<Derivation*>(static_cast<uintptr_t>(cursor->version));
}

void Derivation::Diverge(size_t matched) {
    _collecting = LendBuffer();
    _collecting->assign(_deps.begin(), _deps.begin() + static_cast<std::ptrdiff_t>(matched));
    _diverged = true;
}

void Derivation::ReadOffPath(Source* source, uint64_t version) {
    if (!_diverged) {
        // A repeated read of a value this run has already read changes nothing.
        const size_t matched = Matched(detail::g_cursor);
        for (size_t i = 0; i < matched; ++i) {
            if (_deps[i].source == source) return;
        }
        Diverge(matched);
        detail::g_currentDerivation = this;
        detail::g_cursor = &g_offPath;
    }
    for (auto& dep : *_collecting) {
        if (dep.source == source) return;
    }
    _collecting->push_back({source, version});
}

void detail::ReadOffPathOfCurrent(Source* source, uint64_t version) { CurrentRun()->ReadOffPath(source, version); }


void Derivation::Finish(size_t matched, std::vector<Dep>* outerReads) {
    if (!_diverged) {
        // The same values in the same order, versions renewed; the ones not read again go.
        for (size_t i = matched; i < _deps.size(); ++i) _deps[i].source->RemoveReader(this);
        _deps.shrink(matched);
    } else {
        auto& reads = *_collecting;
        for (auto& dep : _deps) {
            bool kept = false;
            for (auto& n : reads) kept = kept || n.source == dep.source;
            if (!kept) dep.source->RemoveReader(this);
        }
        for (auto& n : reads) {
            bool had = false;
            for (auto& dep : _deps) had = had || dep.source == n.source;
            if (!had) n.source->AddReader(this);
        }
        _deps.assign(reads.data(), reads.size());
        ReturnBuffer(_collecting);
        _collecting = nullptr;
        _diverged = false;
    }
    if (outerReads) {
        // The outer run goes on off its path.
        _collecting = outerReads;
        _diverged = true;
        _cursor = &g_offPath;
    }
}

template <class F>
inline void Derivation::TrackInline(F& fn) {
    Derivation* const saved = detail::CurrentRun();
    if (saved) saved->Suspend();
    // A run nested in this derivation's own run keeps the outer run's reads aside and records
    // its own from scratch.
    const bool nested = _cursor != nullptr;
    std::vector<Dep>* outerReads = nullptr;
    if (nested) [[unlikely]] {
        if (!_diverged) Diverge(Matched(_cursor));
        outerReads = _collecting;
        _collecting = LendBuffer();
    }
    detail::g_currentDerivation = this;
    detail::g_cursor = _diverged ? &g_offPath : _deps.begin();
    auto end = [&] {
        const Dep* reached = detail::g_cursor;
        if (nested || reached->source != nullptr) Finish(Matched(reached), outerReads);
        if (saved) {
            saved->Resume();
        } else {
            detail::g_currentDerivation = nullptr;
            detail::g_cursor = nullptr;
        }
    };
    try {
        fn();
    } catch (...) {
        end();
        throw;
    }
    end();
}

void Derivation::Track(const std::function<void()>& fn) { TrackInline(fn); }

bool Derivation::DependenciesChanged() {
    // By index: a refresh may end up changing this list.
    for (size_t i = 0; i < _deps.size(); ++i) {
        const Dep dep = _deps[i];
        if (dep.source->Refresh() != dep.version) return true;
    }
    return false;
}

BatchScope::BatchScope() { ++g_batchDepth; }
BatchScope::~BatchScope() {
    if (--g_batchDepth == 0) RunPending();
}

UntrackedScope::UntrackedScope() : _saved(detail::CurrentRun()) {
    if (_saved) _saved->Suspend();
    detail::g_currentDerivation = nullptr;
    detail::g_cursor = nullptr;
}
UntrackedScope::~UntrackedScope() {
    if (_saved) _saved->Resume();
}

ReactionNode::ReactionNode(CallBody callBody) : _callBody(callBody) { _isReaction = true; }

ReactionNode::~ReactionNode() {
    if (_scheduled) Unschedule(this);
    if (g_changed.active()) ForgetChanged(this);
}

namespace {
// Whatever a body throws stops only that run.
[[gnu::noinline, gnu::cold]] void ReportThrow(std::exception_ptr thrown) {
    std::string what = "something that is not a std::exception";
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("platform.core.reactive", "reaction threw: " + what);
}
}  // namespace

[[gnu::always_inline]] inline void ReactionNode::RunTracked() {
    _stale = false;
    _ranInWave = g_wave;
    try {
        auto call = [this] { _callBody(this); };
        TrackInline(call);
    } catch (...) {
        ReportThrow(std::current_exception());
    }
}

[[gnu::always_inline]] inline void ReactionNode::RunInPass() {
    // The pass never starts inside a run of a reaction it may run (a reaction's first run reads
    // nothing recorded yet, and a pass does not nest), so this run is never nested in its own.
    Dep* const begin = _deps.begin();
    // Only a run that matched every recorded read ends where the list ends now; one whose list
    // shrank meanwhile ends elsewhere, and finishing it changes nothing.
    const Dep* const end = begin + _deps.size();
    detail::g_cursor = begin;
    try {
        _callBody(this);
    } catch (...) {
        Finish(Matched(detail::g_cursor), nullptr);
        ReportThrow(std::current_exception());
        return;
    }
    const Dep* const reached = detail::g_cursor;
    if (reached != end) [[unlikely]] Finish(Matched(reached), nullptr);
}

void ReactionNode::Run() {
    if (_disposed) return;
    RunTracked();
}

void ReactionNode::Dispose() {
    _disposed = true;
    _ranInWave = UINT64_MAX;
    if (_scheduled) Unschedule(this);
    _scheduled = false;
    ClearDependencies();
    DropBody();
}

namespace {
[[gnu::noinline, gnu::cold]] void LogRunaway() {
    Log::Error("platform.core.reactive", "reactions keep triggering each other; pass stopped");
}
}  // namespace

void RunPending() {
    if (g_running || g_batchDepth > 0) return;
    g_running = true;
    // The derivation current when the pass began (a reaction's first run may write) waits with its
    // cursor kept aside and is put back when the pass ends. In between each run sets its own
    // cursor; before anything else that may read, nothing is current.
    Derivation* const outer = detail::CurrentRun();
    if (outer) outer->Suspend();
    auto& runs = g_pendingRuns;  // kept out of the registers the changed readers' loop uses
    runs = 0;
    auto& pending = g_pending;
    auto& changed = g_changed;
    const uint64_t wave = g_wave;
    // The changed readers are walked from locals: the list keeps its place while the pass runs,
    // and one destroyed or disposed before its turn is cleared or marked in place.
    Derivation* const* next = changed.nodes;
    Derivation* const* const last = next + changed.end;
    for (;;) {
        if (next != last) {
            auto* node = static_cast<ReactionNode*>(*next);
            if (pending.empty() || node->_order < pending.data[pending.head]->_order) [[likely]] {
                ++next;
                if (node->_ranInWave >= wave) [[unlikely]] continue;
                // A value it read has changed: nothing to check. These runs are bounded by the
                // list; only the pending ones count towards a runaway. The list holds it once, so
                // nothing asks for this wave again.
                node->RunInPass();
                continue;
            }
        } else if (pending.empty()) {
            break;
        }
        detail::g_currentDerivation = nullptr;
        detail::g_cursor = nullptr;
        ReactionNode* node = pending.data[pending.head++];
        if (pending.head == pending.size) pending.clear();
        node->_scheduled = false;
        // The wake is used up here, so a run does not clear it afterwards.
        const bool certain = node->_certainlyChanged;
        node->_certainlyChanged = false;
        if (++runs > MAX_REACTION_RUNS_PER_PASS) [[unlikely]] break;
        if (node->_disposed || !node->_stale) [[unlikely]] continue;
        // Writes made by the reaction join this pass: RunPending returns at once while it runs.
        if (certain || node->DependenciesChanged()) {
            node->_stale = false;
            // Its place in the changed readers, if it has one, is passed over.
            node->_ranInWave = g_wave;
            node->RunInPass();
        } else {
            node->_stale = false;
        }
    }
    if (outer) {
        outer->Resume();
    } else {
        detail::g_currentDerivation = nullptr;
        detail::g_cursor = nullptr;
    }
    if (runs > MAX_REACTION_RUNS_PER_PASS) [[unlikely]] {
        LogRunaway();
        // What was still to come is dropped whole: a reaction not scheduled is never stale (the
        // changed readers' runs rely on it).
        for (size_t i = pending.head; i < pending.size; ++i) {
            ReactionNode* node = pending.data[i];
            node->_scheduled = false;
            node->_stale = false;
            node->_certainlyChanged = false;
        }
        pending.clear();
    }
    changed.clear();
    g_running = false;
}

}  // namespace reactive

namespace reactive {

Unsubscribe Start(Lifetime& lifetime, std::shared_ptr<ReactionNode> node) {
    lifetime.Register([node] { node->Dispose(); });
    node->Run();
    std::weak_ptr<ReactionNode> weak = node;
    return [weak] {
        if (auto n = weak.lock()) n->Dispose();
    };
}

}  // namespace reactive

}  // namespace platform
