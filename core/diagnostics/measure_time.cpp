/*
 * Builds closures that carry their own timing state: one reports the time since it was made, at
 * each call, the other drops calls that come too soon.
 */
#include "core/diagnostics/measure_time.h"

#include <chrono>
#include <memory>

#include "core/utils/string_utils.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"

namespace Libraries {

std::function<void()> MeasureTime::Start(const std::string& message) {
    auto start = std::chrono::steady_clock::now();
    return [message, start] {
        auto elapsed = std::chrono::steady_clock::now() - start;
        float ms = static_cast<float>(std::chrono::duration<double, std::milli>(elapsed).count());
        platform::Log::Info("core.diagnostics", message + " took " + StringUtils::FormatRoundTrip(ms) + " ms");
    };
}

std::function<void()> ThrottleDebounce::Throttle(std::function<void()> action, float delayInSeconds) {
    // Shared, so that copies of the wrapper obey one limit. With a delay of 0.5 and a run at 2.0,
    // a call at 2.3 is dropped, not queued, and one at 2.5 runs.
    auto last = std::make_shared<double>(0.0);
    return [action = std::move(action), delayInSeconds, last] {
        double now = platform::FrameLoop::Current().TimeSeconds();
        if (now - *last < delayInSeconds) return;
        *last = now;
        action();
    };
}

}  // namespace Libraries
