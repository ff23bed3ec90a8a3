#pragma once
// Cooperative tasks on the main frame loop.
//
// A Task<T> is an eager coroutine: calling the function runs its body at once, up to its first
// suspension, like an async method. `co_await task` yields the value or rethrows the task's
// exception. When a task completes, the coroutines awaiting it are resumed synchronously, in the
// order in which they started awaiting, before the completing code goes on.
//
// A running coroutine is kept alive by whatever it waits on (the frame loop, a semaphore, a
// completion source), not by the Task object, so dropping a Task does not stop it. When the thing
// it waits on goes away without completing it (the loop is destroyed, a completion source is
// dropped unset), the waiting coroutine is destroyed, and so, in turn, are the coroutines that
// waited on it.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

template <class T = void>
class Task;

namespace detail {

struct TaskStateBase {
    bool done = false;
    std::exception_ptr exception;
    // Coroutines suspended on this task; destroyed if the task is abandoned.
    std::vector<std::coroutine_handle<>> awaiters;
    std::vector<std::function<void()>> callbacks;

    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    ~TaskStateBase() { Abandon(); }

    void Complete() {
        done = true;
        auto waiting = std::move(awaiters);
        awaiters.clear();
        auto cbs = std::move(callbacks);
        callbacks.clear();
        for (auto h : waiting) h.resume();
        for (auto& cb : cbs) cb();
    }

    // The task will never complete: its awaiters can never resume, so free them.
    void Abandon() {
        if (done) return;
        auto waiting = std::move(awaiters);
        awaiters.clear();
        callbacks.clear();
        for (auto h : waiting) h.destroy();
    }

    void OnCompleted(std::function<void()> cb) {
        if (done) {
            cb();
        } else {
            callbacks.push_back(std::move(cb));
        }
    }

    void Rethrow() const {
        if (exception) std::rethrow_exception(exception);
    }
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};

template <>
struct TaskState<void> : TaskStateBase {};

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    ~TaskPromiseBase() {
        // Destroyed while suspended: the task can never complete.
        if (state && !state->done) state->Abandon();
    }

    std::suspend_never initial_suspend() noexcept { return {}; }

    template <class Promise>
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        void await_suspend(std::coroutine_handle<Promise> h) noexcept {
            auto s = std::move(h.promise().state);
            h.destroy();
            s->Complete();
        }
        void await_resume() noexcept {}
    };

    void unhandled_exception() { state->exception = std::current_exception(); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    Task<T> get_return_object();
    typename TaskPromiseBase<T>::template FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    template <class U>
    void return_value(U&& v) {
        this->state->value.emplace(std::forward<U>(v));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    Task<void> get_return_object();
    FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    void return_void() {}
};

}  // namespace detail

template <class T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using ValueType = T;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : _state(std::move(state)) {}

    bool IsValid() const { return _state != nullptr; }
    bool IsCompleted() const { return _state && _state->done; }
    bool IsFaulted() const { return IsCompleted() && _state->exception != nullptr; }
    bool IsCompletedSuccessfully() const { return IsCompleted() && _state->exception == nullptr; }
    std::exception_ptr Exception() const { return _state ? _state->exception : nullptr; }

    // The value of a completed task (rethrows its exception).
    decltype(auto) Result() const {
        if (!IsCompleted()) throw std::logic_error("Task is not completed");
        _state->Rethrow();
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*_state->value);
    }

    // Runs cb when the task completes (at once if it has).
    void OnCompleted(std::function<void()> cb) const { _state->OnCompleted(std::move(cb)); }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<detail::TaskState<T>> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> h) { state->awaiters.push_back(h); }
            T await_resume() const {
                state->Rethrow();
                if constexpr (!std::is_void_v<T>) return *state->value;
            }
        };
        return Awaiter{_state};
    }

    template <class U = T>
        requires(!std::is_void_v<U>)
    static Task FromResult(U value) {
        auto s = std::make_shared<detail::TaskState<T>>();
        s->value.emplace(std::move(value));
        s->done = true;
        return Task(std::move(s));
    }

    static Task FromException(std::exception_ptr e) {
        auto s = std::make_shared<detail::TaskState<T>>();
        s->exception = std::move(e);
        s->done = true;
        return Task(std::move(s));
    }

    const std::shared_ptr<detail::TaskState<T>>& State() const { return _state; }

private:
    std::shared_ptr<detail::TaskState<T>> _state;
};

inline Task<void> CompletedTask() {
    auto s = std::make_shared<detail::TaskState<void>>();
    s->done = true;
    return Task<void>(std::move(s));
}

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(this->state);
}
inline Task<void> TaskPromise<void>::get_return_object() { return Task<void>(this->state); }
}  // namespace detail

// Completes a task by hand. Awaiters are resumed synchronously inside TrySet*.
// When the last copy of the source is dropped without a result, the task is abandoned.
template <class T = void>
class TaskCompletionSource {
    struct Core {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        ~Core() {
            if (!state->done) state->Abandon();
        }
    };

public:
    TaskCompletionSource() : _core(std::make_shared<Core>()) {}

    platform::Task<T> Task() const { return platform::Task<T>(_core->state); }
    bool IsCompleted() const { return _core->state->done; }

    template <class U = T>
        requires(!std::is_void_v<U>)
    bool TrySetResult(U value) {
        if (_core->state->done) return false;
        _core->state->value.emplace(std::move(value));
        Complete();
        return true;
    }

    bool TrySetResult()
        requires std::is_void_v<T>
    {
        if (_core->state->done) return false;
        Complete();
        return true;
    }

    bool TrySetException(std::exception_ptr e) {
        if (_core->state->done) return false;
        _core->state->exception = std::move(e);
        Complete();
        return true;
    }

    bool TrySetCanceled();

private:
    void Complete() {
        auto keep = _core->state;  // an awaiter may drop the last source while it runs
        keep->Complete();
    }
    std::shared_ptr<Core> _core;
};

}  // namespace platform

#include "platform/core/cancellation.h"

template <class T>
bool platform::TaskCompletionSource<T>::TrySetCanceled() {
    return TrySetException(std::make_exception_ptr(OperationCanceledException()));
}
