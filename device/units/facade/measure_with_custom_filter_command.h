#pragma once
// The one-time command of a filtered measurement step: measures both units (or one, for the
// geometry grid) and feeds each reading to that unit's point filter.
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "core/ao_result.h"
#include "device/link/command_status.h"
#include "device/link/transport/i_command_with_result.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices_service.h"
#include "device/vocab/unit_measurement.h"

namespace DeviceUnits {

class DevicesService::MeasureWithCustomFilterCommand
    : public DeviceLink::IExecutableCommand,
      public DeviceLink::ICommandWithResult<DevicesService::FilteredMeasurement> {
public:
    // The reading, the accumulation time, the reply's status.
    using SingleValue = std::tuple<UnitMeasurement, uint32_t, DeviceLink::CommandStatus>;
    using SingleResult = Libraries::AOResult<SingleValue>;

    // device null: both units.
    MeasureWithCustomFilterCommand(Models::Device* device, bool useStandardAngleFilter);

    platform::Task<void> Execute() override;
    FilteredMeasurementResult GetCommandResult() override;
    SingleResult GetCommandResultSingle();

    // A zero member becomes 1.
    void SetAccumulationTime(std::pair<uint32_t, uint32_t> accumulationTime);
    const std::optional<std::pair<uint32_t, uint32_t>>& AccumulationTime() const { return _accumulationTime; }
    void ClearCoefficient() { ConvergenceCoefficient = 0.0; }

    // (AOM, AOS).
    FilterPair filtrationAlgorithms;
    // Of the last execution that succeeded, 0 to 1.
    double ConvergenceCoefficient = 0.0;

private:
    platform::Task<void> ExecuteBoth();
    platform::Task<void> ExecuteSingle();

    FilteredMeasurementResult _commandResult;
    SingleResult _commandResultSingle;
    std::optional<std::pair<uint32_t, uint32_t>> _accumulationTime;
    Models::Device* _device;
    bool _useStandardAngleFilter;
};

}  // namespace DeviceUnits
