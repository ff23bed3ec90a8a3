/*
 * Provides the base fixture: a fake clock, a central with one unit of each kind, and the real
 * transport on top. Await moves the clock until a task completes, so time-outs of many seconds
 * cost no real waiting. Initialize has to come before Link, and LinkBoth runs them in that order.
 */
#pragma once
// Two emulated units behind the in-process central, and the real transport over it.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/connection_service.h"
#include "platform/core/fake_clock.h"
#include "tests/support/ble/emulated_ble_central.h"

namespace TransportTest {

inline constexpr const char* AOM_ADDRESS = "C4:4F:33:7A:00:01";
inline constexpr const char* AOS_ADDRESS = "C4:4F:33:7A:00:02";
inline constexpr const char* AOM_NAME = "AOM 7731";
inline constexpr const char* AOS_NAME = "AOS 7730";

class TransportFixture : public ::testing::Test {
protected:
    explicit TransportFixture(BleEmulation::CentralOptions options = {})
        : central(std::make_shared<BleEmulation::EmulatedBleCentral>(options)),
          aom(central->AddUnit(AOM_ADDRESS, AOM_NAME, Emulator::EmulatedUnitType::Aom)),
          aos(central->AddUnit(AOS_ADDRESS, AOS_NAME, Emulator::EmulatedUnitType::Aos)),
          service(central) {}

    // maxMs is counted on the fake clock. On a time-out the failed expectation does not stop the
    // test, so a task with a value throws, having no result to return; a void task just records
    // the failure.
    template <class T>
    T Await(const platform::Task<T>& task, int64_t maxMs = 120000) {
        EXPECT_TRUE(clock.RunUntil(task, maxMs)) << "the task did not complete";
        if constexpr (!std::is_void_v<T>) {
            if (!task.IsCompleted()) throw std::runtime_error("the task did not complete");
            return task.Result();
        }
    }

    // A failed ASSERT leaves only this helper, not the calling test.
    void Initialize() {
        auto ready = Await(service.Initialize(DeviceLink::ConnectionService::DEVICE_NAME_FILTER,
                                              DeviceLink::ConnectionService::SERVICE_UUID,
                                              DeviceLink::ConnectionService::CHARACTERISTIC_UUID));
        ASSERT_TRUE(ready.IsOk());
        ASSERT_TRUE(ready.Unwrap());
    }

    // Connected and subscribed, as the connection flow leaves a unit.
    void Link(AoDeviceType type) {
        // Every type except Aom selects the AOS address.
        const std::string address = type == AoDeviceType::Aom ? AOM_ADDRESS : AOS_ADDRESS;
        auto connected = Await(service.Connect(type, address));
        ASSERT_TRUE(connected.IsOk());
        ASSERT_TRUE(Await(service.SubscribeToCurrentService(type, address)));
    }

    void LinkBoth() {
        Initialize();
        Link(AoDeviceType::Aom);
        Link(AoDeviceType::Aos);
    }

    platform::FakeClock clock;
    // Declared before the unit references and the service because their initializers use it.
    std::shared_ptr<BleEmulation::EmulatedBleCentral> central;
    Emulator::UnitEmulator& aom;
    Emulator::UnitEmulator& aos;
    DeviceLink::BluetoothService service;
};

}  // namespace TransportTest
