#pragma once
// A calculation split in parts that run side by side on the worker pool, joined before the call
// returns: for work a caller waits for within one frame.
#include <functional>

namespace platform {

// Runs job(part) once for every part 0 … parts - 1 and returns when all of them have finished.
// The calling thread takes parts too, in turn with the pool's workers, so a busy pool only slows
// the work down and never holds it up. Below two parts everything runs on the calling thread. The
// first exception a part throws is thrown again here, after every other part has finished.
void RunInParts(int parts, const std::function<void(int part)>& job);

}  // namespace platform
