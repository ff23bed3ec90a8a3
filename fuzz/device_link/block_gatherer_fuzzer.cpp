// Any run of notifications into the 604-byte block gatherer, then the block check and decoder.
// Input: a length byte, that many bytes, again and again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/link/block_gatherer.h"
#include "device/link/command.h"
#include "device/vocab/final_measure_data_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DeviceLink::BlockGatherer gatherer(FinalMeasureDataPackage::SIZE_OF);
    size_t at = 0;
    while (at < size && !gatherer.IsComplete()) {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        const int32_t before = gatherer.Count();
        const bool completed = gatherer.Append(std::vector<uint8_t>(data + at, data + at + take));
        at += take;
        const int32_t after = gatherer.Count();
        // All or nothing, never past the end.
        if (after != before && after != before + static_cast<int32_t>(take)) std::abort();
        if (after > gatherer.Size() || completed != (gatherer.IsComplete() && after != before)) std::abort();
    }
    if (!gatherer.IsComplete()) return 0;
    auto reply = DeviceLink::Command::ParseResponse(gatherer.Block(), 17, 41);
    if (!reply.IsOk()) return 0;
    auto package = FinalMeasureDataPackage::FromBytes(reply.Unwrap().Data);
    if (!package.IsOk() || package.Unwrap().Data.size() != 50) std::abort();
    return 0;
}
