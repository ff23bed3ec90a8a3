#pragma once
// Reactive state: observable values, computed values and reactions, owned by lifetimes.
//
// Observable<T>::Get() records a read in the computation or reaction that is running;
// Set(v) changes the value only when it differs (!(old == v)) and then notifies.
// Computed<T> is lazy: it computes on the first Get and keeps its value until something it read
// changes; it recomputes at the next Get (or when a reaction that reads it is about to run).
// Dependencies are tracked anew on every run, so conditional reads work.
//
// When a reaction runs relative to the write that triggers it:
//   - it runs synchronously inside the Set that changes a value it depends on, after the value is
//     stored and before Set returns, at most once for that write, however many of its
//     dependencies (directly or through computed values, diamonds included) the write touched;
//   - a reaction whose computed inputs recompute to equal values does not run;
//   - inside Batch(fn), reactions wait and run once when the outermost batch ends;
//   - writes made by a running reaction trigger further reactions in the same pass, after it;
//   - reactions run in the order in which they were created.
// All of this happens on the thread that writes, which is the main loop in this system.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

using Unsubscribe = std::function<void()>;

// Owns disposal actions; disposing runs them newest first. A disposed lifetime runs a newly
// registered action at once.
class Lifetime {
public:
    Lifetime() = default;
    ~Lifetime() { Dispose(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    void Register(std::function<void()> dispose);
    void Dispose();
    bool IsDisposed() const { return _disposed; }
    // A lifetime that ends with this one, or earlier when disposed itself.
    std::shared_ptr<Lifetime> CreateNested();

private:
    std::vector<std::function<void()>> _disposers;
    bool _disposed = false;
};

// A lifetime that can be ended and begun again (a screen's entry/exit).
class LifetimeController {
public:
    Lifetime& GetLifetime() { return *_lifetime; }
    void Dispose() {
        _lifetime->Dispose();
        _lifetime = std::make_unique<Lifetime>();
    }

private:
    std::unique_ptr<Lifetime> _lifetime = std::make_unique<Lifetime>();
};

namespace reactive {

class Derivation;
class ReactionNode;

// Something that can be read: an observable or a computed value.
class Source {
public:
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    virtual ~Source();

    uint64_t Version() const { return _version; }
    // Brings the value up to date (computed values) and returns its version.
    virtual uint64_t Refresh() { return _version; }

protected:
    inline void ReportRead();
    void ReportChanged();  // the value changed: bump the version and notify
    uint64_t _version = 1;

private:
    friend class Derivation;
    friend void MarkStale(Source*);
    friend void NotifyChanged(Source*);
    void AddReader(Derivation* reader);
    void RemoveReader(Derivation* reader);
    // Hands the reader list lent to the pass over to it before the list changes.
    void KeepChangedReaders();
    friend void ForgetChanged(ReactionNode*);
    std::vector<Derivation*> _observers;
    // Whether the readers are all reactions, listed in the order they were created: then a
    // change hands the list to the pass as it is, without waking each reader.
    uint32_t _computedReaders = 0;
    bool _readersInOrder = true;
};

namespace detail {
// The running derivation while its run is off its recorded path; a run on the path is known by
// its cursor instead (see CurrentRun), so the pass starts a run without storing it.
inline Derivation* g_currentDerivation = nullptr;
// The derivation whose run is tracking reads; null when nothing is.
Derivation* CurrentRun();
// A read off the recorded path, for the current derivation.
void ReadOffPathOfCurrent(Source* source, uint64_t version);

struct Dep {
    Source* source;
    uint64_t version;
};

// Where the running derivation's next read is expected: the next of its recorded dependencies
// while it reads what its last run read, in the same order; an entry that matches nothing once
// it has left that path; null when nothing is tracking. A read on the path only renews that
// dependency's version and moves on.
inline Dep* g_cursor = nullptr;

// The dependencies of one derivation: most read one or two values, which stay inside it. The
// list ends in an entry without a source, where a cursor that has passed every recorded read
// stops matching; that entry names the derivation the list belongs to.
class DepList {
public:
    static constexpr uint32_t INLINE_CAPACITY = 2;
    explicit DepList(const Derivation* owner) { _data[0] = {nullptr, reinterpret_cast<uintptr_t>(owner)}; }
    DepList(const DepList&) = delete;
    DepList& operator=(const DepList&) = delete;
    ~DepList() {
        if (_data != _inline) delete[] _data;
    }

    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    Dep& operator[](size_t i) { return _data[i]; }
    const Dep& operator[](size_t i) const { return _data[i]; }
    Dep* begin() { return _data; }
    Dep* end() { return _data + _size; }
    void clear() { shrink(0); }
    void shrink(size_t n) {
        const uint64_t owner = _data[_size].version;
        _size = static_cast<uint32_t>(n);
        _data[n] = {nullptr, owner};
    }
    void erase(size_t i) {
        for (size_t j = i + 1; j <= _size; ++j) _data[j - 1] = _data[j];
        --_size;
    }
    void assign(const Dep* from, size_t n) {
        reserve(n);
        const uint64_t owner = _data[_size].version;
        for (size_t i = 0; i < n; ++i) _data[i] = from[i];
        _size = static_cast<uint32_t>(n);
        _data[n] = {nullptr, owner};
    }

private:
    void reserve(size_t n) {
        if (n <= _capacity) return;
        uint32_t capacity = _capacity * 2;
        while (capacity < n) capacity *= 2;
        Dep* grown = new Dep[capacity + 1];
        for (uint32_t i = 0; i <= _size; ++i) grown[i] = _data[i];
        if (_data != _inline) delete[] _data;
        _data = grown;
        _capacity = capacity;
    }
    Dep* _data = _inline;
    uint32_t _size = 0;
    uint32_t _capacity = INLINE_CAPACITY;
    Dep _inline[INLINE_CAPACITY + 1];
};
}  // namespace detail

// Something that reads: a computed value or a reaction.
class Derivation {
public:
    Derivation();
    Derivation(const Derivation&) = delete;
    Derivation& operator=(const Derivation&) = delete;
    virtual ~Derivation();

protected:
    // Runs fn while recording what it reads; replaces the old dependencies.
    void Track(const std::function<void()>& fn);
    template <class F>
    void TrackInline(F& fn);
    // Whether a dependency changed since the last tracked run (refreshing computed inputs).
    bool DependenciesChanged();
    void ClearDependencies();
    // The flags every wake and run looks at, together at the front.
    bool _stale = true;
    bool _certainlyChanged = false;
    // Reactions are woken without a virtual call.
    bool _isReaction = false;
    // A reaction's own state.
    bool _disposed = false;
    bool _scheduled = false;

private:
    bool _diverged = false;

protected:
    uint64_t _order;

public:
    uint64_t Order() const { return _order; }

private:
    friend class Source;
    friend void MarkStale(Source*);
    friend void NotifyChanged(Source*);
    friend void RunPending();
    friend class ReactionNode;
    friend class UntrackedScope;
    virtual void OnStale() = 0;
    using Dep = detail::Dep;
    // A run mostly reads what the last one read, in the same order: while it does, each read only
    // renews the version of the next recorded dependency (see g_cursor) and nothing else changes.
    // The first read off that path copies the matched part into a collecting buffer and goes on
    // there (_diverged).
    void ReadOffPath(Source* source, uint64_t version);
    friend void detail::ReadOffPathOfCurrent(Source*, uint64_t);
    void Diverge(size_t matched);
    // The cursor of this derivation's run: in g_cursor while it is the current one, in _cursor
    // while it waits for a run nested in it (or for a pass or an untracked part of it); _cursor
    // is null while it is not running.
    Dep*& LiveCursor() { return this == detail::CurrentRun() ? detail::g_cursor : _cursor; }
    bool Running() const { return this == detail::CurrentRun() || _cursor; }
    void Suspend() { _cursor = detail::g_cursor; }
    void Resume() {
        detail::g_currentDerivation = this;
        detail::g_cursor = _cursor;
        _cursor = nullptr;
    }
    size_t Matched(const Dep* cursor) { return _diverged ? 0 : static_cast<size_t>(cursor - _deps.begin()); }
    void Forget(Source* source);
    // Ends a tracked run that matched so many recorded reads: the reads become the dependencies.
    void Finish(size_t matched, std::vector<Dep>* outerReads);
    detail::DepList _deps;
    Dep* _cursor = nullptr;
    // Reads off the last run's path; a buffer lent for the run.
    std::vector<Dep>* _collecting = nullptr;
};


inline void Source::ReportRead() {
    detail::Dep* const cursor = detail::g_cursor;
    if (cursor == nullptr) return;
    if (cursor->source == this) [[likely]] {
        cursor->version = _version;
        detail::g_cursor = cursor + 1;
        return;
    }
    detail::ReadOffPathOfCurrent(this, _version);
}

// Wakes the readers of a computed value that may have changed.
void MarkStale(Source* source);
// Wakes the readers of a value that has changed.
void NotifyChanged(Source* source);
void RunPending();

// Defers reactions until the outermost batch ends.
class BatchScope {
public:
    BatchScope();
    ~BatchScope();
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

// Reads inside fn are not recorded.
class UntrackedScope {
public:
    UntrackedScope();
    ~UntrackedScope();
    UntrackedScope(const UntrackedScope&) = delete;
    UntrackedScope& operator=(const UntrackedScope&) = delete;

private:
    Derivation* _saved;
};

// A reaction; its body is kept by ReactionWith, next to it.
class ReactionNode : public Derivation {
public:
    ~ReactionNode() override;
    void Run();
    void Dispose();
    bool IsDisposed() const { return _disposed; }

protected:
    // The body is called through a plain function, without a check for an empty one.
    using CallBody = void (*)(ReactionNode*);
    explicit ReactionNode(CallBody callBody);

private:
    friend void MarkStale(Source*);
    friend void NotifyChanged(Source*);
    friend void RunPending();
    friend ReactionNode* GoneReaction();
    void OnStale() override;
    // Lets go of the body and what it holds.
    virtual void DropBody() = 0;
    // certain: a value it read has itself changed since, so there is nothing to check.
    void Wake(bool certain);
    void RunTracked();
    // A run the pass starts; it is known as the current one by its cursor (see detail::CurrentRun).
    void RunInPass();
    // The change wave of its last run: a reader of a changed value runs at most once for it.
    // A disposed reaction is past every wave.
    uint64_t _ranInWave = 0;
    CallBody _callBody;
};

template <class F>
class ReactionWith final : public ReactionNode {
public:
    explicit ReactionWith(F body) : ReactionNode(&Call), _body(std::move(body)) {}

private:
    // Never called once the body is dropped: a disposed reaction does not run.
    static void Call(ReactionNode* node) { (*static_cast<ReactionWith*>(node)->_body)(); }
    void DropBody() override { _body.reset(); }
    std::optional<F> _body;
};

Unsubscribe Start(Lifetime& lifetime, std::shared_ptr<ReactionNode> node);

}  // namespace reactive

template <class T>
bool ReactiveEquals(const T& a, const T& b) {
    if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        return false;
    }
}

template <class T>
class Observable : public reactive::Source {
public:
    Observable() : _value() {}
    explicit Observable(T initial) : _value(std::move(initial)) {}

    const T& Get() const {
        const_cast<Observable*>(this)->ReportRead();
        return _value;
    }
    const T& Peek() const { return _value; }
    const T& operator()() const { return Get(); }

    void Set(T value) {
        if (ReactiveEquals(_value, value)) return;
        _value = std::move(value);
        reactive::BatchScope batch;
        ReportChanged();
    }

private:
    T _value;
};

template <class T>
class Computed : public reactive::Source, private reactive::Derivation {
public:
    explicit Computed(std::function<T()> fn) : _fn(std::move(fn)) {}

    const T& Get() const {
        auto* self = const_cast<Computed*>(this);
        self->Refresh();
        self->ReportRead();
        return *_value;
    }
    const T& operator()() const { return Get(); }

    uint64_t Refresh() override {
        if (_stale || !_value) {
            if (!_value || DependenciesChanged()) {
                std::optional<T> next;
                Track([&] { next.emplace(_fn()); });
                bool changed = !_value || !ReactiveEquals(*_value, *next);
                _value = std::move(next);
                if (changed) ++_version;
            }
            _stale = false;
        }
        return _version;
    }

private:
    void OnStale() override {
        if (_stale) return;
        _stale = true;
        reactive::MarkStale(this);
    }
    std::function<T()> _fn;
    std::optional<T> _value;
};

// Runs body at once and again whenever a value it read changes, until the lifetime ends or the
// returned action is called.
template <class F>
    requires std::invocable<F&>
Unsubscribe Autorun(Lifetime& lifetime, F body) {
    return reactive::Start(lifetime, std::make_shared<reactive::ReactionWith<F>>(std::move(body)));
}

// Tracks data(); runs effect(value) untracked when the value differs from the last one (and at
// once when fireImmediately is true).
template <class T>
Unsubscribe Reaction(Lifetime& lifetime, std::function<T()> data, std::function<void(const T&)> effect,
                     bool fireImmediately = true) {
    auto last = std::make_shared<std::optional<T>>();
    auto first = std::make_shared<bool>(true);
    return Autorun(lifetime, [data = std::move(data), effect = std::move(effect), last, first, fireImmediately] {
        T value = data();
        bool isFirst = *first;
        *first = false;
        if (*last && ReactiveEquals(**last, value)) return;
        *last = value;
        if (isFirst && !fireImmediately) return;
        reactive::UntrackedScope untracked;
        effect(value);
    });
}

template <class F>
void Batch(F&& fn) {
    reactive::BatchScope batch;
    fn();
}

template <class F>
auto Untracked(F&& fn) {
    reactive::UntrackedScope untracked;
    return fn();
}

}  // namespace platform
