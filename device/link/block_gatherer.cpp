/*
 * Adds notifications until the buffer is full; only the call that fills it returns true.
 */
#include "device/link/block_gatherer.h"

namespace DeviceLink {

bool BlockGatherer::Append(const std::vector<uint8_t>& notification) {
    if (IsComplete()) return false;
    if (!_buffer.AddRange(notification)) return false;
    return IsComplete();
}

}  // namespace DeviceLink
