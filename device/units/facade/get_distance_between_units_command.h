#pragma once
// The one-time command that reads both units' distance meters and checks that they agree.
#include <functional>
#include <utility>

#include "core/ao_result.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"

namespace DeviceUnits {

class DevicesService::GetDistanceBetweenUnitsCommand : public DeviceLink::IExecutableCommand {
public:
    using Command = std::function<platform::Task<UnitResult<double>>(Models::Device&, bool, bool)>;
    using Distances = Libraries::AOResult<std::pair<double, double>>;
    // Readings further apart than this (in the meters' unit) are not trusted.
    static constexpr double MAX_DIFFERENCE = 6.0;

    GetDistanceBetweenUnitsCommand(bool setFieldsValue, bool compareValues)
        : _setFieldsValue(setFieldsValue), _compareValues(compareValues) {}

    platform::Task<void> Execute() override;
    // Once on, the meters are switched on before every later reading through this command.
    void TurnOnLDM() { _turnOnLDM = true; }
    bool IsTurningOnLDM() const { return _turnOnLDM; }

    // (AOM, AOS) of the last execution.
    Distances distance = std::pair<double, double>{0.0, 0.0};

private:
    bool _setFieldsValue;
    bool _turnOnLDM = false;
    bool _compareValues;
};

}  // namespace DeviceUnits
