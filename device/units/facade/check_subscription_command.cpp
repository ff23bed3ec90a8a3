/*
 * Probes the link by asking one unit, or both, for its status, and marks what it probed as
 * Subscribed in the connection service once the needed replies are in. A failed probe leaves the
 * stored states as they were and shows only in the command's result.
 */
#include "device/units/facade/check_subscription_command.h"

#include "device/link/device_commands.h"
#include "device/link/transport/connection_service.h"
#include "device/units/device.h"
#include "device/units/facade/devices.h"

namespace DeviceUnits {

using DeviceLink::BleDeviceState;
using DeviceLink::CommandStatus;

platform::Task<UnitResult<CommandStatus>> DevicesService::CheckSubscriptionCommand::CheckStatus(Models::Device& device) {
    auto request = DeviceLink::DeviceCommands::GetStatus(device);
    auto reply = co_await request;
    CommandStatus status;
    Libraries::FailurePtr error;
    if (!reply.TryPick(status, error)) co_return error;
    co_return UnitReturn<CommandStatus>(device.Type(), status);
}

platform::Task<void> DevicesService::CheckSubscriptionCommand::Execute() {
    auto& connection = DeviceLink::ConnectionService::Instance();
    if (_concreteDevice) {
        auto check = CheckStatus(*_concreteDevice);
        auto answer = co_await check;
        // Only the arrival of a valid reply counts; the flags inside the status are not looked at.
        IsSubscribed = answer.IsOk();
        if (IsSubscribed) connection.SetDeviceState(_concreteDevice->Type(), BleDeviceState::Subscribed);
        co_return;
    }
    Devices* devices = Devices::Instance();
    if (!devices) {
        IsSubscribed = false;
        co_return;
    }
    auto aom = CheckStatus(devices->AOM());
    auto aos = CheckStatus(devices->AOS());
    auto both = WaitForBothUnitsResponse<CommandStatus>(aom, aos);
    auto answers = co_await both;
    // One answering unit is not enough here: if either fails, neither is marked.
    IsSubscribed = answers.first.IsOk() && answers.second.IsOk();
    if (IsSubscribed) connection.SetDevicesState(BleDeviceState::Subscribed);
}

void InstallSubscriptionCheck(DeviceLink::ConnectionService& service) {
    service.SetSubscriptionCheck([]() -> platform::Task<bool> {
        // The unit in use is looked up at each check, not at installation, so a later change of
        // CurrentDevice is followed.
        Devices* devices = Devices::Instance();
        return DevicesService::CheckSubscription(devices ? devices->CurrentDevice : nullptr);
    });
}

}  // namespace DeviceUnits
