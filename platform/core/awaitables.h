#pragma once
// Waits on the current frame loop, combinators, fire-and-forget and worker threads.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"
#include "platform/core/task.h"

namespace platform {

namespace detail {
struct LoopWaitAwaiter {
    Waiter::Kind kind;
    int64_t delayMs = 0;
    std::function<bool()> predicate;
    CancellationToken token;
    std::shared_ptr<std::exception_ptr> outcome = std::make_shared<std::exception_ptr>();
    bool quiet = false;
    // A quiet wait that also ends this many ms from now.
    std::optional<int64_t> limitInMs = std::nullopt;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto& loop = FrameLoop::Current();
        std::optional<int64_t> limit;
        if (limitInMs) limit = loop.NowMs() + *limitInMs;
        Waiter w{kind, loop.NowMs() + delayMs, 0, 0, std::move(predicate), token, h, outcome, quiet, limit};
        loop.AddWait(std::move(w));
    }
    void await_resume() const {
        if (*outcome) std::rethrow_exception(*outcome);
    }
};
}  // namespace detail

// Resumes on the next frame.
inline detail::LoopWaitAwaiter NextFrame(CancellationToken token = {}) {
    return {detail::Waiter::Kind::NextFrame, 0, {}, std::move(token)};
}

// Resumes on the first frame at or after now + ms (never in the frame it started in).
// Throws OperationCanceledException when the token is cancelled first.
inline detail::LoopWaitAwaiter Delay(int64_t ms, CancellationToken token = {}) {
    return {detail::Waiter::Kind::Delay, ms < 0 ? 0 : ms, {}, std::move(token)};
}

// Tests the condition once per frame, from the next frame on, and resumes when it holds.
// Use `if (!cond()) co_await WaitUntil(cond)` to go on at once when it already holds.
inline detail::LoopWaitAwaiter WaitUntil(std::function<bool()> condition, CancellationToken token = {}) {
    return {detail::Waiter::Kind::Until, 0, std::move(condition), std::move(token)};
}

// Like WaitUntil, but the condition is only tested on the frames the loop ticks anyway: the wait
// does not keep an idle loop awake. For conditions that only change through something that
// wakes the loop itself (a post, a new wait, a queued piece of work that starts one). It never
// ends in the frame it started in.
inline detail::LoopWaitAwaiter WaitUntilWoken(std::function<bool()> condition, CancellationToken token = {}) {
    return {detail::Waiter::Kind::Until, 0, std::move(condition), std::move(token), std::make_shared<std::exception_ptr>(),
            true};
}

// Like WaitUntilWoken, and also resumes on the first frame at or after now + ms: a sleep that asks
// the host for one tick at that time and none before, and ends earlier on a tick that runs anyway
// once the condition holds. The condition is not asked on the tick at the time limit.
inline detail::LoopWaitAwaiter WaitUntilWokenWithin(int64_t ms, std::function<bool()> condition,
                                                    CancellationToken token = {}) {
    return {detail::Waiter::Kind::Until,
            0,
            std::move(condition),
            std::move(token),
            std::make_shared<std::exception_ptr>(),
            true,
            ms < 0 ? 0 : ms};
}

// Resumes on the first frame after the first one was shown (never in the frame it started in):
// for start-up work that the first picture does not need.
inline detail::LoopWaitAwaiter AfterFirstFrame(CancellationToken token = {}) {
    FrameLoop* loop = &FrameLoop::Current();
    return WaitUntilWoken([loop] { return loop->FirstFrameShown(); }, std::move(token));
}

// Runs a coroutine lambda with its captures kept alive until it ends. Calling a capturing
// coroutine lambda in place (`[&]() -> Task<void> {...}()`) leaves the coroutine pointing at a
// destroyed closure; Spawn([&]() -> Task<void> {...}) copies the closure into its own frame.
template <class F>
auto Spawn(F f) -> std::invoke_result_t<F&> {
    using R = typename std::invoke_result_t<F&>::ValueType;
    if constexpr (std::is_void_v<R>) {
        co_await f();
    } else {
        co_return co_await f();
    }
}

// Keeps the task running without an awaiter; an exception that escapes it is logged.
template <class T>
void Forget(const Task<T>& task, std::string what = "task") {
    if (!task.IsValid()) return;
    auto state = task.State();
    task.OnCompleted([state, what] {
        if (!state->exception) return;
        try {
            std::rethrow_exception(state->exception);
        } catch (const OperationCanceledException&) {
        } catch (const std::exception& e) {
            platform::Log::Error("platform.core.tasks", "Unhandled exception in " + what + ": " + e.what());
        } catch (...) {
            platform::Log::Error("platform.core.tasks", "Unhandled exception in " + what);
        }
    });
}

// Completes when every task has completed; rethrows the first exception (in list order).
template <class T>
Task<void> WhenAll(std::vector<Task<T>> tasks) {
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
        }
    }
    for (auto& t : tasks) {
        if (t.IsFaulted()) std::rethrow_exception(t.Exception());
    }
}

// Completes when the first task completes, with its index (the lowest one if several already have).
template <class T>
Task<int> WhenAny(std::vector<Task<T>> tasks) {
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].IsCompleted()) co_return static_cast<int>(i);
    }
    TaskCompletionSource<int> tcs;
    for (size_t i = 0; i < tasks.size(); ++i) {
        tasks[i].OnCompleted([tcs, i]() mutable { tcs.TrySetResult(static_cast<int>(i)); });
    }
    co_return co_await tcs.Task();
}

// Runs a pure calculation on a worker thread and resumes the awaiter on the current loop.
void RunOnWorkerPool(std::function<void()> job);

template <class F, class R = std::invoke_result_t<F>>
Task<R> RunOnWorker(F fn) {
    using Stored = std::conditional_t<std::is_void_v<R>, int, R>;
    // The completion source is only ever touched on the loop's thread; the worker just carries it.
    auto tcs = std::make_shared<TaskCompletionSource<R>>();
    auto task = tcs->Task();
    auto target = FrameLoop::Current().PostTarget();
    target->BeginJob();
    RunOnWorkerPool([fn = std::move(fn), tcs = std::move(tcs), target]() mutable {
        std::exception_ptr error;
        std::optional<Stored> value;
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                value.emplace(0);
            } else {
                value.emplace(fn());
            }
        } catch (...) {
            error = std::current_exception();
        }
        std::function<void()> resume = [tcs = std::move(tcs), value = std::move(value), error]() mutable {
            if (error) {
                tcs->TrySetException(error);
            } else if constexpr (std::is_void_v<R>) {
                tcs->TrySetResult();
            } else {
                tcs->TrySetResult(std::move(*value));
            }
        };
        // The loop is gone: never free its awaiters from this thread.
        if (!target->TryPush(resume)) new std::function<void()>(std::move(resume));
        target->EndJob();
    });
    return task;
}

}  // namespace platform
