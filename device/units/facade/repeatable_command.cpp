/*
 * Schedules repeats within a cycle: period 100, delay 20 and cycle 300 give due times 100, 220,
 * then 100.
 */
#include "device/units/facade/repeatable_command.h"

namespace DeviceUnits {

void RepeatableCommand::RecaculateNextExecutionTime(int lessFrequentCommandTime, int delay) {
    _nextExecutionTime += _executionFrequencyMs + delay;
    if (_nextExecutionTime >= lessFrequentCommandTime) {
        _nextExecutionTime = _executionFrequencyMs;
        _isExecuted = true;
    }
}

}  // namespace DeviceUnits
