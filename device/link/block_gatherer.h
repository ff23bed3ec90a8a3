#pragma once
// Gathers one reply that spans several notifications (the 604-byte data blocks) into a buffer of
// fixed size. A notification is taken whole or not at all; the reply is complete when the buffer
// is full.
#include <cstdint>
#include <vector>

#include "core/ao_array.h"

namespace DeviceLink {

class BlockGatherer {
public:
    explicit BlockGatherer(int32_t size) : _buffer(size) {}

    // Returns true when this notification completed the block; a notification that does not fit
    // into what is left is dropped and changes nothing.
    bool Append(const std::vector<uint8_t>& notification);

    bool IsComplete() const { return _buffer.Capacity() > 0 && _buffer.Count() == _buffer.Capacity(); }
    int32_t Count() const { return _buffer.Count(); }
    int32_t Size() const { return _buffer.Capacity(); }
    // The whole buffer (only meaningful once complete).
    const std::vector<uint8_t>& Block() const { return _buffer.AsArrayCapacity(); }

private:
    Libraries::AOArray<uint8_t> _buffer;
};

}  // namespace DeviceLink
