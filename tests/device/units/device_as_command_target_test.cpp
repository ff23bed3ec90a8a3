// The unit model is what the command set is handed.
#include <gtest/gtest.h>

#include "device/link/device_commands.h"
#include "device/units/device.h"
#include "platform/core/fake_clock.h"
#include "tests/device/link/emulated_connection.h"

namespace Models {
namespace {

using DeviceLink::DeviceCommands;

TEST(DeviceAsCommandTarget, TheModelsTypeFirmwareAndCalibrationReachTheCommands) {
    platform::FakeClock clock;
    Emulator::UnitEmulator aomUnit(Emulator::EmulatedUnitType::Aom), aosUnit(Emulator::EmulatedUnitType::Aos);
    DeviceLinkTest::EmulatedConnection link(aomUnit, aosUnit);
    DeviceLink::ScopedConnectionService installed(link);

    platform::Lifetime lifetime;
    Device aom(&lifetime, AoDeviceType::Aom);
    aom.SetAddress("12:34:56:78:9A:BC");
    // The emulated unit and the model each hold their own axes shift. Both are set to 15 so that
    // the angle the unit reports as 80 is still about 80 once the command has applied the model's
    // correction.
    aomUnit.State.AxesShift = 15;
    aomUnit.State.AngleDeg = 80;
    aom.AxesShift = 15;

    auto angle = DeviceCommands::GetAngle(aom, true);
    ASSERT_TRUE(clock.RunUntil(angle, 1000));
    EXPECT_NEAR(angle.Result().Unwrap().Data, 80.0, 0.12);
    EXPECT_EQ(link.Writes(AoDeviceType::Aom).size(), 1u);
    EXPECT_TRUE(link.Writes(AoDeviceType::Aos).empty());

    // No clock step follows this call. With major 4 the task is already completed with an error
    // when it returns, so the refusal cannot depend on a reply.
    aom.SetFirmwareMajor(4);
    auto percent = DeviceCommands::GetBatteryPercent(aom);
    ASSERT_TRUE(percent.IsCompleted());
    EXPECT_EQ(percent.Result().AsError()->Name, "Wrong firmware version");

    // A command started from a reaction does not make the reaction follow the address.
    int runs = 0;
    platform::Autorun(lifetime, [&] {
        ++runs;
        platform::Forget(DeviceCommands::GetStatus(aom));
    });
    aom.SetAddress("AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(runs, 1);
    // Gives the forgotten status command a second of fake time before the model, link and
    // emulators it uses go out of scope.
    clock.Advance(1000);
}

}  // namespace
}  // namespace Models
