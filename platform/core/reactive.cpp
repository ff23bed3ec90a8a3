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
    PendingList() { entries.reserve(1024); }
    bool empty() const { return head == entries.size(); }
    void clear() {
        entries.clear();
        head = 0;
    }
};
PendingList& Pending() {
    static PendingList pending;
    return pending;
}
void Schedule(ReactionNode* node) {
    auto& p = Pending();
    const Entry entry{node->Order(), node};
    if (p.empty()) p.clear();
    if (p.entries.empty() || entry.order > p.entries.back().order) {
        p.entries.push_back(entry);
    } else if (p.head > 0 && entry.order < p.entries[p.head].order) {
        p.entries[--p.head] = entry;
    } else {
        auto at = std::upper_bound(p.entries.begin() + static_cast<std::ptrdiff_t>(p.head), p.entries.end(), entry.order,
                                   [](uint64_t order, const Entry& e) { return order < e.order; });
        p.entries.insert(at, entry);
    }
}
ReactionNode* TakeFirst() {
    auto& p = Pending();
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

Derivation*& CurrentDerivation() {
    static Derivation* current = nullptr;
    return current;
}

Source::~Source() {
    for (auto* obs : _observers) {
        std::erase_if(obs->_deps, [this](const Derivation::Dep& d) { return d.source == this; });
        std::erase_if(obs->_collecting, [this](const Derivation::Dep& d) { return d.source == this; });
    }
}

void Source::ReportRead() {
    auto* d = CurrentDerivation();
    if (!d || !d->_tracking) return;
    for (auto& dep : d->_collecting) {
        if (dep.source == this) return;
    }
    d->_collecting.push_back({this, _version});
}

void Source::ReportChanged() {
    ++_version;
    MarkStale(this);
}

void MarkStale(Source* source) {
    // Marking stale only schedules, it never changes this list; the index keeps it safe anyway.
    auto& observers = source->_observers;
    for (size_t i = 0; i < observers.size(); ++i) observers[i]->OnStale();
}

Derivation::Derivation() : _order(g_nextOrder++) {}

Derivation::~Derivation() { ClearDependencies(); }

void Derivation::ClearDependencies() {
    for (auto& dep : _deps) std::erase(dep.source->_observers, this);
    _deps.clear();
}

void Derivation::Track(const std::function<void()>& fn) {
    auto& current = CurrentDerivation();
    Derivation* saved = current;
    bool savedTracking = _tracking;
    // Only a run nested in this derivation's own run has reads to keep aside; otherwise the
    // buffer (with its capacity) is reused.
    std::vector<Dep> savedCollecting;
    if (!_collecting.empty()) savedCollecting = std::move(_collecting);
    _collecting.clear();
    _tracking = true;
    current = this;
    auto finish = [&] {
        current = saved;
        _tracking = savedTracking;
        for (auto& dep : _deps) {
            bool kept = false;
            for (auto& n : _collecting) kept = kept || n.source == dep.source;
            if (!kept) std::erase(dep.source->_observers, this);
        }
        for (auto& n : _collecting) {
            bool had = false;
            for (auto& dep : _deps) had = had || dep.source == n.source;
            if (!had) n.source->_observers.push_back(this);
        }
        std::swap(_deps, _collecting);
        _collecting.clear();
        if (!savedCollecting.empty()) _collecting = std::move(savedCollecting);
    };
    try {
        fn();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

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

ReactionNode::ReactionNode(std::function<void()> body) : _body(std::move(body)) {}

ReactionNode::~ReactionNode() {
    if (_scheduled) Unschedule(this);
}

void ReactionNode::Run() {
    if (_disposed) return;
    _stale = false;
    try {
        Track(_body);
    } catch (const std::exception& e) {
        Log::Error("platform.core.reactive", std::string("reaction threw: ") + e.what());
    }
}

void ReactionNode::RunIfNeeded() {
    if (_disposed || !_stale) return;
    if (DependenciesChanged()) {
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

void ReactionNode::OnStale() {
    if (_disposed) return;
    _stale = true;
    if (_scheduled) return;
    _scheduled = true;
    Schedule(this);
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
        ++g_batchDepth;  // writes made by the reaction join this pass
        node->RunIfNeeded();
        --g_batchDepth;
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
