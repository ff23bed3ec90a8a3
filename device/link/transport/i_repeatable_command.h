#pragma once
// A command that the loop runs again and again on its cycle clock.
#include "core/ao_option.h"
#include "device/link/transport/i_executable_command.h"

namespace DeviceLink {

class IRepeatableCommand : public virtual IExecutableCommand {
public:
    // The cycle time in ms from which the command is due.
    virtual Libraries::AOOption<int> NextExecutionTime() = 0;
    // Its period in ms.
    virtual Libraries::AOOption<int> ExecutionFrequency() = 0;
    // Called after each run with the cycle length and the run's duration, both in ms.
    virtual void RecaculateNextExecutionTime(int lessFrequentCommandTime, int delay) = 0;
    // The command has finished its share of the current cycle.
    virtual bool IsExecuted() = 0;
    // Clears that mark for a new cycle.
    virtual void Refresh() = 0;
};

}  // namespace DeviceLink
