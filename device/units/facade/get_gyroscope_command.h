#pragma once
// The one-time command of the gyroscope run: starts both units' gyroscopes, reads them pass after
// pass, and stops them once asked to.
#include <functional>

#include "device/link/gyroscope_data.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"

namespace DeviceUnits {

class DevicesService::GetGyroscopeCommand : public DeviceLink::IExecutableCommand {
public:
    using CommandStart = std::function<platform::Task<UnitResult<DeviceLink::CommandStatus>>(Models::Device&)>;
    using CommandStop = CommandStart;
    using CommandGetData = std::function<platform::Task<UnitResult<DeviceLink::GyroscopeData>>(Models::Device&)>;

    platform::Task<void> Execute() override;
    void Stop() { _shouldStop = true; }
    bool IsStopped() const { return _isStopped; }
    bool IsStarted() const { return _started; }
    void Clear() {
        _started = false;
        _shouldStop = false;
        _isStopped = false;
    }

private:
    bool _started = false;
    bool _shouldStop = false;
    bool _isStopped = false;
};

}  // namespace DeviceUnits
