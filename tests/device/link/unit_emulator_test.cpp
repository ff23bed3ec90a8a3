// The emulator itself, driven with hand-written frames.
#include "tests/support/emulator/unit_emulator.h"

#include <gtest/gtest.h>

namespace Emulator {
namespace {

// Adds the bytes in [from, to) and keeps the low eight bits. For example 0x89 + 65 + 3 = 205,
// which is 0xCD.
uint8_t SumOf(const Bytes& b, size_t from, size_t to) {
    unsigned s = 0;
    for (size_t i = from; i < to; ++i) s += b[i];
    return static_cast<uint8_t>(s);
}

// The size check comes first because size() - 1 and back() need a non-empty reply. A reply's sum
// includes its first byte, whereas a request's sum skips the address byte.
bool WellFormed(const Bytes& reply) { return reply.size() >= 2 && SumOf(reply, 0, reply.size() - 1) == reply.back(); }

Bytes Whole(const std::vector<Bytes>& notifications) {
    Bytes all;
    for (const auto& n : notifications) all.insert(all.end(), n.begin(), n.end());
    return all;
}

// A request is the unit's address (0x84 for AOS, 0x83 for AOM), the opcode, the payload length,
// the payload and the sum of everything after the address.
const Bytes STATUS_TO_AOS{0x84, 0x01, 0x00, 0x01};
// Bit 0, Done, is clear in the first byte; the second byte is its sum.
const Bytes REFUSAL{0x02, 0x02};

TEST(UnitEmulator, RefusesFramesItCannotTakeAndIgnoresTheOtherUnits) {
    UnitEmulator unit(EmulatedUnitType::Aos);
    struct Case {
        const char* name;
        Bytes frame;
    };
    // The last frame has a matching length and a right sum, 0x24 + 0x01 + 0x05 = 0x2A. It is
    // refused because opcode 0x24 takes three payload bytes, as in the measure test below.
    const Case refused[] = {
        {"bad sum", {0x84, 0x01, 0x00, 0x02}},
        {"unknown opcode", {0x84, 0x63, 0x00, 0x63}},
        {"length byte disagrees", {0x84, 0x09, 0x03, 0x34, 0x12, 0x50}},
        {"too short", {0x84, 0x01}},
        {"wrong payload size for the opcode", {0x84, 0x24, 0x01, 0x05, 0x2A}},
    };
    for (const auto& c : refused) EXPECT_EQ(unit.OnWrite(c.frame), std::vector<Bytes>{REFUSAL}) << c.name;
    EXPECT_TRUE(unit.OnWrite({0x83, 0x01, 0x00, 0x01}).empty());
    EXPECT_TRUE(unit.OnWrite({}).empty());
    // The five refused frames are recorded; the one for the other unit and the empty write are
    // not.
    EXPECT_EQ(unit.ReceivedFrames().size(), 5u);
    auto status = unit.OnWrite(STATUS_TO_AOS);
    ASSERT_EQ(status.size(), 1u);
    ASSERT_EQ(status[0].size(), 2u);
    EXPECT_TRUE(WellFormed(status[0]));
    // Done, and the detector's bits: marker found, spot in the central zone.
    EXPECT_EQ(status[0][0], 0x89);
}

// The frames carry the AOM address and right sums, so neither explains a refusal.
TEST(UnitEmulator, OldFirmwareRefusesTheNewerCommands) {
    UnitEmulator unit(EmulatedUnitType::Aom);
    unit.State.FirmwareByte0 = 40;
    EXPECT_EQ(unit.OnWrite({0x83, 0x2B, 0x00, 0x2B}), std::vector<Bytes>{REFUSAL});
    EXPECT_EQ(unit.OnWrite({0x83, 0xFE, 0x00, 0xFE}), std::vector<Bytes>{REFUSAL});
    EXPECT_EQ(unit.OnWrite({0x83, 0x29, 0x01, 0x02, 0x2C}), std::vector<Bytes>{REFUSAL});
    // The battery word is there for every unit.
    auto battery = unit.OnWrite({0x83, 0x0D, 0x00, 0x0D});
    ASSERT_EQ(battery.size(), 1u);
    EXPECT_EQ(battery[0].size(), 4u);
}

TEST(UnitEmulator, LongRepliesAreSplitToTheMtu) {
    UnitEmulator unit(EmulatedUnitType::Aos);
    unit.State.RecordedPoints.assign(50, EmulatedPoint{10, 0, 170, 0});
    const Bytes request{0x84, 0x29, 0x02, 0x04, 0x00, 0x2F};
    struct Case {
        int mtu;
        std::vector<size_t> sizes;
    };
    // Three bytes of each MTU go to the protocol header, so 180 leaves 177: three full parts make
    // 531 and the last carries 604 - 531 = 73. At 1000 the block fits in one part.
    for (const Case& c : {Case{180, {177, 177, 177, 73}}, Case{247, {244, 244, 116}}, Case{1000, {604}}}) {
        unit.SetMtu(c.mtu);
        auto notifications = unit.OnWrite(request);
        std::vector<size_t> sizes;
        for (const auto& n : notifications) sizes.push_back(n.size());
        EXPECT_EQ(sizes, c.sizes) << c.mtu;
        const Bytes block = Whole(notifications);
        ASSERT_TRUE(WellFormed(block));
        EXPECT_EQ(block[1], 0);   // block id
        EXPECT_EQ(block[2], 50);  // count
    }
}

TEST(UnitEmulator, NamedFaultsShapeTheAnswer) {
    UnitEmulator unit(EmulatedUnitType::Aos);
    // Faults queue up, and each write below uses one in this order.
    unit.InjectFault(UnitFault::WrongChecksum);
    unit.InjectFault(UnitFault::NoDoneBit);
    unit.InjectFault(UnitFault::ErrorBit);
    unit.InjectFault(UnitFault::StrayNotification);
    unit.InjectFault(UnitFault::NoReply);

    auto wrong = unit.OnWrite(STATUS_TO_AOS);
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_FALSE(WellFormed(wrong[0]));

    auto notDone = unit.OnWrite(STATUS_TO_AOS);
    ASSERT_EQ(notDone.size(), 1u);
    EXPECT_TRUE(WellFormed(notDone[0]));
    // The sum is right although Done is clear, so a caller must check both.
    EXPECT_EQ(notDone[0][0] & 1, 0);

    EXPECT_EQ(unit.OnWrite(STATUS_TO_AOS), std::vector<Bytes>{REFUSAL});

    auto stray = unit.OnWrite(STATUS_TO_AOS);
    ASSERT_EQ(stray.size(), 2u);
    // The stray bytes are themselves well formed with Done set, so the checksum alone cannot
    // expose them.
    EXPECT_EQ(stray[1], (Bytes{0x01, 0x01}));

    EXPECT_TRUE(unit.OnWrite(STATUS_TO_AOS).empty());
    // Faults spent: a plain answer again.
    EXPECT_EQ(unit.OnWrite(STATUS_TO_AOS).size(), 1u);
}

TEST(UnitEmulator, LateRepliesAreHeldAndLostLinksStayDown) {
    UnitEmulator unit(EmulatedUnitType::Aos);
    unit.InjectFault(UnitFault::LateReply);
    EXPECT_TRUE(unit.OnWrite({0x84, 0x1B, 0x00, 0x1B}).empty());
    // Taking the held reply also empties the store, so a second call returns nothing.
    auto late = unit.TakeLateNotifications();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0], (Bytes{0x89, 65, 3, 0xCD}));
    EXPECT_TRUE(unit.TakeLateNotifications().empty());

    // Unlike the other faults, this one outlasts the write that triggers it: the unit stays silent
    // until RestoreLink.
    unit.InjectFault(UnitFault::LostLink);
    EXPECT_TRUE(unit.OnWrite(STATUS_TO_AOS).empty());
    EXPECT_TRUE(unit.IsLinkLost());
    EXPECT_TRUE(unit.OnWrite(STATUS_TO_AOS).empty());
    unit.RestoreLink();
    EXPECT_EQ(unit.OnWrite(STATUS_TO_AOS).size(), 1u);

    // Turning off answers, then the link goes.
    EXPECT_EQ(unit.OnWrite({0x84, 0x1A, 0x00, 0x1A}).size(), 1u);
    EXPECT_TRUE(unit.State.PoweredOff);
    EXPECT_TRUE(unit.IsLinkLost());
}

TEST(UnitEmulator, MeasureReplyFollowsTheAccumulationTime) {
    UnitEmulator unit(EmulatedUnitType::Aos);
    unit.State.LaserMm = 0.2;
    struct Case {
        uint16_t acc;
        uint8_t level;
        uint8_t statusBits;  // marker, central, overflow
    };
    // The level grows with the accumulation time: 100 gives 17 and 1000 gives 170. 2000 would give
    // 340, so it is held at 255 and the overflow bit is set; at 17 none of the three bits is set.
    for (const Case& c : {Case{1000, 170, 0x88}, Case{100, 17, 0x00}, Case{2000, 255, 0x40}}) {
        // The time travels low byte first. For 1000 the bytes are 0xE8 and 0x03, and the sum 0x112
        // is cut to 0x12.
        const Bytes frame{0x84, 0x24, 0x03, static_cast<uint8_t>(c.acc & 0xFF), static_cast<uint8_t>(c.acc >> 8), 0x00,
                          static_cast<uint8_t>(0x24 + 0x03 + (c.acc & 0xFF) + (c.acc >> 8))};
        auto reply = unit.OnWrite(frame);
        ASSERT_EQ(reply.size(), 1u);
        ASSERT_EQ(reply[0].size(), 11u);
        EXPECT_TRUE(WellFormed(reply[0]));
        EXPECT_EQ(reply[0][1], c.level) << c.acc;
        // The mask 0xC8 keeps the three detector bits and drops the others, Done among them.
        EXPECT_EQ(reply[0][0] & 0xC8, c.statusBits) << c.acc;
        // Raw spot word: 28672 - 14200.
        EXPECT_EQ(reply[0][2] | (reply[0][3] << 8), 14472);
    }
}

}  // namespace
}  // namespace Emulator
