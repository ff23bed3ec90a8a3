// Preparing the units for a job: connecting the chosen pair and reading what the app needs of them.
#include <memory>

#include "core/log.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/two_unit_commands.h"

namespace DeviceUnits {

namespace {

// Clears the start-up mark however the connection ends.
struct StartupMark {
    StartupMark() { DevicesService::SetStartupUnderWay(true); }
    ~StartupMark() { DevicesService::SetStartupUnderWay(false); }
    // The mark is one shared flag, not a count, so a copy going out of scope would clear it while
    // the start-up is still running.
    StartupMark(const StartupMark&) = delete;
    StartupMark& operator=(const StartupMark&) = delete;
};

}  // namespace

// Gives true only when the connection, the probe and every step of RunConnectedStartup succeed;
// the link then stays up. Every other way through the Bluetooth path ends in Disconnect, which
// switches to manual mode and marks both units as not connected.
platform::Task<bool> Devices::ConnectToExistingDevices(std::optional<std::string> aosAddress,
                                                       std::optional<std::string> aomAddress, bool useBluetooth) {
    bool connected = false;
    platform::CancellationToken token = CancelConnectionSource.Token();
    // Without Bluetooth the result is false although the simulated units are now on, so false does
    // not by itself mean that a connection was tried.
    if (!useBluetooth) {
        StartManualMode();
        co_return false;
    }
    // Lives until the coroutine ends, so the mark also covers the probe and the start-up commands;
    // HandleDisconnection ignores a lost link for all that time.
    StartupMark mark;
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
    // Connect has set CurrentDevice to the only unit of a single-unit connection, or to null for a
    // pair, and null makes the probe ask both.
    auto probe = DevicesService::CheckSubscription(CurrentDevice);
    const bool answers = co_await probe;
    if (answers && connected) {
        auto startup = RunConnectedStartup();
        if (co_await startup) co_return true;
    }
    auto disconnect = DevicesService::Disconnect();
    co_await disconnect;
    co_return false;
}

// Executes the commands directly, one after another, and stops at the first step that a needed
// unit did not answer.
platform::Task<bool> Devices::RunConnectedStartup() {
    // Null stands for both units. With only AOS connected, useAom is false and useAos true, so an
    // answer pair of {false, true} passes.
    const bool useAom = CurrentDevice == nullptr || CurrentDevice == &AOM();
    const bool useAos = CurrentDevice == nullptr || CurrentDevice == &AOS();
    // A step counts only when every unit of the connection answered it itself, on the link.
    auto answered = [&](std::pair<bool, bool> units) {
        // Manual mode is tested again after each command, because a switch to the simulated units
        // during a step would let them answer in place of the real ones.
        return !_isManual && (!useAom || units.first) && (!useAos || units.second);
    };
    auto fail = [](const std::string& step) {
        Libraries::Log::Info(DevicesService::LOG_CATEGORY, "Start-up failed: " + step);
        return false;
    };

    auto corrections = std::make_shared<DevicesService::GetUnitCorrectionsCommand>(0);
    auto correctionsRun = corrections->Execute();
    co_await correctionsRun;
    if (!answered(corrections->Answered)) co_return fail("corrections");

    auto info = std::make_shared<DevicesService::GetUnitsInfoCommand>();
    auto infoRun = info->Execute();
    co_await infoRun;
    if (!answered(info->Answered)) co_return fail("firmware and identifier");
    // A unit outside the connection is a null entry and is skipped. A unit that answered but left
    // its firmware text empty still fails the start-up.
    for (Models::Device* unit : {useAom ? &AOM() : nullptr, useAos ? &AOS() : nullptr}) {
        if (unit && unit->Firmware().empty()) co_return fail("firmware text");
    }

    auto laser = std::make_shared<DevicesService::SwitchLaserCommand>(true);
    auto laserRun = laser->Execute();
    co_await laserRun;
    if (!answered(laser->Answered)) co_return fail("laser on");

    auto battery = std::make_shared<DevicesService::GetBatteryChargeCommand>(0);
    auto batteryRun = battery->Execute();
    co_await batteryRun;
    if (!answered(battery->Answered)) co_return fail("battery");
    co_return true;
}

// The two ways differ in more than the queue: the loop variant sets the ADC scale first and leaves
// the laser alone, while the direct one switches the laser on and sets the scale last.
platform::Task<void> Devices::RunStartupCommands(bool useExecutionLoop, bool setAdc) {
    if (useExecutionLoop) {
        std::vector<std::shared_ptr<DeviceLink::IExecutableCommand>> commands;
        if (setAdc) commands.push_back(std::make_shared<DevicesService::SetAdcScaleCommand>(STARTUP_ADC_SCALE));
        commands.push_back(std::make_shared<DevicesService::GetUnitCorrectionsCommand>(0));
        commands.push_back(std::make_shared<DevicesService::GetUnitsInfoCommand>());
        commands.push_back(std::make_shared<DevicesService::GetBatteryChargeCommand>(0));
        for (auto& command : commands) {
            auto queued = DeviceLink::CommandsExecutionLoop::Instance().AddOneTimeCallCommand(command);
            // Waiting here means that the next command is queued only after the loop has handed
            // this one back.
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
