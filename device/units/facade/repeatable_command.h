#pragma once
// Base of the periodic command objects that a screen installs in the command loop.
#include "core/ao_option.h"
#include "device/link/transport/i_repeatable_command.h"

namespace DeviceUnits {

class RepeatableCommand : public DeviceLink::IRepeatableCommand {
public:
    explicit RepeatableCommand(int frequency) : _executionFrequencyMs(frequency), _nextExecutionTime(frequency) {}

    Libraries::AOOption<int> NextExecutionTime() final { return _nextExecutionTime; }
    Libraries::AOOption<int> ExecutionFrequency() final { return _executionFrequencyMs; }
    // Moves the due time on by the period and the run's duration; past the end of the cycle the
    // command goes back to its period and waits, marked, for the loop to refresh it.
    void RecaculateNextExecutionTime(int lessFrequentCommandTime, int delay) final;
    bool IsExecuted() final { return _isExecuted; }
    void Refresh() final { _isExecuted = false; }

private:
    int _executionFrequencyMs;
    int _nextExecutionTime;
    bool _isExecuted = false;
};

}  // namespace DeviceUnits
