#pragma once
// One request to a unit (opcode and payload), its byte form, and the check of a raw reply.
//
// Request frame after the unit byte: opcode, payload length, payload, (opcode + length + payload) mod 256.
// Reply: status byte, data, (sum of all preceding bytes) mod 256. Neither carries a sequence number,
// so a reply is matched to its request by order alone; the length and sum tests are all that
// tell a reply from the wrong command apart.
#include <cstdint>
#include <vector>

#include "core/ao_result.h"
#include "device/link/command_status.h"

namespace DeviceLink {

// A reply that passed the check: its status and the data between status and sum.
struct DeviceResponse {
    CommandStatus Status;
    std::vector<uint8_t> Data;
};

class Command {
public:
    Command() = default;
    explicit Command(uint8_t id, std::vector<uint8_t> data = {}) : _id(id), _data(std::move(data)) {}

    uint8_t ID() const { return _id; }
    const std::vector<uint8_t>& Data() const { return _data; }
    // The sub-opcode of the multiplexed opcodes; throws on an empty payload.
    uint8_t FirstDataByte() const;

    // Opcode, length, payload and sum (the frame without the unit byte).
    std::vector<uint8_t> AsBytes() const { return GetCommandBytes(_id, _data); }
    static std::vector<uint8_t> GetCommandBytes(uint8_t command, const std::vector<uint8_t>& data);

    // expectedLength is the data length of the command's reply plus 2; cmdId only names the
    // opcode in messages.
    static Libraries::AOResult<DeviceResponse> ParseResponse(const std::vector<uint8_t>& response, int expectedLength,
                                                             uint8_t cmdId);

private:
    uint8_t _id = 0;
    std::vector<uint8_t> _data;
};

}  // namespace DeviceLink
