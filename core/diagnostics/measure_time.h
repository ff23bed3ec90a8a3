#pragma once
// Developer timing and throttling helpers.
#include <functional>
#include <string>

namespace Libraries {

struct MeasureTime {
    // Starts a stopwatch; the returned action logs "{message} took {ms} ms".
    static std::function<void()> Start(const std::string& message);
};

struct ThrottleDebounce {
    // The wrapper runs action only when delayInSeconds of frame clock have passed since its last
    // run (the first run counts from clock 0).
    static std::function<void()> Throttle(std::function<void()> action, float delayInSeconds);
};

}  // namespace Libraries
