#pragma once
// Test clock: owns a frame loop, installs it as current and ticks it frame by frame.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/core/frame_loop.h"
#include "platform/core/task.h"

namespace platform {

class FakeClock {
public:
    static constexpr int64_t FRAME_MS = 16;

    explicit FakeClock(int64_t startMs = 0) : _guard(_loop) { _loop.SetStartTime(startMs); }

    FrameLoop& Loop() { return _loop; }
    int64_t NowMs() const { return _loop.NowMs(); }

    // One frame of FRAME_MS (or of the given length).
    void Tick(int64_t frameMs = FRAME_MS) { Step(_loop.NowMs() + frameMs); }
    void RunFrames(int n, int64_t frameMs = FRAME_MS) {
        for (int i = 0; i < n; ++i) Tick(frameMs);
    }
    // Ticks frames until ms have passed (the last frame lands exactly on the end time).
    void Advance(int64_t ms, int64_t frameMs = FRAME_MS) {
        int64_t end = _loop.NowMs() + ms;
        while (_loop.NowMs() < end) Step(std::min(end, _loop.NowMs() + frameMs));
    }
    // Ticks until the task completes or maxMs pass; returns whether it completed.
    template <class T>
    bool RunUntil(const Task<T>& task, int64_t maxMs = 600000, int64_t frameMs = FRAME_MS) {
        int64_t end = _loop.NowMs() + maxMs;
        while (!task.IsCompleted() && _loop.NowMs() < end) Step(_loop.NowMs() + frameMs);
        return task.IsCompleted();
    }
    template <class Pred>
    bool RunUntilTrue(Pred pred, int64_t maxMs = 600000, int64_t frameMs = FRAME_MS) {
        int64_t end = _loop.NowMs() + maxMs;
        while (!pred() && _loop.NowMs() < end) Step(_loop.NowMs() + frameMs);
        return pred();
    }

private:
    // A worker job started on the loop takes no frame-clock time: its result is in before the
    // next frame, however busy the machine is. Jobs are pure calculations and file writes; the
    // bound only keeps a broken one from hanging a test.
    void Step(int64_t toMs) {
        _loop.WaitForWorkers(std::chrono::seconds(30));
        _loop.Tick(toMs);
    }

    FrameLoop _loop;
    ScopedFrameLoop _guard;
};

}  // namespace platform
