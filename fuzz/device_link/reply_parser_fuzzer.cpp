// Any bytes as a unit reply: the check must never read out of bounds, and what it accepts must
// be consistent with the frame it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/link/command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int expectedLength = data[0];
    const uint8_t cmdId = data[1];
    const std::vector<uint8_t> reply(data + 2, data + size);
    auto result = DeviceLink::Command::ParseResponse(reply, expectedLength, cmdId);
    if (result.IsOk()) {
        const auto& response = result.Unwrap();
        const size_t dataSize = reply.size() >= 3 ? reply.size() - 2 : 0;
        if (response.Data.size() != dataSize || response.Status.status != reply[0]) std::abort();
    }
    return 0;
}
