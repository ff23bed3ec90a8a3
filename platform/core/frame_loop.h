#pragma once
// The main frame loop. The app's host ticks it 60 times a second; tests tick it by hand with a
// fake clock (see fake_clock.h). Nothing in the system waits on its own: every delay, time-out and
// wait goes through the loop that is current when the wait starts.
//
// One Tick(nowMs) runs, in this order:
//   1. the clock moves to nowMs and the frame count grows by one;
//   2. the callbacks posted (from any thread, and the resumptions of semaphore waiters) before
//      this tick began, in the order they were posted;
//   3. the waits that are due: next-frame waits started in an earlier frame, delays whose due time
//      is at or before nowMs, wait-until conditions that now hold (or whose time limit is at or
//      before nowMs), and cancelled waits; they resume ordered by due time (a next-frame or
//      wait-until wait is due when it started), ties in the order the waits started;
//   4. the per-frame callbacks (OnFrame), in subscription order.
// Whatever a step starts (a new wait, a new post) is taken up by the next tick, not this one.
//
// The loop also answers when it next needs a tick (NextTick), so that a host can sleep while
// nothing is due; the host installs a wake handler that hears of posts (from any thread) and of
// new work started between ticks.
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/cancellation.h"

namespace platform {

namespace detail {
// The part of a loop that other threads post to; it outlives the loop so late posts are dropped.
struct PostQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> items;
    bool closed = false;
    // Called for every push, on the pushing thread, under the lock: it must not touch the queue.
    std::function<void()> wake;
    bool Push(std::function<void()> fn);
    // Moves fn in only when the loop is still there; otherwise leaves it with the caller.
    bool TryPush(std::function<void()>& fn);
    // Worker jobs that will post their result here, from their start until they have posted.
    int inFlight = 0;
    void BeginJob();
    void EndJob();
};

struct Waiter {
    enum class Kind { NextFrame, Delay, Until };
    Kind kind;
    int64_t dueMs;
    uint64_t startFrame;
    uint64_t seq;
    std::function<bool()> predicate;
    CancellationToken token;
    std::coroutine_handle<> handle;
    // Set when the wait ends: cancelled, or the predicate threw.
    std::shared_ptr<std::exception_ptr> outcome;
    // An Until wait that is only looked at on ticks that run anyway.
    bool quiet = false;
    // A quiet Until wait that also ends at this time, and asks for a tick then.
    std::optional<int64_t> limitMs = std::nullopt;
};
}  // namespace detail

// When a loop next needs a tick: now (on the next frame), at a time, or not until something new
// is started.
struct TickDue {
    enum class Kind { Now, At, Never };
    Kind kind = Kind::Never;
    int64_t atMs = 0;
    static TickDue Now() { return {Kind::Now, 0}; }
    static TickDue At(int64_t ms) { return {Kind::At, ms}; }
    static TickDue Never() { return {Kind::Never, 0}; }
    bool operator==(const TickDue&) const = default;
};

class FrameLoop {
public:
    FrameLoop();
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // The loop that awaitables use. Throws when none is installed.
    static FrameLoop& Current();
    static FrameLoop* TryCurrent();
    static FrameLoop* SetCurrent(FrameLoop* loop);

    void Tick(int64_t nowMs);

    int64_t NowMs() const { return _nowMs; }
    uint64_t FrameCount() const { return _frame; }
    // Seconds of frame clock since the loop was made.
    double TimeSeconds() const { return static_cast<double>(_nowMs - _startMs) / 1000.0; }
    void SetStartTime(int64_t ms) { _startMs = ms; _nowMs = ms; }

    // Thread-safe: runs fn on this loop at the start of the next tick.
    void Post(std::function<void()> fn);
    std::shared_ptr<detail::PostQueue> PostTarget() const { return _posts; }
    // Blocks the calling thread until something is posted or the time passes (tests of worker
    // round trips use it instead of spinning). Returns whether something is waiting.
    bool WaitForPosted(std::chrono::milliseconds timeout);
    // Blocks the calling thread until no worker job is on its way to this loop, or the time
    // passes. A test clock calls it before each tick: a worker's time is none of the frame clock's.
    bool WaitForWorkers(std::chrono::milliseconds timeout);

    using Unsubscribe = std::function<void()>;
    // A per-frame callback that keeps the loop ticking every frame while it is subscribed.
    Unsubscribe OnFrame(std::function<void()> callback);
    // A per-frame callback that runs on the frames the loop ticks anyway, and keeps it ticking
    // only while keepAwake answers true (a null keepAwake never does). For work that does nothing
    // while nothing has changed; whoever makes a change calls Wake.
    Unsubscribe OnFrame(std::function<void()> callback, std::function<bool()> keepAwake);

    // What the loop needs next; see TickDue.
    TickDue NextTick() const;
    // The host's handler for new work: called after each Post (on the posting thread), and on this
    // thread for waits, subscriptions and Wake calls made between ticks. It runs under the post
    // lock and must not call back into the loop. Null removes it.
    void SetWakeHandler(std::function<void()> handler);
    // Tells the host that something changed that a frame callback has to see.
    void Wake();

    // Whether a first frame has been shown. A host that draws says so with FrameShown() (and
    // wakes the loop); a loop without one (the fake clock) counts a tick that has ended as shown.
    bool FirstFrameShown() const { return _hostShowsFrames ? _frameShown : _ticksEnded > 0; }
    void SetHostShowsFrames(bool shows) { _hostShowsFrames = shows; }
    void FrameShown();

    // Registration of waits (used by the awaitables).
    void AddWait(detail::Waiter w);
    size_t PendingWaits() const { return _waiters.size(); }

private:
    int64_t _nowMs = 0;
    int64_t _startMs = 0;
    uint64_t _frame = 0;
    uint64_t _seq = 0;
    std::vector<detail::Waiter> _waiters;
    std::vector<detail::Waiter> _ready;
    std::shared_ptr<detail::PostQueue> _posts;
    struct FrameCallback {
        int id;
        std::function<void()> fn;
        bool removed = false;
        bool alwaysAwake = true;
        std::function<bool()> keepAwake;
    };
    Unsubscribe Subscribe(std::shared_ptr<FrameCallback> entry);
    void WakeBetweenTicks();
    std::shared_ptr<std::vector<std::shared_ptr<FrameCallback>>> _frameCallbacks;
    int _nextCallbackId = 0;
    bool _destroying = false;
    bool _ticking = false;
    bool _hostShowsFrames = false;
    bool _frameShown = false;
    uint64_t _ticksEnded = 0;
};

// Installs a loop as current for the life of the guard (tests).
class ScopedFrameLoop {
public:
    explicit ScopedFrameLoop(FrameLoop& loop) : _previous(FrameLoop::SetCurrent(&loop)) {}
    ~ScopedFrameLoop() { FrameLoop::SetCurrent(_previous); }
    ScopedFrameLoop(const ScopedFrameLoop&) = delete;
    ScopedFrameLoop& operator=(const ScopedFrameLoop&) = delete;

private:
    FrameLoop* _previous;
};

}  // namespace platform
