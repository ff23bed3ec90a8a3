#pragma once
// The link probe of the connection flow: a status request to one unit, or to both, run as a
// one-time command of the command loop so that it never overlaps another command.
#include "core/ao_result.h"
#include "device/link/command_status.h"
#include "device/link/transport/i_command_with_result.h"
#include "device/link/transport/i_executable_command.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/unit_return.h"
#include "platform/core/task.h"

namespace DeviceLink {
class ConnectionService;
}

namespace DeviceUnits {

class DevicesService::CheckSubscriptionCommand : public DeviceLink::IExecutableCommand,
                                                 public DeviceLink::ICommandWithResult<bool> {
public:
    // Null probes both units.
    explicit CheckSubscriptionCommand(Models::Device* device) : _concreteDevice(device) {}

    platform::Task<void> Execute() override;
    Libraries::AOResult<bool> GetCommandResult() override { return IsSubscribed; }

    static platform::Task<UnitResult<DeviceLink::CommandStatus>> CheckStatus(Models::Device& device);

    bool IsSubscribed = false;

private:
    Models::Device* _concreteDevice;
};

// Makes the connection service probe the unit in use (both units when both are in use) with
// CheckSubscription whenever it is asked to check the connection.
void InstallSubscriptionCheck(DeviceLink::ConnectionService& service);

}  // namespace DeviceUnits
