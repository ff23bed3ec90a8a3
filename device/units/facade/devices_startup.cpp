// Preparing the units for a job: connecting the chosen pair and reading what the app needs of them.
#include <memory>

#include "core/log.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/two_unit_commands.h"

namespace DeviceUnits {

platform::Task<bool> Devices::ConnectToExistingDevices(std::optional<std::string> aosAddress,
                                                       std::optional<std::string> aomAddress, bool useBluetooth) {
    bool connected = false;
    platform::CancellationToken token = CancelConnectionSource.Token();
    if (!useBluetooth) {
        StartManualMode();
        co_return false;
    }
    // The side bar's way home as it is when the user presses Home, not as it is now.
    auto goHome = [this] {
        if (_goToHomeScreen) _goToHomeScreen();
    };
    auto connect = DevicesService::Connect(std::move(aosAddress), std::move(aomAddress), token, goHome);
    auto failure = co_await connect;
    Libraries::FailurePtr error;
    if (failure.TryPick(error)) {
        RenewCancellationSource();
        Libraries::Log::Info(DevicesService::LOG_CATEGORY,
                             Libraries::Failure::ToFailureString(error, 0, "ConnectToExistingDevices"));
    } else {
        connected = true;
    }
    auto probe = DevicesService::CheckSubscription(CurrentDevice);
    const bool answers = co_await probe;
    if (!answers || !connected) {
        auto disconnect = DevicesService::Disconnect();
        co_await disconnect;
        co_return false;
    }
    auto startup = RunStartupCommands(false, false);
    co_await startup;
    co_return true;
}

platform::Task<void> Devices::RunStartupCommands(bool useExecutionLoop, bool setAdc) {
    if (useExecutionLoop) {
        std::vector<std::shared_ptr<DeviceLink::IExecutableCommand>> commands;
        if (setAdc) commands.push_back(std::make_shared<DevicesService::SetAdcScaleCommand>(STARTUP_ADC_SCALE));
        commands.push_back(std::make_shared<DevicesService::GetUnitCorrectionsCommand>(0));
        commands.push_back(std::make_shared<DevicesService::GetUnitsInfoCommand>());
        commands.push_back(std::make_shared<DevicesService::GetBatteryChargeCommand>(0));
        for (auto& command : commands) {
            auto queued = DeviceLink::CommandsExecutionLoop::Instance().AddOneTimeCallCommand(command);
            co_await queued;
        }
        co_return;
    }
    std::vector<std::shared_ptr<DeviceLink::IExecutableCommand>> commands;
    commands.push_back(std::make_shared<DevicesService::GetUnitCorrectionsCommand>(0));
    commands.push_back(std::make_shared<DevicesService::GetUnitsInfoCommand>());
    commands.push_back(std::make_shared<DevicesService::SwitchLaserCommand>(true));
    commands.push_back(std::make_shared<DevicesService::GetBatteryChargeCommand>(0));
    if (setAdc) commands.push_back(std::make_shared<DevicesService::SetAdcScaleCommand>(STARTUP_ADC_SCALE));
    for (auto& command : commands) {
        auto run = command->Execute();
        co_await run;
    }
}

}  // namespace DeviceUnits
