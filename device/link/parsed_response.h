#pragma once
// A reply's status together with its decoded data.
#include <optional>
#include <utility>

#include "device/link/command_status.h"

namespace DeviceLink {

template <class T>
struct ParsedResponse {
    ParsedResponse() = default;
    ParsedResponse(CommandStatus status, T value) : Status(status), Data(std::move(value)) {}

    CommandStatus Status;
    T Data{};

    // auto [status, data] = response.Deconstruct(); the status always holds a value.
    std::pair<std::optional<CommandStatus>, T> Deconstruct() const { return {Status, Data}; }
};

}  // namespace DeviceLink
