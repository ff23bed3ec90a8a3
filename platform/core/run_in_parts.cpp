#include "platform/core/run_in_parts.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/core/awaitables.h"

namespace platform {

void RunInParts(int parts, const std::function<void(int part)>& job) {
    if (parts < 2) {
        if (parts == 1) job(0);
        return;
    }
    // Shared, not on this stack: a worker that reaches its queued turn after the call has returned
    // still finds the counter, sees no part left and touches nothing else.
    struct Shared {
        std::atomic<int> next{0};
        int finished = 0;
        std::exception_ptr error;
        std::mutex mutex;
        std::condition_variable allFinished;
        const std::function<void(int)>* job = nullptr;
    };
    auto shared = std::make_shared<Shared>();
    shared->job = &job;
    auto take = [shared, parts] {
        for (int p = shared->next++; p < parts; p = shared->next++) {
            std::exception_ptr error;
            try {
                (*shared->job)(p);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(shared->mutex);
            if (error && !shared->error) shared->error = error;
            if (++shared->finished == parts) shared->allFinished.notify_all();
        }
    };
    for (int t = 1; t < parts; ++t) RunOnWorkerPool(take);
    take();
    std::unique_lock lock(shared->mutex);
    shared->allFinished.wait(lock, [&] { return shared->finished == parts; });
    if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace platform
