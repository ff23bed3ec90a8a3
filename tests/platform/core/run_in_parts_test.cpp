#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/awaitables.h"
#include "platform/core/run_in_parts.h"

using namespace platform;

namespace {

TEST(RunInPartsTest, EveryPartRunsOnceAndHasFinishedOnReturn) {
    for (int parts : {0, 1, 2, 7, 64}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(std::max(parts, 1)));
        RunInParts(parts, [&](int p) {
            // Enough work that a part still running on a worker would show in the counts below.
            volatile double sink = 0;
            for (int i = 0; i < 20000; ++i) sink = sink + i;
            runs[static_cast<size_t>(p)]++;
        });
        for (int p = 0; p < parts; ++p) EXPECT_EQ(runs[static_cast<size_t>(p)].load(), 1) << parts << " parts, part " << p;
        if (parts == 0) {
            EXPECT_EQ(runs[0].load(), 0) << "no part to run";
        }
    }
}

// Every worker of the pool held by a job of its own: the caller runs all the parts itself rather
// than wait for a worker to come free.
TEST(RunInPartsTest, ABusyPoolLeavesEveryPartToTheCaller) {
    // The pool's size: one thread per core, at least two.
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned held = 0;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    for (unsigned i = 0; i < workers; ++i) {
        RunOnWorkerPool([gate] {
            std::unique_lock lock(gate->mutex);
            ++gate->held;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->open; });
        });
    }
    {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->held == workers; });
    }
    std::vector<std::thread::id> ranOn(6);
    RunInParts(6, [&](int p) { ranOn[static_cast<size_t>(p)] = std::this_thread::get_id(); });
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    for (size_t p = 0; p < ranOn.size(); ++p) EXPECT_EQ(ranOn[p], std::this_thread::get_id()) << p;
}

TEST(RunInPartsTest, APartsErrorIsThrownAfterTheOtherPartsFinish) {
    std::atomic<int> finished{0};
    EXPECT_THROW(RunInParts(8,
                            [&](int p) {
                                if (p == 3) throw std::runtime_error("part 3");
                                volatile double sink = 0;
                                for (int i = 0; i < 20000; ++i) sink = sink + i;
                                ++finished;
                            }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 7);
}

}  // namespace
