#pragma once
// Asynchronous counting semaphore. The count has no upper bound: every Release adds to it.
// Waiters are served first come, first served; a released waiter resumes on the next frame of
// the loop that was current when it started waiting.
#include <deque>
#include <memory>

#include "platform/core/cancellation.h"
#include "platform/core/frame_loop.h"
#include "platform/core/task.h"

namespace platform {

class AsyncSemaphore {
public:
    explicit AsyncSemaphore(int initialCount);
    ~AsyncSemaphore();
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

    // Takes one permit; completes at once when one is free and nobody waits before.
    Task<void> WaitAsync(CancellationToken token = {});
    // Takes one permit only when one is free now.
    bool TryWait();
    void Release(int count = 1);
    int CurrentCount() const { return _count; }
    size_t WaitingCount() const { return _waiters.size(); }

private:
    struct WaitEntry {
        TaskCompletionSource<void> tcs;
        std::shared_ptr<detail::PostQueue> target;
        Unsubscribe unregister;
        bool granted = false;
    };
    void Grant();

    int _count;
    std::deque<std::shared_ptr<WaitEntry>> _waiters;
};

}  // namespace platform
