/*
 * Turns a request into its byte frame, and a raw reply into either a status with data or an error
 * object. Both directions rest on a one-byte additive sum that wraps at 256. Nothing is kept
 * between calls: the caller sends the frame elsewhere and comes back with the reply and the length
 * it expected.
 */
#include "device/link/command.h"

#include <stdexcept>
#include <string>

#include "device/link/device_service_error.h"
#include "device/link/unit_error.h"
#include "device/link/wire_text.h"

namespace DeviceLink {

using Libraries::FailureType;

uint8_t Command::FirstDataByte() const {
    if (_data.empty()) throw std::out_of_range("Command has no payload");
    return _data[0];
}

std::vector<uint8_t> Command::GetCommandBytes(uint8_t command, const std::vector<uint8_t>& data) {
    uint8_t sum = command;
    for (uint8_t b : data) sum = static_cast<uint8_t>(sum + b);
    // The length travels in one byte, so a payload must not exceed 255 bytes.
    const auto count = static_cast<uint8_t>(data.size());
    std::vector<uint8_t> bytes;
    bytes.reserve(data.size() + 3);
    bytes.push_back(command);
    bytes.push_back(count);
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The sum takes in the length byte too: opcode 42 with payload {1} becomes 42, 1, 1, 44.
    bytes.push_back(static_cast<uint8_t>(sum + count));
    return bytes;
}

Libraries::AOResult<DeviceResponse> Command::ParseResponse(const std::vector<uint8_t>& response, int expectedLength,
                                                           uint8_t cmdId) {
    const std::string opcode = WireText::Hex(cmdId);
    if (response.empty()) {
        return std::make_shared<DeviceServiceError>("Command(" + opcode + ") response is empty.", FailureType::Error);
    }
    const uint8_t s = response[0];
    const auto length = static_cast<int64_t>(response.size());
    const bool doneOrError = (s & (CommandStatus::Done | CommandStatus::Error)) != 0;
    // A bare status where data was expected: the unit refused the request, or it answered
    // without the data. Its sum is not looked at.
    if (length != expectedLength && length == 2 && doneOrError) {
        if ((s & CommandStatus::Error) != 0) {
            return std::make_shared<UnitError>(
                "Wrong checksum or command(" + opcode + "). Check command and try again", FailureType::Error);
        }
        return std::make_shared<DeviceServiceError>("Can't parse response! Wrong response length. expected: " +
                                                        std::to_string(expectedLength) +
                                                        ", received: " + std::to_string(length),
                                                    FailureType::Error);
    }
    uint8_t sum = 0;
    // Stops short of the last byte, which is the sum itself: {1, 5, 6} passes because 1 + 5 = 6. A
    // reply of another length with a right sum also passes, so callers that read data compare its
    // size themselves.
    for (size_t i = 0; i + 1 < response.size(); ++i) sum = static_cast<uint8_t>(sum + response[i]);
    if (sum != response.back()) {
        return std::make_shared<DeviceServiceError>("Command(" + opcode + ") response checksum error.",
                                                    FailureType::Error);
    }
    DeviceResponse parsed;
    parsed.Status = CommandStatus(s, true);
    // Two bytes are status and sum only, which leaves Data empty.
    if (response.size() >= 3) parsed.Data.assign(response.begin() + 1, response.end() - 1);
    return parsed;
}

}  // namespace DeviceLink
