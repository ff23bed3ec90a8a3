#pragma once
// Two emulated units behind the in-process central, the real transport and connection service,
// the real command loop, the job models the facade reads, and the unit facade with its simulated
// units, all on the fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/storage/scoped_data_folder.h"
#include "device/link/i_connection_service.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/connection_service.h"
#include "device/units/device.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"
#include "device/units/facade/mock_devices.h"
#include "device/units/facade/repeatable_command.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "tests/support/ble/emulated_ble_central.h"

namespace UnitsTest {

// A screen's repeated command that only counts its runs: shows whether a run paused the
// repeated commands and resumed them afterwards.
class ProbeCommand : public DeviceUnits::RepeatableCommand {
public:
    ProbeCommand() : RepeatableCommand(100) {}
    platform::Task<void> Execute() override {
        ++Runs;
        co_return;
    }
    int Runs = 0;
};

inline constexpr const char* AOM_ADDRESS = "C4:4F:33:7A:00:01";
inline constexpr const char* AOS_ADDRESS = "C4:4F:33:7A:00:02";

inline BleEmulation::CentralOptions DefaultLink() {
    BleEmulation::CentralOptions options;
    options.ConnectionIntervalMs = 15;
    return options;
}

class UnitsFixture : public ::testing::Test {
public:
    explicit UnitsFixture(BleEmulation::CentralOptions options = DefaultLink())
        : central(std::make_shared<BleEmulation::EmulatedBleCentral>(options)),
          aomUnit(central->AddUnit(AOM_ADDRESS, "AOM 7731", Emulator::EmulatedUnitType::Aom)),
          aosUnit(central->AddUnit(AOS_ADDRESS, "AOS 7730", Emulator::EmulatedUnitType::Aos)),
          bluetooth(central),
          mocks(DeviceUnits::MockDevice{}, DeviceUnits::MockDevice{}, 7u) {
        _previousBluetooth = DeviceLink::BluetoothService::SetInstance(&bluetooth);
        _previousConnection = DeviceLink::ConnectionService::SetInstance(&connection);
        _previousSeam = DeviceLink::IConnectionService::SetCurrent(&connection);
        _previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(&loop);
        settings.Initialize();
        setup.Initialize();
        devices.Initialize();
        devices.SetMock(&mocks);
        // Emulated units reach the strict signal window with the time they start from.
        for (auto* unit : {&aomUnit, &aosUnit}) unit->State.LevelPerAccumulationTime = 170.0;
    }

    ~UnitsFixture() override {
        StopLoop();
        DeviceUnits::DevicesService::SetClock({});
        DeviceLink::CommandsExecutionLoop::SetInstance(_previousLoop);
        DeviceLink::IConnectionService::SetCurrent(_previousSeam);
        DeviceLink::ConnectionService::SetInstance(_previousConnection);
        DeviceLink::BluetoothService::SetInstance(_previousBluetooth);
    }

    template <class T>
    T Await(const platform::Task<T>& task, int64_t maxMs = 120000) {
        EXPECT_TRUE(clock.RunUntil(task, maxMs)) << "the task did not complete";
        if (!task.IsCompleted()) throw std::runtime_error("the task did not complete");
        if constexpr (!std::is_void_v<T>) return task.Result();
    }

    // Connected and subscribed, as the connection flow leaves both units.
    void LinkBoth() {
        ASSERT_TRUE(Await(connection.Initialize()));
        for (auto [type, address] : {std::pair{AoDeviceType::Aom, AOM_ADDRESS}, std::pair{AoDeviceType::Aos, AOS_ADDRESS}}) {
            ASSERT_TRUE(Await(connection.Connect(address, type)).IsOk());
            ASSERT_TRUE(Await(connection.SubscribeToCurrentService(type, address)));
            devices.GetDevice(type).SetAddress(std::string(address));
            devices.GetDevice(type).SetIsConnected(true);
        }
    }

    void StartLoop() {
        _loopTask = loop.Execute();
        platform::Forget(_loopTask, "command loop");
    }

    // Starts the loop with a counting probe as the screen's only repeated command and lets it run
    // a while: a run's pause and resume show in the probe's count.
    std::shared_ptr<ProbeCommand> StartLoopWithProbe() {
        StartLoop();
        auto probe = std::make_shared<ProbeCommand>();
        Await(loop.ReplaceMainCommandsWith({probe}));
        clock.Advance(500);
        return probe;
    }

    void StopLoop() {
        if (!loop.IsRunning()) return;
        auto stop = loop.Stop();
        clock.RunUntil(stop, 60000);
        clock.RunUntil(_loopTask, 60000);
    }

    Models::Device& AOM() { return devices.AOM(); }
    Models::Device& AOS() { return devices.AOS(); }

    // Declared first, destroyed last: everything below waits on its loop.
    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    std::shared_ptr<BleEmulation::EmulatedBleCentral> central;
    Emulator::UnitEmulator& aomUnit;
    Emulator::UnitEmulator& aosUnit;
    DeviceLink::BluetoothService bluetooth;
    DeviceLink::ConnectionService connection;
    DeviceLink::CommandsExecutionLoop loop;
    Models::Settings settings;
    MeasurementSetup setup;
    DeviceUnits::MockDevices mocks;
    DeviceUnits::Devices devices;

private:
    platform::Task<void> _loopTask;
    DeviceLink::BluetoothService* _previousBluetooth = nullptr;
    DeviceLink::ConnectionService* _previousConnection = nullptr;
    DeviceLink::IConnectionService* _previousSeam = nullptr;
    DeviceLink::CommandsExecutionLoop* _previousLoop = nullptr;
};

}  // namespace UnitsTest
