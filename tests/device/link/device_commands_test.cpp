/*
 * Drives the device operations against two emulated units and checks both directions: the bytes
 * that leave and the values or failures that come back. Run steps the fake clock until a task
 * completes, while link records the frames written per device type and can alter a reply through
 * Tamper. Tests either set the emulator's State and read it through a command, or send a command
 * and look at State afterwards. The fixture is built anew for each test, but State, recorded
 * writes and Tamper carry over between the cases inside one test.
 */
#include "device/link/device_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "device/vocab/ao_device_type.h"
#include "tests/device/link/device_commands_fixture.h"

namespace DeviceLinkTest {
namespace {

using DeviceLink::AngleFilterLevelInner;
using DeviceLink::DeviceCommands;
using DeviceLink::LCDConfig;
using DeviceLink::MeasureSettings;
using DeviceLink::UnitLED;
using platform::Task;

// Unit byte that opens each frame sent to the Aos unit.
constexpr uint8_t AOS = 0x84;

// Shared by the frame table and the decoding test. Both compare against AsBytes of these settings,
// so they check that the payload arrives unchanged, not how it is laid out.
LCDConfig SampleLcd() {
    LCDConfig c;
    c.ScreenType = DeviceLink::LCDScreenType::Result;
    c.HorizontalOffset = 0.12f;
    c.VerticalAngle = -0.03f;
    c.VerticalOffsetTolerance = DeviceLink::LCDTolerance::Bad;
    return c;
}

// Outside the coroutine lambdas: braced lists inside them trip the compiler.
std::vector<std::pair<int16_t, int16_t>> SamplePairs() { return {{1, -2}, {0x0102, 3}}; }

// One operation with the frame it must write. Only opcode and payload are listed; Frame adds the
// unit byte, the length and the sum. The payload comes before the opcode in the initializers.
struct FrameCase {
    const char* name;
    // Reduces operations with different result types to one bool. The lambdas capture nothing, so
    // a suspended coroutine depends only on the TestUnit reference, which the fixture keeps alive.
    std::function<Task<bool>(TestUnit&)> run;
    Bytes payload;
    uint8_t opcode;
};

// Gives null for a success, so a command that should have been refused shows up as a missing
// failure rather than as a read of an absent error.
template <class T>
Libraries::FailurePtr ErrorOf(const Libraries::AOResult<T>& r) {
    return r.IsOk() ? Libraries::FailurePtr() : r.AsError();
}

// Reports the failure text and carries on. ASSERT macros contain a plain return, which a coroutine
// does not allow, so the callers' lambdas need this non-fatal form.
template <class T>
bool Ok(const Libraries::AOResult<T>& r) {
    if (!r.IsOk()) ADD_FAILURE() << r.AsError()->ToString();
    return r.IsOk();
}

// Every operation writes its tabled frame, and the emulator (which parses frames on its own)
// accepts it and answers in a form the operation accepts.
TEST_F(DeviceCommandsTest, EveryOperationWritesItsFrameAndAcceptsTheUnitsAnswer) {
    // Opcodes 10, 41 and 42 serve several operations each, told apart by the payload. For 41 and
    // 42 the first byte is a sub-opcode: 1 starts, 2 reads and 3 stops. The 604 given to
    // GetMeasureData does not appear in its frame. The cases run in order on one unit, so TurnOff
    // has to stay last.
    const FrameCase cases[] = {
        {"Restart", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::Restart(u)); }, {}, 0},
        {"GetStatus", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetStatus(u)); }, {}, 1},
        {"SetLaserState on", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SetLaserState(u, true)); }, {}, 6},
        {"SetLaserState off", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SetLaserState(u, false)); }, {}, 7},
        {"GetAdcScale", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetAdcScale(u)); }, {}, 8},
        {"SetAdcScale", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SetAdcScale(u, 0x1234)); }, {0x34, 0x12}, 9},
        {"GetXYZ calibrated", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetXYZ(u, true)); }, {1}, 10},
        {"GetAngle raw", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetAngle(u, false)); }, {0}, 10},
        {"GetLaserPosition", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetLaserPosition(u)); }, {}, 11},
        {"SwitchLed green", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SwitchLed(u, UnitLED::Green)); }, {1}, 12},
        {"GetBattery", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetBattery(u)); }, {}, 13},
        {"SetCorrectionParameters",
         [](TestUnit& u) -> Task<bool> {
             // These words go high byte first, unlike the other multi-byte arguments in this
             // table: -2 becomes FF FE and 0x0102 becomes 01 02.
             co_return Ok(co_await DeviceCommands::SetCorrectionParameters(u, SamplePairs()));
         },
         {0x00, 0x01, 0xFF, 0xFE, 0x01, 0x02, 0x00, 0x03}, 14},
        {"GetCorrectionParameters", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetCorrectionParameters(u)); }, {}, 15},
        {"GetAxesShiftCorrection", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetAxesShiftCorrection(u)); }, {}, 19},
        {"SetInclinometerCorrection", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SetInclinometerCorrection(u, -3)); }, {0xFD}, 20},
        {"GetOrthogonalityCorrection", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetOrthogonalityCorrection(u)); }, {}, 21},
        {"SetOrthogonalityCorrection", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SetOrthogonalityCorrection(u, 5)); }, {5}, 22},
        {"GetFirmwareVersion", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetFirmwareVersion(u)); }, {}, 27},
        {"RunExInc",
         [](TestUnit& u) -> Task<bool> {
             // 1000 is 0x03E8 and goes low byte first as E8 03. The first two settings take bits 0
             // and 1 of the last byte, giving 3.
             co_return Ok(co_await DeviceCommands::RunExInc(u, MeasureSettings{true, true, false}, 1000));
         },
         {0xE8, 0x03, 0x03}, 36},
        {"GetID", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetID(u, false)); }, {}, 38},
        {"StartMeasureContinuous",
         [](TestUnit& u) -> Task<bool> {
             // After sub-opcode 1 the arguments follow in call order, low byte first: four bytes
             // for 0x01020304, two for 0x0506, two for 300 (0x012C, so 2C 01), then one each for 2
             // and true.
             co_return Ok(co_await DeviceCommands::StartMeasureContinuous(u, 0x01020304, 0x0506, 300, 2, true));
         },
         {1, 0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x2C, 0x01, 0x02, 0x01}, 41},
        {"GetMeasureState", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetMeasureState(u)); }, {2}, 41},
        {"StopMeasureContinuous", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::StopMeasureContinuous(u)); }, {3}, 41},
        {"GetMeasureData", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetMeasureData(u, 7, 604)); }, {4, 7}, 41},
        {"SetDataFilter", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SetDataFilter(u, 2)); }, {5, 2}, 41},
        {"StartGyroscope", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::StartGyroscope(u, 1, 0, 3)); }, {1, 1, 0, 3}, 42},
        {"GetGyroscopeData", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetGyroscopeData(u)); }, {2}, 42},
        {"StopGyroscope", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::StopGyroscope(u)); }, {3}, 42},
        {"GetBatteryPercent", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetBatteryPercent(u)); }, {}, 43},
        {"SetLCDState", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::SetLCDState(u, SampleLcd())); },
         SampleLcd().AsBytes(), 44},
        {"LDMPowerSwitch", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::LDMPowerSwitch(u, true)); }, {1}, 45},
        {"AngleFilterControl",
         [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::AngleFilterControl(u, AngleFilterLevelInner::ODR45)); },
         {3}, 46},
        {"GetDistance", [](TestUnit& u) -> Task<bool> { co_return Ok(co_await DeviceCommands::GetDistance(u)); }, {}, 254},
        // Last: the unit switches off after answering.
        {"TurnOff",
         [](TestUnit& u) -> Task<bool> {
             // A successful TurnOff carries no value, so TryPick offers only a failure and returns
             // true when there is one; hence the negation.
             Libraries::FailurePtr failure;
             co_return !(co_await DeviceCommands::TurnOff(u)).TryPick(failure);
         },
         {}, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link keeps the writes of earlier cases, so each case is judged by how much the list
        // grew.
        const size_t before = link.Writes(AoDeviceType::Aos).size();
        EXPECT_TRUE(Run(c.run(aos)));
        const auto writes = link.Writes(AoDeviceType::Aos);
        // Fatal on purpose: with no new frame, back() would be the previous case's frame, or would
        // read an empty list.
        ASSERT_EQ(writes.size(), before + 1) << "one frame per operation";
        EXPECT_EQ(writes.back(), Frame(AOS, c.opcode, c.payload));
    }
    EXPECT_TRUE(aosUnit.State.PoweredOff);
}

TEST_F(DeviceCommandsTest, RepliesAreDecodedAsTabled) {
    // A reference to the live state: a change made here shows in the unit's next answer.
    auto& s = aosUnit.State;
    s.FirmwareByte0 = 99;
    s.FirmwareByte1 = 7;
    s.BatteryWord = 51000;
    s.BatteryPercent = 73;
    s.AxesShift = -7;
    s.Orthogonality = 12;
    s.LaserMm = 1.5;
    s.InclinometerZ = 5;
    s.AngleDeg = 30;

    EXPECT_EQ(Run(DeviceCommands::GetFirmwareVersion(aos)).Unwrap().Data, std::make_pair(uint8_t{99}, uint8_t{7}));
    EXPECT_EQ(Run(DeviceCommands::GetBattery(aos)).Unwrap().Data, 51000.0f);
    EXPECT_EQ(Run(DeviceCommands::GetBatteryPercent(aos)).Unwrap().Data, 73.0f);
    EXPECT_EQ(Run(DeviceCommands::GetAxesShiftCorrection(aos)).Unwrap().Data, -7);
    EXPECT_EQ(Run(DeviceCommands::GetOrthogonalityCorrection(aos)).Unwrap().Data, 12);
    // The answer is a raw reading, not the position that was set: 1.5 gives 15500. With -1.0
    // giving 13000 in the continuous measurement test, this fits 1000 counts per unit around
    // 14000.
    EXPECT_EQ(Run(DeviceCommands::GetLaserPosition(aos)).Unwrap().Data, 15500);

    // The expected pair comes from the emulator itself, for the same 30 degrees set above. This
    // checks that the values survive the transport in the right order; the angle arithmetic has
    // its own test below.
    const auto [x, y] = aosUnit.InclinometerPair(30);
    EXPECT_EQ(Run(DeviceCommands::GetXYZ(aos, true)).Unwrap().Data, std::make_tuple(x, y, int16_t{5}));

    ASSERT_TRUE(Run(DeviceCommands::SetAdcScale(aos, 0xBEEF)).IsOk());
    // The scale is written as an unsigned word but read back signed: 0xBEEF is 48879, which
    // returns as 48879 - 65536 = -16657.
    EXPECT_EQ(Run(DeviceCommands::GetAdcScale(aos)).Unwrap().Data, static_cast<int16_t>(0xBEEF));

    // Negative values and both ends of the 16-bit range show a lost sign or swapped bytes in
    // either direction.
    ASSERT_TRUE(Run(DeviceCommands::SetCorrectionParameters(aos, {{-300, 2}, {4, -5}, {32767, -32768}})).IsOk());
    const std::vector<std::pair<int16_t, int16_t>> pairs{{-300, 2}, {4, -5}, {32767, -32768}};
    EXPECT_EQ(Run(DeviceCommands::GetCorrectionParameters(aos)).Unwrap().Data, pairs);

    // Identifier: 12 bytes from units whose firmware byte is 40 to 99, 14 from the others.
    EXPECT_EQ(Run(DeviceCommands::GetID(aos, false)).Unwrap().Data, Bytes(s.Identifier.begin(), s.Identifier.begin() + 12));
    // 30 lies outside 40 to 99, so the unit now sends the long identifier. The second argument of
    // GetID changes along with it, from false for 12 bytes to true for 14.
    s.FirmwareByte0 = 30;
    EXPECT_EQ(Run(DeviceCommands::GetID(aos, true)).Unwrap().Data, s.Identifier);

    ASSERT_TRUE(Run(DeviceCommands::SetLCDState(aos, SampleLcd())).IsOk());
    EXPECT_EQ(s.LcdPayload, SampleLcd().AsBytes());
    ASSERT_TRUE(Run(DeviceCommands::LDMPowerSwitch(aos, true)).IsOk());
    EXPECT_TRUE(s.LdmOn);
    ASSERT_TRUE(Run(DeviceCommands::AngleFilterControl(aos, AngleFilterLevelInner::ODR800)).IsOk());
    EXPECT_EQ(s.AngleFilter, 7);
    ASSERT_TRUE(Run(DeviceCommands::SwitchLed(aos, UnitLED::Red)).IsOk());
    EXPECT_EQ(s.Led, 0);
    // The result is the unit's status itself, so its flags are read without going through Data.
    auto laser = Run(DeviceCommands::SetLaserState(aos, true));
    EXPECT_TRUE(s.LaserOn);
    EXPECT_TRUE(laser.Unwrap().IsLaserOn);
    EXPECT_TRUE(laser.Unwrap().IsRedLedOn);
}

// The emulator's inclinometer pair carries its calibration; the app takes it off again.
TEST_F(DeviceCommandsTest, AngleComesBackThroughTheUnitsCalibration) {
    // The two corrections are whole numbers here because the emulator stores them so, while the
    // descriptor takes them as floats.
    struct Case {
        AoDeviceType type;
        int8_t axesShift, orthogonality;
        double angle;
    };
    const Case cases[] = {{AoDeviceType::Aos, 0, 0, 30},    {AoDeviceType::Aos, 20, 3, 123.4},
                          {AoDeviceType::Aom, -15, -4, 300}, {AoDeviceType::Aom, 0, 0, 0.5}};
    for (const auto& c : cases) {
        // The unit and its emulator must be picked as a pair, since the same calibration goes into
        // both: the emulator applies it and GetAngle removes it.
        auto& unit = c.type == AoDeviceType::Aom ? aom : aos;
        auto& emulator = c.type == AoDeviceType::Aom ? aomUnit : aosUnit;
        emulator.State.AxesShift = c.axesShift;
        emulator.State.Orthogonality = c.orthogonality;
        emulator.State.AngleDeg = c.angle;
        // The descriptor takes orthogonality before axes shift, the reverse of the Case fields.
        // Both are floats, so a swap would compile and only show as a wrong angle.
        unit.descriptor = {c.type, static_cast<float>(c.orthogonality), static_cast<float>(c.axesShift)};
        const double angle = Run(DeviceCommands::GetAngle(unit, true)).Unwrap().Data;
        // Truncation of the pair to whole thousandths costs at most about 0.1 degree.
        EXPECT_NEAR(angle, c.angle, 0.12) << AoDeviceTypeName(c.type) << " " << c.angle;
    }
}

TEST_F(DeviceCommandsTest, GetBlkFillsTheCallersBufferFromBigEndianWords) {
    // 258 bytes fit one notification only with a large MTU.
    aosUnit.SetMtu(300);
    // The buffer starts as 0xFFFF, a value the emulator's block never holds (its largest word is
    // 127 * 3 = 381), so a word left unfilled cannot pass.
    auto r = Run(DeviceCommands::GetBlk(aos, 31, std::vector<uint16_t>(128, 0xFFFF)));
    ASSERT_TRUE(r.IsOk()) << r.AsError()->ToString();
    const auto& words = r.Unwrap().Data;
    ASSERT_EQ(words.size(), 128u);
    for (uint16_t k = 0; k < 128; ++k) EXPECT_EQ(words[k], k * 3);
    EXPECT_EQ(link.Writes(AoDeviceType::Aos).back(), Frame(AOS, 4));

    // One argument is wrong at a time: block 32 is just past the last valid 31, and 127 words is
    // one short of the 128 a block needs.
    for (auto [block, words] : {std::pair<uint8_t, size_t>{32, 128}, {0, 127}}) {
        const size_t writes = link.Writes(AoDeviceType::Aos).size();
        auto refused = Run(DeviceCommands::GetBlk(aos, block, std::vector<uint16_t>(words)));
        ASSERT_FALSE(refused.IsOk());
        EXPECT_EQ(refused.AsError()->Name, "GetBlkError");
        EXPECT_EQ(link.Writes(AoDeviceType::Aos).size(), writes) << "nothing is sent";
    }
    // The message is compared whole, including the space at its end.
    EXPECT_EQ(Run(DeviceCommands::GetBlk(aos, 32, std::vector<uint16_t>(128))).AsError()->Message,
              "blckN value should be in range 0..=31 ");
}

TEST_F(DeviceCommandsTest, OldUnitsAreRefusedBeforeAnythingIsSent) {
    // The false marks a unit that lacks the newer commands; it has the same device type as aos, so
    // a frame sent by mistake would be recorded under Aos.
    TestUnit old(AoDeviceType::Aos, false);
    struct Case {
        const char* name;
        // Returns the failure alone, so commands with different result types fit one table; null
        // means the command was not refused.
        std::function<Task<Libraries::FailurePtr>(TestUnit&)> run;
        const char* failureName;
        const char* message;
    };
    const char* unsupported = "This device doesn't support this command";
    // The first two commands have their own failure name and message, while the opcode 41 group
    // shares one pair.
    const Case cases[] = {
        {"GetBatteryPercent", [](TestUnit& u) -> Task<Libraries::FailurePtr> { co_return ErrorOf(co_await DeviceCommands::GetBatteryPercent(u)); },
         "Wrong firmware version", "This device doesn't support this command please use GetBattery with older units"},
        {"GetDistance", [](TestUnit& u) -> Task<Libraries::FailurePtr> { co_return ErrorOf(co_await DeviceCommands::GetDistance(u)); },
         "Wrong firmware version", "This device doesn't support this command please to get distance"},
        {"StartMeasureContinuous",
         [](TestUnit& u) -> Task<Libraries::FailurePtr> { co_return ErrorOf(co_await DeviceCommands::StartMeasureContinuous(u, 1, 0, 10, 2, false)); },
         "Unsupported Feature", unsupported},
        {"GetMeasureState", [](TestUnit& u) -> Task<Libraries::FailurePtr> { co_return ErrorOf(co_await DeviceCommands::GetMeasureState(u)); },
         "Unsupported Feature", unsupported},
        {"StopMeasureContinuous", [](TestUnit& u) -> Task<Libraries::FailurePtr> { co_return ErrorOf(co_await DeviceCommands::StopMeasureContinuous(u)); },
         "Unsupported Feature", unsupported},
        {"GetMeasureData", [](TestUnit& u) -> Task<Libraries::FailurePtr> { co_return ErrorOf(co_await DeviceCommands::GetMeasureData(u, 0, 604)); },
         "Unsupported Feature", unsupported},
        {"SetDataFilter", [](TestUnit& u) -> Task<Libraries::FailurePtr> { co_return ErrorOf(co_await DeviceCommands::SetDataFilter(u, 1)); },
         "Unsupported Feature", unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto failure = Run(c.run(old));
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->Name, c.failureName);
        EXPECT_EQ(failure->Message, c.message);
        EXPECT_EQ(failure->Type, Libraries::FailureType::Error);
    }
    EXPECT_TRUE(link.Writes(AoDeviceType::Aos).empty());
    // Run stores the fake clock's time after each call, so 0 here shows that the last refusal
    // waited for nothing.
    EXPECT_EQ(completedAtMs, 0) << "refusals complete at once";
}

TEST_F(DeviceCommandsTest, DistanceResultCodes) {
    struct Case {
        uint8_t code;
        const char* message;
    };
    // Codes 3 to 9 and 15 have their own text. The cases 2 and 255 stand for codes without one,
    // which fall back to a general message with the number.
    const Case cases[] = {
        {3, "Error 3: Module temperature is too low(< -20℃)"},
        {4, "Error 4: Module temperature is too high(> +40℃)"},
        {5, "Error 5: Target out of range"},
        {6, "Error 6: Invalid measure result"},
        {7, "Error 7: Background light too strong"},
        {8, "Error 8: Laser signal too weak"},
        {9, "Error 9: Laser signal too strong"},
        {15, "Error 15: Laser signal not stable"},
        {2, "Hardware or internal error: 2"},
        {255, "Hardware or internal error: 255"},
    };
    for (const auto& c : cases) {
        // The reply itself is well formed; the failure comes from the result code inside its data.
        aosUnit.State.DistanceResultCode = c.code;
        auto r = Run(DeviceCommands::GetDistance(aos));
        ASSERT_FALSE(r.IsOk()) << int(c.code);
        EXPECT_EQ(r.AsError()->Name, "[GetDistanceResultError]");
        EXPECT_EQ(r.AsError()->Message, c.message);
    }

    // Code 0 means a valid distance. 10000 is 0x2710 and arrives low byte first as 10 27 00 00,
    // while -1 fills the four bytes with FF.
    aosUnit.State.DistanceResultCode = 0;
    aosUnit.State.Distance = 10000;
    aomUnit.State.Distance = -1;
    auto r = Run(DeviceCommands::GetDistance(aos));
    EXPECT_EQ(r.Unwrap().Data, (Bytes{0x10, 0x27, 0x00, 0x00}));
    // The value is the caller's own copy: the other unit's reading does not change it.
    auto other = Run(DeviceCommands::GetDistance(aom));
    EXPECT_EQ(other.Unwrap().Data, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(r.Unwrap().Data, (Bytes{0x10, 0x27, 0x00, 0x00}));
    // LastDistanceBytes takes no unit: one value serves both and holds the latest reading, here
    // the one from aom.
    EXPECT_EQ(DeviceCommands::LastDistanceBytes(), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(DeviceCommandsTest, ContinuousMeasurementAndGyroscope) {
    auto& s = aomUnit.State;
    // Checks that each argument reaches its own field in the emulator; 1200, 300 and 2 differ so
    // that a mix-up would show.
    ASSERT_TRUE(Run(DeviceCommands::StartMeasureContinuous(aom, 1200, 0, 300, 2, true)).IsOk());
    EXPECT_TRUE(s.Recording);
    EXPECT_EQ(s.RecordingAccumulationTime, 1200u);
    EXPECT_EQ(s.RecordingPointsLimit, 300);
    EXPECT_EQ(s.RecordingMinStep, 2);
    EXPECT_TRUE(s.RecordingUsesLdm);
    // Seven points with angles from 0 to 1.5 in steps of 0.25 and distances from 500 to 506.
    // GetMeasureState returns the count and the last point, hence 1.5, 150 and 506 below.
    for (int i = 0; i < 7; ++i) s.RecordedPoints.push_back({i * 0.25, -1.0, 150, static_cast<uint16_t>(500 + i)});

    auto state = Run(DeviceCommands::GetMeasureState(aom)).Unwrap().Data;
    EXPECT_EQ(state.PointsCount, 7);
    EXPECT_EQ(state.CmdCode, 2);
    EXPECT_EQ(state.LastMeasure.Center, 13000);
    EXPECT_EQ(state.LastMeasure.MLevel, 150);
    EXPECT_EQ(state.LastMeasure.Distance, 506);
    EXPECT_NEAR(state.LastMeasure.Angle(aom.descriptor), 1.5, 0.12);

    auto stop = Run(DeviceCommands::StopMeasureContinuous(aom)).Unwrap().Data;
    // The reply repeats the sub-opcode it answers: 2 for the state request above, 3 for the stop.
    EXPECT_EQ(stop.CmdCode, 3);
    EXPECT_FALSE(s.Recording);

    // The unit keeps points at least 0.5 degree apart: 0, 0.5, 1.0, 1.5.
    EXPECT_EQ(Run(DeviceCommands::SetDataFilter(aom, 5)).Unwrap().Data, 4);

    // A reply holds sums over its samples, not rates: 10 samples of 3 give 30 and 10 of -2 give
    // -20. DataCount is what a caller needs to get back to an average.
    s.GyroRateX = 3;
    s.GyroRateY = -2;
    s.GyroSamplesPerReply = 10;
    ASSERT_TRUE(Run(DeviceCommands::StartGyroscope(aom, 1, 0, 0)).IsOk());
    auto gyro = Run(DeviceCommands::GetGyroscopeData(aom)).Unwrap().Data;
    EXPECT_EQ(gyro.Xsum, 30);
    EXPECT_EQ(gyro.Ysum, -20);
    EXPECT_EQ(gyro.Zsum, 0);
    EXPECT_EQ(gyro.DataCount, 10);
    ASSERT_TRUE(Run(DeviceCommands::StopGyroscope(aom)).IsOk());
    EXPECT_FALSE(s.GyroRunning);
}

TEST_F(DeviceCommandsTest, StopAnsweredWithAnotherSubOpcodeIsRefused) {
    // Tamper changes the reply on its way back, after the emulator has answered properly. Byte 0
    // is the status, so the 15-byte record takes indexes 1 to 15 and its last byte is the
    // sub-opcode.
    link.Tamper = [](AoDeviceType, int, std::vector<Bytes>& n) {
        n[0][15] = 2;  // CmdCode of the 15-byte record
        // Keeps the status as it was and only renews the sum; otherwise the reply would fail the
        // checksum before the sub-opcode is compared.
        SetStatus(n[0], n[0][0]);
    };
    auto r = Run(DeviceCommands::StopMeasureContinuous(aos));
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.AsError()->Message, "Wrong cmd response!!!");
    EXPECT_EQ(r.AsError()->Name, "BluetoothService");
}

// A reply whose data has another length than the command's is someone else's reply.
TEST_F(DeviceCommandsTest, RepliesOfAnotherDataLengthAreRefusedNotReadPastTheirEnd) {
    struct Case {
        const char* name;
        int cut;  // bytes removed from (negative: added to) the data
    };
    // One byte too few and three too many, so both directions of a length mismatch are covered.
    for (const Case c : {Case{"short", 1}, Case{"long", -3}}) {
        SCOPED_TRACE(c.name);
        // Captures c by value, because the link keeps this function after the loop variable is
        // gone, until the next assignment.
        link.Tamper = [c](AoDeviceType, int, std::vector<Bytes>& n) {
            auto& reply = n[0];
            if (c.cut > 0) {
                // Cuts just before the sum, which must stay the last byte. For the battery reply,
                // one of its two data bytes goes.
                reply.erase(reply.end() - 1 - c.cut, reply.end() - 1);
            } else {
                reply.insert(reply.end() - 1, static_cast<size_t>(-c.cut), 0x55);
            }
            // Makes the sum right for the changed length, so that only the length check can refuse
            // the reply.
            SetStatus(reply, reply[0]);
        };
        auto battery = Run(DeviceCommands::GetBattery(aos));
        ASSERT_FALSE(battery.IsOk());
        EXPECT_EQ(battery.AsError()->Name, "DeviceService");
        // The opcode is printed in hex, so 13 appears as d. A search instead of equality leaves
        // open what follows the expected count.
        EXPECT_NE(battery.AsError()->Message.find("Command(d) response data length error. expected: 2"), std::string::npos)
            << battery.AsError()->Message;
        // The same Tamper stays in place, so these commands also get replies of the wrong length.
        auto distance = Run(DeviceCommands::GetDistance(aos));
        EXPECT_FALSE(distance.IsOk());
        auto gyro = Run(DeviceCommands::GetGyroscopeData(aos));
        EXPECT_FALSE(gyro.IsOk());
        auto state = Run(DeviceCommands::GetMeasureState(aos));
        EXPECT_FALSE(state.IsOk());
    }
}

TEST_F(DeviceCommandsTest, ConnectionQualityIsAFixedAnswerAfterThirtyMs) {
    // Takes no unit and sends nothing to either one. The wait runs on the fake clock, so the test
    // itself does not sleep for it.
    auto q = Run(DeviceCommands::GetConnectionQuality());
    EXPECT_EQ(q.Unwrap(), 1.0f);
    EXPECT_GE(completedAtMs, 30);
    EXPECT_TRUE(link.Writes(AoDeviceType::Aos).empty() && link.Writes(AoDeviceType::Aom).empty());
}

}  // namespace
}  // namespace DeviceLinkTest
