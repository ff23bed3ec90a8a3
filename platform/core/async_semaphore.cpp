/*
 * Hands out permits in order of arrival. WaitAsync takes a free permit at once or queues an entry;
 * Release adds permits and Grant passes them to the front of the queue. Tasks of queued waiters
 * are completed through their own loop's post queue, not inside Release or the cancellation. State
 * is changed without a lock, so calls belong on one thread.
 */
#include "platform/core/async_semaphore.h"

#include <algorithm>

namespace platform {

AsyncSemaphore::AsyncSemaphore(int initialCount) : _count(initialCount) {}

AsyncSemaphore::~AsyncSemaphore() {
    for (auto& w : _waiters) {
        // The cancellation callbacks capture this and must not outlive it.
        if (w->unregister) w->unregister();
    }
}

Task<void> AsyncSemaphore::WaitAsync(CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return Task<void>::FromException(std::make_exception_ptr(OperationCanceledException()));
    }
    if (_count > 0 && _waiters.empty()) {
        --_count;
        return CompletedTask();
    }
    auto entry = std::make_shared<WaitEntry>();
    entry->target = FrameLoop::Current().PostTarget();
    _waiters.push_back(entry);
    auto task = entry->tcs.Task();
    if (token.CanBeCanceled()) {
        std::weak_ptr<WaitEntry> weak = entry;
        entry->unregister = token.Register([this, weak] {
            auto e = weak.lock();
            // A granted entry already owns a permit, so a late cancellation must not touch it.
            if (!e || e->granted) return;
            auto it = std::find(_waiters.begin(), _waiters.end(), e);
            if (it == _waiters.end()) return;
            _waiters.erase(it);
            auto tcs = e->tcs;
            e->target->Push([tcs]() mutable { tcs.TrySetCanceled(); });
        });
    }
    return task;
}

bool AsyncSemaphore::TryWait() {
    if (_count > 0 && _waiters.empty()) {
        --_count;
        return true;
    }
    return false;
}

void AsyncSemaphore::Release(int count) {
    _count += count;
    Grant();
}

void AsyncSemaphore::Grant() {
    while (_count > 0 && !_waiters.empty()) {
        auto e = _waiters.front();
        _waiters.pop_front();
        // Taken at the grant, not at the resume, so TryWait cannot grab it in between.
        --_count;
        e->granted = true;
        if (e->unregister) e->unregister();
        auto tcs = e->tcs;
        e->target->Push([tcs]() mutable { tcs.TrySetResult(); });
    }
}

}  // namespace platform
