/*
 * Pins the byte format of commands and replies without any connection. A Command turns into
 * opcode, length, payload and sum; ParseResponse goes the other way and yields either a status
 * with data or a typed failure. The order of its checks decides which failure a bad reply gets, so
 * the table holds replies that are wrong in more than one way. The remaining tests cover the
 * status bits, their text forms and the naming of unit errors.
 */
#include "device/link/command.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "device/link/command_status.h"
#include "device/link/device_service_error.h"
#include "device/link/unit_error.h"

namespace DeviceLink {
namespace {

using Bytes = std::vector<uint8_t>;

// AsBytes leaves out the unit byte, and the sum does not cover it, so the byte is put in front
// here to compare whole frames.
Bytes WithUnitByte(uint8_t unit, const Command& cmd) {
    Bytes out{unit};
    const Bytes frame = cmd.AsBytes();
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

TEST(CommandFrame, WorkedFramesAreWrittenByteForByte) {
    struct Case {
        uint8_t unit;
        Command cmd;
        Bytes expected;
    };
    // The sum adds opcode, length and payload: 0x09 + 0x02 + 0x34 + 0x12 = 0x51. In the last case
    // 254 + 2 + 255 + 2 = 513, which leaves 1.
    const Case cases[] = {
        {0x83, Command(1), {0x83, 0x01, 0x00, 0x01}},
        {0x84, Command(9, {0x34, 0x12}), {0x84, 0x09, 0x02, 0x34, 0x12, 0x51}},
        {0x84, Command(36, {0xE8, 0x03, 0x03}), {0x84, 0x24, 0x03, 0xE8, 0x03, 0x03, 0x15}},
        // The sum wraps at 256.
        {0x83, Command(254, {0xFF, 0x02}), {0x83, 0xFE, 0x02, 0xFF, 0x02, 0x01}},
    };
    for (const auto& c : cases) EXPECT_EQ(WithUnitByte(c.unit, c.cmd), c.expected);
}

TEST(CommandFrame, EmptyPayloadGivesLengthZeroAndSumEqualToTheOpcode) {
    for (uint8_t op : {uint8_t{0}, uint8_t{26}, uint8_t{254}}) {
        const Bytes frame = Command(op).AsBytes();
        ASSERT_EQ(frame.size(), 3u);
        EXPECT_EQ(frame[1], 0);
        EXPECT_EQ(frame[2], op);
    }
    // An empty payload has no first byte, so the call throws instead of returning a default.
    EXPECT_THROW(Command(1).FirstDataByte(), std::out_of_range);
    EXPECT_EQ(Command(41, {3}).FirstDataByte(), 3);
}

struct ParseCase {
    const char* name;
    Bytes reply;
    // Counts the whole reply with status and sum, so 11 means 9 data bytes.
    int expectedLength;
    uint8_t cmdId;
    // Empty when accepted.
    std::string failureName;
    std::string failureMessage;
    bool done = false;
    Bytes data = {};
};

TEST(ParseResponse, ChecksLengthStatusAndSumInOrder) {
    // A two-byte reply where data was expected is judged by its status first: the error bit gives
    // a Unit failure before the sum is checked, done alone gives a length failure, and 0 is
    // accepted. Otherwise the sum decides, even for a reply shorter than expected. In a one-byte
    // reply the same byte is status and sum, and the sum of nothing is 0, so only 00 passes.
    const ParseCase cases[] = {
        {"done, no data expected", {0x01, 0x01}, 2, 1, "", "", true, {}},
        {"bare done where 9 data bytes were expected", {0x01, 0x01}, 11, 36, "DeviceService",
         "Can't parse response! Wrong response length. expected: 11, received: 2"},
        {"bare error where data was expected", {0x02, 0x02}, 11, 36, "Unit",
         "Wrong checksum or command(24). Check command and try again"},
        {"bare done+error, the sum is not looked at", {0x03, 0x07}, 11, 36, "Unit",
         "Wrong checksum or command(24). Check command and try again"},
        {"opcode in lowercase hex", {0x02, 0x02}, 17, 254, "Unit",
         "Wrong checksum or command(fe). Check command and try again"},
        {"status 0 is accepted whatever was expected", {0x00, 0x00}, 11, 36, "", "", false, {}},
        {"bare error where nothing was expected fails the sum", {0x02, 0x05}, 2, 1, "DeviceService",
         "Command(1) response checksum error."},
        {"short reply with a right sum passes", {0x01, 0x07, 0x08}, 17, 41, "", "", true, {0x07}},
        {"one byte 00 passes (empty sum)", {0x00}, 2, 1, "", "", false, {}},
        {"one byte 01 fails the sum", {0x01}, 2, 1, "DeviceService", "Command(1) response checksum error."},
        {"measure reply", {0x81, 170, 0x00, 0x70, 0, 0, 0xE8, 0x03, 0, 0, 0x86}, 11, 36, "", "", true,
         {170, 0x00, 0x70, 0, 0, 0xE8, 0x03, 0, 0}},
        {"measure reply with a bad sum", {0x81, 170, 0x00, 0x70, 0, 0, 0xE8, 0x03, 0, 0, 0x87}, 11, 36,
         "DeviceService", "Command(24) response checksum error."},
        {"empty reply", {}, 2, 27, "DeviceService", "Command(1b) response is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = Command::ParseResponse(c.reply, c.expectedLength, c.cmdId);
        DeviceResponse response;
        Libraries::FailurePtr error;
        // TryPick fills response on success and error on failure, so only the matching one may be
        // read below.
        const bool ok = result.TryPick(response, error);
        if (c.failureName.empty()) {
            ASSERT_TRUE(ok) << error->ToString();
            EXPECT_EQ(response.Status.IsDone, c.done);
            EXPECT_EQ(response.Status.status, c.reply[0]);
            EXPECT_EQ(response.Data, c.data);
        } else {
            ASSERT_FALSE(ok);
            EXPECT_EQ(error->Name, c.failureName);
            EXPECT_EQ(error->Message, c.failureMessage);
            EXPECT_EQ(error->Type, Libraries::FailureType::Error);
        }
    }
}

TEST(ParseResponse, FailureKindsAreTheirClasses) {
    // Callers can tell the two kinds apart by class as well as by name.
    auto unit = Command::ParseResponse({0x02, 0x02}, 11, 36);
    EXPECT_NE(dynamic_cast<UnitError*>(unit.AsError().get()), nullptr);
    auto sum = Command::ParseResponse({0x01, 0x05}, 2, 1);
    EXPECT_NE(dynamic_cast<DeviceServiceError*>(sum.AsError().get()), nullptr);
}

TEST(CommandStatus, DecodesEveryBitAndKeepsTheRawByte) {
    for (int raw = 0; raw < 256; ++raw) {
        const CommandStatus s(static_cast<uint8_t>(raw), true);
        // Listed from bit 0 to bit 7; the loop relies on this order.
        const bool bits[] = {s.IsDone, s.IsError, s.IsLaserOn, s.IsCentralPointInZone,
                             s.IsRedLedOn, s.IsGreenLedOn, s.IsOverflow, s.IsMarkerNormal};
        for (int b = 0; b < 8; ++b) EXPECT_EQ(bits[b], ((raw >> b) & 1) != 0) << raw << " bit " << b;
        EXPECT_EQ(s.status, raw);
    }
}

TEST(CommandStatus, TextFormsAndMocks) {
    // 0x85 is 10000101, so bits 0, 2 and 7 are set. With false as the second argument, only the
    // two lowest flags are printed and the binary number is not padded.
    EXPECT_EQ(CommandStatus(0x85, true).ToString(),
              "STS: 10000101 -> DONE: True, ERROR: False, IS_LASER_ON: True, CENTRAL_POSITION: False, "
              "RED_LED: False, GREEN_LED: False, OVERFLOW: False, MARKER_NORMAL: True");
    EXPECT_EQ(CommandStatus(0x03, false).ToString(), "STS: 11 -> DONE: True, ERROR: True");
    EXPECT_EQ(CommandStatus(0, false).ToString(), "STS: 0 -> DONE: False, ERROR: False");

    const auto mock = CommandStatus::MockStatus();
    EXPECT_TRUE(mock.IsUnit());
    EXPECT_TRUE(mock.IsDone && mock.IsLaserOn && mock.IsCentralPointInZone && mock.IsRedLedOn && mock.IsMarkerNormal);
    EXPECT_FALSE(mock.IsError || mock.IsGreenLedOn || mock.IsOverflow);
    // The mock sets its flags directly, so the raw byte does not match them.
    EXPECT_EQ(mock.status, 0);

    // Every source bit is set, yet the max-points and timeout flags stay false and the raw byte is
    // not carried over.
    const auto measure = CommandStatus(0xFF, true).ToMeasureStatus();
    EXPECT_TRUE(measure.IsCentralPointInZone && measure.IsOverflow && measure.IsMarkerNormal);
    EXPECT_FALSE(measure.IsMaxPoints || measure.IsTimeout);
    EXPECT_EQ(measure.status, 0);
}

TEST(UnitError, AttachUnitTypePutsTheTypeNameInFront) {
    UnitError error("m", Libraries::FailureType::Error);
    // The failure starts out named Unit; the type name is added in front of that.
    error.AttachUnitType(AoDeviceType::Aom);
    EXPECT_EQ(error.Name, "AomUnit");
}

}  // namespace
}  // namespace DeviceLink
