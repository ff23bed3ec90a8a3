#include "platform/core/reactive.h"

#include <algorithm>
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
// The scheduled reactions, oldest first, from `head` on. A reaction is scheduled at most once (its
// _scheduled flag), so no lookup is needed. Writes wake reactions mostly in the order they were
// created, so nearly every one goes to the end; the vector keeps its capacity between passes.
struct Entry {
    uint64_t order;
    ReactionNode* node;
};
struct PendingList {
    std::vector<Entry> entries;
    size_t head = 0;
    bool empty() const { return head == entries.size(); }
    void clear() {
        entries.clear();
        head = 0;
    }
};
// Constant-initialised: reached without a guard on every wake.
constinit PendingList g_pending;
PendingList& Pending() { return g_pending; }
[[gnu::noinline]] void ScheduleOutOfOrder(uint64_t order, ReactionNode* node) {
    auto& p = g_pending;
    const Entry entry{order, node};
    if (p.head > 0 && entry.order < p.entries[p.head].order) {
        p.entries[--p.head] = entry;
    } else {
        auto at = std::upper_bound(p.entries.begin() + static_cast<std::ptrdiff_t>(p.head), p.entries.end(), entry.order,
                                   [](uint64_t order, const Entry& e) { return order < e.order; });
        p.entries.insert(at, entry);
    }
}
inline void Schedule(ReactionNode* node) {
    auto& p = g_pending;
    // By value all the way: an entry built in memory and copied whole stalls the store.
    const uint64_t order = node->Order();
    if (p.empty()) p.clear();
    if (p.entries.empty() || order > p.entries.back().order) {
        p.entries.push_back(Entry{order, node});
    } else {
        ScheduleOutOfOrder(order, node);
    }
}
ReactionNode* TakeFirst() {
    auto& p = g_pending;
    return p.entries[p.head++].node;
}
// Rare: a scheduled reaction disposed or destroyed before its turn.
void Unschedule(ReactionNode* node) {
    auto& p = Pending();
    auto it = std::find_if(p.entries.begin() + static_cast<std::ptrdiff_t>(p.head), p.entries.end(),
                           [node](const Entry& e) { return e.node == node; });
    if (it != p.entries.end()) p.entries.erase(it);
}
constexpr int MAX_REACTION_RUNS_PER_PASS = 100000;
}  // namespace

Derivation*& CurrentDerivation() { return detail::g_currentDerivation; }

Source::~Source() {
    for (auto* obs : _observers) obs->Forget(this);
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

// The source's own value changed: a reaction that read it has to run, so it is told so.
void NotifyChanged(Source* source) {
    // Marking stale only schedules, it never changes this list; the index keeps it safe anyway.
    auto& observers = source->_observers;
    for (size_t i = 0; i < observers.size(); ++i) {
        Derivation* d = observers[i];
        if (d->_isReaction) {
            static_cast<ReactionNode*>(d)->Wake(true);
        } else {
            d->OnStale();
        }
    }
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

Derivation::Derivation() : _order(g_nextOrder++) {}

Derivation::~Derivation() {
    ClearDependencies();
    delete _collecting;  // only when destroyed during its own run
}

void Derivation::ClearDependencies() {
    for (auto& dep : _deps) std::erase(dep.source->_observers, this);
    _deps.clear();
    _matched = 0;
    SyncOnPath();
}

void Derivation::Forget(Source* source) {
    for (size_t i = 0; i < _deps.size(); ++i) {
        if (_deps[i].source != source) continue;
        _deps.erase(i);
        if (i < _matched) --_matched;
        break;
    }
    if (_collecting) std::erase_if(*_collecting, [source](const Dep& d) { return d.source == source; });
    SyncOnPath();
}

namespace {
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

void Derivation::Diverge() {
    _collecting = LendBuffer();
    _collecting->assign(_deps.begin(), _deps.begin() + _matched);
    _diverged = true;
    _onPath = 0;
}

void Derivation::ReadOffPath(Source* source, uint64_t version) {
    if (!_diverged) {
        // A repeated read of a value this run has already read changes nothing.
        for (size_t i = 0; i < _matched; ++i) {
            if (_deps[i].source == source) return;
        }
        Diverge();
    }
    for (auto& dep : *_collecting) {
        if (dep.source == source) return;
    }
    _collecting->push_back({source, version});
}

void Derivation::Finish(std::vector<Dep>* outerReads) {
    if (!_diverged) {
        // The same values in the same order, versions renewed; the ones not read again go.
        for (size_t i = _matched; i < _deps.size(); ++i) std::erase(_deps[i].source->_observers, this);
        _deps.shrink(_matched);
    } else {
        auto& reads = *_collecting;
        for (auto& dep : _deps) {
            bool kept = false;
            for (auto& n : reads) kept = kept || n.source == dep.source;
            if (!kept) std::erase(dep.source->_observers, this);
        }
        for (auto& n : reads) {
            bool had = false;
            for (auto& dep : _deps) had = had || dep.source == n.source;
            if (!had) n.source->_observers.push_back(this);
        }
        _deps.assign(reads.data(), reads.size());
        _matched = static_cast<uint32_t>(_deps.size());
        ReturnBuffer(_collecting);
        _collecting = nullptr;
        _diverged = false;
    }
    if (outerReads) {
        _collecting = outerReads;
        _diverged = true;
    }
    SyncOnPath();
}

template <class F>
inline void Derivation::TrackInline(F& fn) {
    auto& current = detail::g_currentDerivation;
    Derivation* saved = current;
    // A run nested in this derivation's own run keeps the outer run's reads aside and records
    // its own from scratch.
    const bool nested = _tracking;
    std::vector<Dep>* outerReads = nullptr;
    if (nested) [[unlikely]] {
        if (!_diverged) Diverge();
        outerReads = _collecting;
        _collecting = LendBuffer();
    } else {
        _matched = 0;
        _diverged = false;
    }
    _tracking = true;
    SyncOnPath();
    current = this;
    try {
        fn();
    } catch (...) {
        current = saved;
        _tracking = nested;
        Finish(outerReads);
        throw;
    }
    current = saved;
    _tracking = nested;
    if (!_diverged && _matched == _deps.size() && !nested) [[likely]] {
        _onPath = 0;
        return;
    }
    Finish(outerReads);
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

UntrackedScope::UntrackedScope() : _saved(CurrentDerivation()) { CurrentDerivation() = nullptr; }
UntrackedScope::~UntrackedScope() { CurrentDerivation() = _saved; }

ReactionNode::ReactionNode(std::function<void()> body) : _body(std::move(body)) { _isReaction = true; }

ReactionNode::~ReactionNode() {
    if (_scheduled) Unschedule(this);
}

void ReactionNode::Run() {
    if (_disposed) return;
    _stale = false;
    _certainlyChanged = false;
    try {
        TrackInline(_body);
    } catch (const std::exception& e) {
        Log::Error("platform.core.reactive", std::string("reaction threw: ") + e.what());
    }
    // A write during the run may have come before the run read that value: such a wake is
    // checked against the versions.
    _certainlyChanged = false;
}

void ReactionNode::RunIfNeeded() {
    if (_disposed || !_stale) return;
    if (_certainlyChanged || DependenciesChanged()) {
        Run();
    } else {
        _stale = false;
    }
}

void ReactionNode::Dispose() {
    _disposed = true;
    if (_scheduled) Unschedule(this);
    _scheduled = false;
    ClearDependencies();
    _body = nullptr;
}

void RunPending() {
    if (g_running || g_batchDepth > 0) return;
    g_running = true;
    int runs = 0;
    auto& pending = Pending();
    while (!pending.empty()) {
        ReactionNode* node = TakeFirst();
        node->_scheduled = false;
        if (++runs > MAX_REACTION_RUNS_PER_PASS) {
            Log::Error("platform.core.reactive", "reactions keep triggering each other; pass stopped");
            for (size_t i = pending.head; i < pending.entries.size(); ++i) pending.entries[i].node->_scheduled = false;
            pending.clear();
            break;
        }
        if (node->_disposed || !node->_stale) continue;
        // Writes made by the reaction join this pass: RunPending returns at once while it runs.
        if (node->_certainlyChanged || node->DependenciesChanged()) {
            node->Run();
        } else {
            node->_stale = false;
        }
    }
    g_running = false;
}

}  // namespace reactive

Unsubscribe Autorun(Lifetime& lifetime, std::function<void()> body) {
    auto node = std::make_shared<reactive::ReactionNode>(std::move(body));
    lifetime.Register([node] { node->Dispose(); });
    node->Run();
    std::weak_ptr<reactive::ReactionNode> weak = node;
    return [weak] {
        if (auto n = weak.lock()) n->Dispose();
    };
}

}  // namespace platform
