/*
 * Keeps suspended coroutines, posted callbacks and per-frame callbacks, and runs what is due each
 * time the host calls Tick. Other threads touch only the shared PostQueue, under its mutex; the
 * waits, callback list and frame counters are used without a lock, by the thread that ticks.
 * AddWait, Post and OnFrame add work and ring the host's wake handler where a tick may be needed,
 * and the host then asks NextTick when to tick. Tick empties each source through a snapshot, so
 * code it runs may add work without disturbing the pass.
 */
#include "platform/core/frame_loop.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/log.h"

namespace platform {

namespace {
FrameLoop*& CurrentLoop() {
    static FrameLoop* current = nullptr;
    return current;
}
}  // namespace

bool detail::PostQueue::Push(std::function<void()> fn) { return TryPush(fn); }

bool detail::PostQueue::TryPush(std::function<void()>& fn) {
    {
        std::lock_guard lock(mutex);
        // Checked before the move, so on a false return the caller still holds fn intact.
        if (closed) return false;
        items.push_back(std::move(fn));
        // Under the lock, so that a host removing its handler waits for a call under way.
        if (wake) wake();
    }
    cv.notify_all();
    return true;
}

void detail::PostQueue::BeginJob() {
    std::lock_guard lock(mutex);
    ++inFlight;
}

void detail::PostQueue::EndJob() {
    {
        std::lock_guard lock(mutex);
        --inFlight;
    }
    // WaitForPosted and WaitForWorkers share this condition variable, so every waiter is woken and
    // each checks its own condition again.
    cv.notify_all();
}

FrameLoop::FrameLoop()
    : _posts(std::make_shared<detail::PostQueue>()),
      _frameCallbacks(std::make_shared<std::vector<std::shared_ptr<FrameCallback>>>()) {}

FrameLoop::~FrameLoop() {
    _destroying = true;
    {
        std::lock_guard lock(_posts->mutex);
        // Holders of PostTarget keep the queue alive after the loop; from here on their pushes are
        // refused.
        _posts->closed = true;
        _posts->items.clear();
    }
    // Coroutines still waiting here can never resume: free them (and what waits on them).
    auto waiting = std::move(_waiters);
    _waiters.clear();
    // Destroying a coroutine frame runs the destructors of its locals; the list was emptied first,
    // so they do not meet it half walked.
    for (auto& w : waiting) w.handle.destroy();
    if (CurrentLoop() == this) CurrentLoop() = nullptr;
}

FrameLoop& FrameLoop::Current() {
    auto* loop = CurrentLoop();
    if (!loop) throw std::logic_error("No frame loop is installed");
    return *loop;
}

FrameLoop* FrameLoop::TryCurrent() { return CurrentLoop(); }

// Handing back the previous loop lets ScopedFrameLoop nest and restore it.
FrameLoop* FrameLoop::SetCurrent(FrameLoop* loop) {
    auto* previous = CurrentLoop();
    CurrentLoop() = loop;
    return previous;
}

void FrameLoop::Post(std::function<void()> fn) { _posts->Push(std::move(fn)); }

bool FrameLoop::WaitForPosted(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_posts->mutex);
    return _posts->cv.wait_for(lock, timeout, [this] { return !_posts->items.empty(); });
}

bool FrameLoop::WaitForWorkers(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_posts->mutex);
    return _posts->cv.wait_for(lock, timeout, [this] { return _posts->inFlight == 0; });
}

FrameLoop::Unsubscribe FrameLoop::OnFrame(std::function<void()> callback) {
    auto entry = std::make_shared<FrameCallback>(FrameCallback{_nextCallbackId++, std::move(callback), false, true, {}});
    WakeBetweenTicks();
    return Subscribe(std::move(entry));
}

FrameLoop::Unsubscribe FrameLoop::OnFrame(std::function<void()> callback, std::function<bool()> keepAwake) {
    auto entry = std::make_shared<FrameCallback>(
        FrameCallback{_nextCallbackId++, std::move(callback), false, false, std::move(keepAwake)});
    WakeBetweenTicks();
    return Subscribe(std::move(entry));
}

FrameLoop::Unsubscribe FrameLoop::Subscribe(std::shared_ptr<FrameCallback> entry) {
    _frameCallbacks->push_back(entry);
    std::weak_ptr<std::vector<std::shared_ptr<FrameCallback>>> weakList = _frameCallbacks;
    std::weak_ptr<FrameCallback> weakEntry = entry;
    // Holds only weak references, so calling it twice or after the loop is gone does nothing. The
    // removed flag is needed besides the erase because Tick walks a copy of the list.
    return [weakList, weakEntry] {
        auto list = weakList.lock();
        auto e = weakEntry.lock();
        if (!list || !e) return;
        e->removed = true;
        std::erase(*list, e);
    };
}

TickDue FrameLoop::NextTick() const {
    {
        // Released before the keepAwake callbacks below run, since the mutex is not recursive and
        // one of them may post.
        std::lock_guard lock(_posts->mutex);
        if (!_posts->items.empty()) return TickDue::Now();
    }
    bool anyDelay = false;
    int64_t earliest = 0;
    for (const auto& w : _waiters) {
        // A cancelled wait is resumed only by a tick, however far off its due time is.
        if (w.token.IsCancellationRequested()) return TickDue::Now();
        switch (w.kind) {
            case detail::Waiter::Kind::NextFrame: return TickDue::Now();
            case detail::Waiter::Kind::Until:
                if (!w.quiet) return TickDue::Now();
                // A quiet wait without a limit asks for nothing. With a quiet limit at 500 and a
                // delay due at 320, the answer is At(320).
                if (w.limitMs && (!anyDelay || *w.limitMs < earliest)) {
                    earliest = *w.limitMs;
                    anyDelay = true;
                }
                break;
            case detail::Waiter::Kind::Delay:
                if (!anyDelay || w.dueMs < earliest) earliest = w.dueMs;
                anyDelay = true;
                break;
        }
    }
    for (const auto& cb : *_frameCallbacks) {
        if (cb->removed) continue;
        if (cb->alwaysAwake || (cb->keepAwake && cb->keepAwake())) return TickDue::Now();
    }
    return anyDelay ? TickDue::At(earliest) : TickDue::Never();
}

void FrameLoop::SetWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(_posts->mutex);
    _posts->wake = std::move(handler);
}

void FrameLoop::Wake() {
    std::lock_guard lock(_posts->mutex);
    if (_posts->wake) _posts->wake();
}

void FrameLoop::WakeBetweenTicks() {
    // After a tick the host asks NextTick anyway.
    if (!_ticking) Wake();
}

void FrameLoop::AddWait(detail::Waiter w) {
    w.seq = _seq++;
    w.startFrame = _frame;
    // A quiet wait with a time limit still needs the host to plan a tick for that time.
    const bool needsHost = !w.quiet || w.limitMs;
    _waiters.push_back(std::move(w));
    if (needsHost) WakeBetweenTicks();
}

void FrameLoop::Tick(int64_t nowMs) {
    // Restores the earlier value on every way out, exceptions included.
    struct Ticking {
        bool& flag;
        bool was;
        explicit Ticking(bool& f) : flag(f), was(f) { flag = true; }
        ~Ticking() { flag = was; }
    } ticking(_ticking);
    // The clock never runs backwards: at 100, Tick(90) stays at 100 but still counts a frame.
    _nowMs = std::max(_nowMs, nowMs);
    ++_frame;

    // 2. Posted callbacks.
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard lock(_posts->mutex);
        // Taken out in one swap so the callbacks run without the lock; what they post lands in the
        // emptied queue for the next tick.
        posted.swap(_posts->items);
    }
    for (auto& fn : posted) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error("platform.core.frameloop", std::string("posted callback threw: ") + e.what());
        }
    }

    // 3. Due waits. Only waits that existed before this step are looked at.
    _ready.clear();
    size_t n = _waiters.size();
    size_t write = 0;
    for (size_t i = 0; i < n; ++i) {
        auto& w = _waiters[i];
        bool due = false;
        // Comes before the due checks, so cancellation wins over a delay that ends in the same
        // tick.
        if (w.token.IsCancellationRequested()) {
            *w.outcome = std::make_exception_ptr(OperationCanceledException());
            due = true;
        } else {
            switch (w.kind) {
                // A wait started between ticks at frame 5 is due in frame 6; one started by a post
                // during frame 6 waits for frame 7.
                case detail::Waiter::Kind::NextFrame: due = w.startFrame < _frame; break;
                case detail::Waiter::Kind::Delay: due = w.dueMs <= _nowMs && w.startFrame < _frame; break;
                case detail::Waiter::Kind::Until:
                    // A woken wait never ends in the frame it started in, even when started by a post.
                    if (w.quiet && w.startFrame >= _frame) break;
                    // Reaching the limit ends the wait without asking the predicate or setting an
                    // outcome.
                    if (w.limitMs && *w.limitMs <= _nowMs) {
                        due = true;
                        break;
                    }
                    try {
                        due = w.predicate();
                    } catch (...) {
                        *w.outcome = std::current_exception();
                        // A throwing predicate ends the wait, so the coroutine resumes and finds
                        // the exception in outcome.
                        due = true;
                    }
                    break;
            }
        }
        if (due) {
            _ready.push_back(std::move(w));
        } else {
            // Closes the gaps in place and keeps the order: with A, B, C and only B due, C moves
            // to slot 1 and the resize drops slot 2.
            if (write != i) _waiters[write] = std::move(w);
            ++write;
        }
    }
    // Waits added while predicates ran stay for the next tick.
    for (size_t i = n; i < _waiters.size(); ++i) _waiters[write++] = std::move(_waiters[i]);
    _waiters.resize(write, detail::Waiter{});
    // A late tick at 112 resumes a delay due at 90 before one due at 100, whichever was started
    // first.
    std::stable_sort(_ready.begin(), _ready.end(), [](const detail::Waiter& a, const detail::Waiter& b) {
        if (a.dueMs != b.dueMs) return a.dueMs < b.dueMs;
        return a.seq < b.seq;
    });
    auto ready = std::move(_ready);
    _ready.clear();
    // Resumed only after the list is compacted, because a coroutine may call AddWait at once.
    for (auto& w : ready) w.handle.resume();

    // 4. Per-frame callbacks; a callback removed by an earlier one this frame does not run.
    auto callbacks = *_frameCallbacks;
    for (auto& cb : callbacks) {
        if (cb->removed) continue;
        try {
            cb->fn();
        } catch (const std::exception& e) {
            Log::Error("platform.core.frameloop", std::string("frame callback threw: ") + e.what());
        }
    }
    // Counted last, so without a drawing host FirstFrameShown stays false throughout the first
    // tick.
    ++_ticksEnded;
}

void FrameLoop::FrameShown() {
    // Only the first call wakes the host; later ones change nothing.
    if (_frameShown) return;
    _frameShown = true;
    Wake();
}

}  // namespace platform
