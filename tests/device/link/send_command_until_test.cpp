// Attempts, re-asks and time-outs of every unit command, against the emulator on the fake clock.
#include <gtest/gtest.h>

#include "device/link/device_commands.h"
#include "device/link/device_service_error.h"
#include "device/link/unit_error.h"
#include "tests/device/link/device_commands_fixture.h"

namespace DeviceLinkTest {
namespace {

using DeviceLink::DeviceCommands;
using Emulator::UnitFault;
using Libraries::FailureType;

constexpr int64_t FRAME = platform::FakeClock::FRAME_MS;

TEST_F(DeviceCommandsTest, RepliesWithoutDoneAreAskedAgainAfter500MsThenGiveTheEmptyWarning) {
    aosUnit.SetPersistentFault(UnitFault::NoDoneBit);
    auto r = Run(DeviceCommands::GetStatus(aos));
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.AsError()->Name, "SendCommandsUntil");
    EXPECT_EQ(r.AsError()->Message, "Empty error");
    EXPECT_EQ(r.AsError()->Type, FailureType::Warning);

    const auto writes = link.WriteTimes(AoDeviceType::Aos);
    const auto replies = link.ReplyTimes(AoDeviceType::Aos);
    ASSERT_EQ(writes.size(), 3u);
    ASSERT_EQ(replies.size(), 3u);
    for (size_t i = 0; i + 1 < writes.size(); ++i) {
        EXPECT_GE(writes[i + 1] - replies[i], 500);
        EXPECT_LT(writes[i + 1] - replies[i], 500 + FRAME);
    }
    EXPECT_GE(completedAtMs - replies[2], 500);
    EXPECT_LT(completedAtMs - replies[2], 500 + FRAME);
}

TEST_F(DeviceCommandsTest, ATimeOutIsForgottenWhenALaterAttemptSucceeds) {
    aosUnit.InjectFault(UnitFault::NoReply);
    aosUnit.State.FirmwareByte0 = 42;
    auto r = Run(DeviceCommands::GetFirmwareVersion(aos));
    ASSERT_TRUE(r.IsOk()) << r.AsError()->ToString();
    EXPECT_EQ(r.Unwrap().Data.first, 42);
    const auto writes = link.WriteTimes(AoDeviceType::Aos);
    ASSERT_EQ(writes.size(), 2u);
    // The first attempt waits its whole 5000 ms; the next follows one frame later.
    EXPECT_GE(writes[1], 5000);
    EXPECT_LE(writes[1], 5000 + 2 * FRAME);
}

TEST_F(DeviceCommandsTest, FailuresOfEveryAttemptEndWithTheLastOne) {
    struct Case {
        UnitFault fault;
        const char* name;
        const char* message;
        int64_t minDurationMs;
    };
    const Case cases[] = {
        {UnitFault::NoReply, "BluetoothService", "Command didn't receive response", 15000},
        {UnitFault::WrongChecksum, "DeviceService", "Command(1b) response checksum error.", 0},
        {UnitFault::ErrorBit, "Unit", "Wrong checksum or command(1b). Check command and try again", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Emulator::UnitFaultName(c.fault));
        aosUnit.SetPersistentFault(c.fault);
        const size_t before = link.Writes(AoDeviceType::Aos).size();
        const int64_t start = clock.NowMs();
        auto r = Run(DeviceCommands::GetFirmwareVersion(aos));
        ASSERT_FALSE(r.IsOk());
        EXPECT_EQ(r.AsError()->Name, c.name);
        EXPECT_EQ(r.AsError()->Message, c.message);
        EXPECT_EQ(link.Writes(AoDeviceType::Aos).size(), before + 3);
        EXPECT_GE(completedAtMs - start, c.minDurationMs);
        EXPECT_LT(completedAtMs - start, c.minDurationMs + 500);
    }
}

TEST_F(DeviceCommandsTest, ALostLinkEndsTheAttemptsAtOnce) {
    aosUnit.InjectFault(UnitFault::LostLink);
    auto r = Run(DeviceCommands::GetBattery(aos));
    ASSERT_FALSE(r.IsOk());
    EXPECT_TRUE(DeviceLink::IsConnectionError(r.AsError()));
    EXPECT_EQ(link.Writes(AoDeviceType::Aos).size(), 1u) << "no second frame";
    EXPECT_LT(completedAtMs, 100);
}

TEST_F(DeviceCommandsTest, AUnitThatIsNotSubscribedGetsNothingWritten) {
    link.AomState = DeviceLink::BleDeviceState::Disconnected;
    auto r = Run(DeviceCommands::SetLaserState(aom, true));
    ASSERT_FALSE(r.IsOk());
    auto* error = dynamic_cast<DeviceLink::BluetoothConnectionError*>(r.AsError().get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->DeviceCausedError, AoDeviceType::Aom);
    EXPECT_EQ(error->Type, FailureType::Warning);
    EXPECT_TRUE(link.Writes(AoDeviceType::Aom).empty());
}

TEST_F(DeviceCommandsTest, TurnOffMakesOneAttemptOf500Ms) {
    aosUnit.InjectFault(UnitFault::NoReply);
    auto r = Run(DeviceCommands::TurnOff(aos));
    Libraries::FailurePtr failure;
    ASSERT_TRUE(r.TryPick(failure));
    EXPECT_EQ(failure->Message, "Command didn't receive response");
    EXPECT_EQ(link.Writes(AoDeviceType::Aos).size(), 1u);
    EXPECT_GE(completedAtMs, 500);
    EXPECT_LT(completedAtMs, 500 + 3 * FRAME);

    auto done = Run(DeviceCommands::TurnOff(aos));
    EXPECT_FALSE(done.TryPick(failure));
}

// Replies are matched by order only: an answer that arrives after its command gave up is
// taken by whatever listens to that unit next.
TEST_F(DeviceCommandsTest, ALateAnswerIsTakenByTheNextListenerAndTheLengthCheckCatchesAMismatch) {
    link.LatencyMs = 100;
    link.LateReplyMs = 5100;  // after the first attempt's time-out, before the second one's answer
    aosUnit.InjectFault(UnitFault::LateReply);
    aosUnit.State.FirmwareByte0 = 61;
    aosUnit.State.AxesShift = -9;

    auto firmware = Run(DeviceCommands::GetFirmwareVersion(aos));
    ASSERT_TRUE(firmware.IsOk());
    EXPECT_EQ(firmware.Unwrap().Data.first, 61);
    EXPECT_EQ(link.Writes(AoDeviceType::Aos).size(), 2u);

    // The second attempt's own firmware answer is still on its way and reaches the axes-shift
    // query: two data bytes where one is expected, so it is refused rather than misread.
    auto shift = Run(DeviceCommands::GetAxesShiftCorrection(aos));
    ASSERT_FALSE(shift.IsOk());
    EXPECT_EQ(shift.AsError()->Message, "Command(13) response data length error. expected: 1, received: 2");
    // The query's own answer then lands on the next one, which is the same query.
    auto again = Run(DeviceCommands::GetAxesShiftCorrection(aos));
    ASSERT_TRUE(again.IsOk());
    EXPECT_EQ(again.Unwrap().Data, -9);
}

TEST_F(DeviceCommandsTest, AStrayNotificationBecomesTheNextCommandsReply) {
    aosUnit.InjectFault(UnitFault::StrayNotification);
    ASSERT_TRUE(Run(DeviceCommands::GetStatus(aos)).IsOk());
    // The stray bare Done is not a battery reply: refused, then asked again.
    auto battery = Run(DeviceCommands::GetBattery(aos));
    ASSERT_TRUE(battery.IsOk()) << battery.AsError()->ToString();
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(13), 2);
}

TEST_F(DeviceCommandsTest, TheTwoUnitsAreDrivenAtTheSameTime) {
    aomUnit.State.BatteryWord = 100;
    aosUnit.State.BatteryWord = 200;
    aomUnit.InjectFault(UnitFault::NoReply);
    auto m = DeviceCommands::GetBattery(aom);
    auto s = DeviceCommands::GetBattery(aos);
    ASSERT_TRUE(clock.RunUntil(s, 1000));
    EXPECT_FALSE(m.IsCompleted());
    EXPECT_EQ(s.Result().Unwrap().Data, 200.0f);
    ASSERT_TRUE(clock.RunUntil(m, 10000));
    EXPECT_EQ(m.Result().Unwrap().Data, 100.0f);
}

}  // namespace
}  // namespace DeviceLinkTest
