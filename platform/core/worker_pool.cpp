/*
 * Runs queued jobs on a fixed set of threads: a push appends under the mutex and wakes one worker,
 * which takes the oldest job.
 */
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/awaitables.h"

namespace platform {
namespace {

class WorkerPool {
public:
    WorkerPool() {
        // hardware_concurrency may return 0 when the count is unknown; that still gives two
        // workers.
        unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) _threads.emplace_back([this] { Run(); });
    }
    ~WorkerPool() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _cv.notify_all();
        for (auto& t : _threads) t.join();
    }
    void Push(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _cv.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _cv.wait(lock, [this] { return _stop || !_jobs.empty(); });
                // Stopping alone does not end a worker: jobs still queued run first, so the joins
                // in the destructor wait for them.
                if (_stop && _jobs.empty()) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            // Runs outside the lock, so a job may itself push more.
            job();
        }
    }
    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    bool _stop = false;
};

}  // namespace

void RunOnWorkerPool(std::function<void()> job) {
    static WorkerPool pool;
    pool.Push(std::move(job));
}

}  // namespace platform
