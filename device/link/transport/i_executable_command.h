#pragma once
// The contract of every command object that the command loop runs.
#include "platform/core/task.h"

namespace DeviceLink {

class IExecutableCommand {
public:
    virtual ~IExecutableCommand() = default;
    // Completes when the command has done its work.
    virtual platform::Task<void> Execute() = 0;
};

}  // namespace DeviceLink
