// The measure exchange and its accumulation-time control, against the emulator.
#include <gtest/gtest.h>

#include <set>

#include "device/link/accumulation_time.h"
#include "device/link/device_commands.h"
#include "tests/device/link/device_commands_fixture.h"

namespace DeviceLinkTest {
namespace {

using DeviceLink::DeviceCommands;
using DeviceLink::MeasureSettings;
using Emulator::UnitFault;

// The tests judge a run by the frames the connection recorded as well as by its result, because
// the accumulation times sent show how many exchanges took place and how each time was derived
// from the last.
class MeasureTest : public DeviceCommandsTest {
protected:
    // Accumulation time carried by each measure frame written to the unit.
    static std::vector<uint32_t> AccsSent(const EmulatedConnection& on, AoDeviceType type = AoDeviceType::Aos) {
        std::vector<uint32_t> accs;
        for (const auto& f : on.Writes(type)) {
            // The time sits in bytes 3 and 4, low byte first: 1000 is 0x03E8, sent as E8 03. Each
            // write counts, so a frame sent twice would show up as two equal times.
            if (f.size() == 7 && f[1] == 36) accs.push_back(static_cast<uint32_t>(f[3] | (f[4] << 8)));
        }
        return accs;
    }
    // Replies to these writes come without the marker-normal bit.
    static void WithoutMarkerAt(EmulatedConnection& on, std::set<int> writes) {
        // The set is captured by value because the listener runs long after this helper has
        // returned. Clearing 0x80 takes away the marker bit and leaves the other status bits as
        // the emulator set them.
        on.Tamper = [writes](AoDeviceType, int index, std::vector<Bytes>& n) {
            if (writes.count(index) && !n.empty()) SetStatus(n[0], static_cast<uint8_t>(n[0][0] & 0x7F));
        };
    }
    // The pairing is crossed: a unit with newUnit true goes through CalculateAccumulationTimeOld.
    // The cast keeps the low 16 bits, which is what the frame carries.
    static uint32_t Next(bool newUnit, uint8_t level, uint32_t acc) {
        return newUnit ? ArvixOpticAlgorithms::CalculateAccumulationTimeOld(level, static_cast<uint16_t>(acc))
                       : ArvixOpticAlgorithms::CalculateAccumulationTimeNew(level, static_cast<uint16_t>(acc));
    }
};

// One scripted run. levels holds the light level of each reply in order, withoutMarker the write
// indexes, counted from 0, whose replies lose the marker bit, and exchanges the number of measure
// frames expected.
struct SequenceCase {
    const char* name;
    bool newUnit;
    bool recalculate;
    bool strict;
    std::vector<uint8_t> levels;
    std::set<int> withoutMarker;
    // Expected outcome.
    size_t exchanges;
    const char* failureName;  // null: a reading
    // Which time comes back: the one sent for the last reply, or the one computed from it.
    bool computedAfterLast;
};

TEST_F(MeasureTest, SequencesEndAsTabled) {
    // A level outside the window of its mode costs one more exchange, up to five. In the first
    // case 40 and 80 are below the plain minimum of 100, so 150 is the third reading. After five
    // refusals the modes differ: plain fails on saturated levels and returns a newly computed time
    // on dim ones, while recalculating returns the last reading with the time it was taken at.
    const SequenceCase cases[] = {
        {"plain, 40 80 150", true, false, false, {40, 80, 150}, {}, 3, nullptr, false},
        {"plain, old unit, 40 80 150", false, false, false, {40, 80, 150}, {}, 3, nullptr, false},
        {"plain, five saturated", true, false, false, {255, 255, 255, 255, 255}, {}, 5, "AccumulationTimeError", false},
        {"plain, five dim", true, false, false, {50, 50, 50, 50, 50}, {}, 5, nullptr, true},
        {"plain, old unit, five dim", false, false, false, {50, 50, 50, 50, 50}, {}, 5, nullptr, true},
        {"plain ignores the marker", true, false, false, {150}, {0}, 1, nullptr, false},
        {"strict, 170 without marker then 170", true, true, true, {170, 170}, {0}, 2, nullptr, false},
        {"recalculating, five rejected", true, true, false, {50, 60, 70, 80, 90}, {}, 5, nullptr, false},
        {"recalculating, old unit, five rejected", false, true, false, {250, 240, 230, 225, 221}, {}, 5, nullptr, false},
        {"recalculating, accepted at once", true, true, false, {150}, {}, 1, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new emulator and connection for each case keep queued levels and recorded writes from
        // leaking into the next. The scope is declared after the link, so it ends before the link
        // it refers to is destroyed.
        Emulator::UnitEmulator emulator(Emulator::EmulatedUnitType::Aos);
        EmulatedConnection caseLink(aomUnit, emulator);
        DeviceLink::ScopedConnectionService scope(caseLink);
        WithoutMarkerAt(caseLink, c.withoutMarker);
        emulator.State.QueuedLevels.assign(c.levels.begin(), c.levels.end());
        TestUnit unit(AoDeviceType::Aos, c.newUnit);

        const uint32_t start = 1000;
        auto r = Run(DeviceCommands::Measure(unit, MeasureSettings{}, start, c.recalculate, c.strict));

        std::vector<uint32_t> expectedAccs{start};
        // The last reply leads to no further frame, so the loop stops one short. With three
        // exchanges the list is 1000, the time computed from level 40, and the time computed from
        // that one and level 80.
        for (size_t i = 0; i + 1 < c.exchanges; ++i) expectedAccs.push_back(Next(c.newUnit, c.levels[i], expectedAccs.back()));
        EXPECT_EQ(AccsSent(caseLink), expectedAccs);

        if (c.failureName) {
            ASSERT_FALSE(r.IsOk());
            EXPECT_EQ(r.AsError()->Name, c.failureName);
            EXPECT_EQ(r.AsError()->Message,
                      "Can't do measure with overflowed indicator, please increase distance between units");
            EXPECT_EQ(r.AsError()->Type, Libraries::FailureType::Warning);
            // A failed run holds no reading, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(r.IsOk()) << r.AsError()->ToString();
        const auto& [reply, acc, flag] = r.Unwrap();
        const uint8_t last = c.levels[c.exchanges - 1];
        EXPECT_EQ(reply.Data.MLevel, last);
        // When the time was computed after the last reply, it was never sent to the unit, so it is
        // one step beyond the last entry of expectedAccs.
        EXPECT_EQ(acc, c.computedAfterLast ? Next(c.newUnit, last, expectedAccs.back()) : expectedAccs.back());
        EXPECT_EQ(flag, c.recalculate);
    }
}

TEST_F(MeasureTest, AcceptanceWindowsAreInclusive) {
    struct Case {
        bool recalculate, strict;
        uint8_t level;
        bool accepted;
    };
    // Each window is probed on both sides of both limits: 101 to 219 when recalculating, 161 to
    // 179 when strict, 100 to 254 when plain.
    const Case cases[] = {
        {true, false, 100, false}, {true, false, 101, true}, {true, false, 219, true}, {true, false, 220, false},
        {true, true, 160, false},  {true, true, 161, true},  {true, true, 179, true},  {true, true, 180, false},
        {false, false, 99, false}, {false, false, 100, true}, {false, false, 254, true}, {false, false, 255, false},
    };
    for (const auto& c : cases) {
        Emulator::UnitEmulator emulator(Emulator::EmulatedUnitType::Aos);
        EmulatedConnection caseLink(aomUnit, emulator);
        DeviceLink::ScopedConnectionService scope(caseLink);
        // 170 lies inside all three windows, so a refused first level costs exactly one more
        // exchange and the frame count alone tells whether it was accepted.
        emulator.State.QueuedLevels = {c.level, 170};
        auto r = Run(DeviceCommands::Measure(aos, MeasureSettings{}, 1000, c.recalculate, c.strict));
        ASSERT_TRUE(r.IsOk());
        EXPECT_EQ(AccsSent(caseLink).size(), c.accepted ? 1u : 2u)
            << "level " << int(c.level) << (c.recalculate ? (c.strict ? " strict" : " recalculating") : " plain");
    }
}

TEST_F(MeasureTest, TheMeasureFrameCarriesTheLow16BitsAndTheSettingsByte) {
    aosUnit.State.QueuedLevels = {170};
    ASSERT_TRUE(Run(DeviceCommands::Measure(aos, MeasureSettings{false, true, true}, 0x12345, false, false)).IsOk());
    // 0x12345 is cut to 0x2345 and goes out as 45 23. The second and third settings flags together
    // make 0x06.
    EXPECT_EQ(link.Writes(AoDeviceType::Aos).back(), Frame(0x84, 36, {0x45, 0x23, 0x06}));
}

// The unit only ever sees the low 16 bits of the time, so the next time is worked out from those.
TEST_F(MeasureTest, ATimeBeyondSixteenBitsIsRetunedFromTheBitsThatWereSent) {
    for (bool newUnit : {false, true}) {
        SCOPED_TRACE(newUnit ? "new unit" : "old unit");
        Emulator::UnitEmulator emulator(Emulator::EmulatedUnitType::Aos);
        EmulatedConnection caseLink(aomUnit, emulator);
        DeviceLink::ScopedConnectionService scope(caseLink);
        // 85 is below the plain minimum and forces one retuning; 170 then ends the run.
        emulator.State.QueuedLevels = {85, 170};
        TestUnit unit(AoDeviceType::Aos, newUnit);
        const uint32_t start = 0x11170;  // 4464 in the low 16 bits
        auto r = Run(DeviceCommands::Measure(unit, MeasureSettings{}, start, false, false));
        ASSERT_TRUE(r.IsOk()) << r.AsError()->ToString();
        // 4464 x 170 / 85 (exposure-scaled on the new units).
        const uint32_t second = newUnit ? 8936u : 8928u;
        EXPECT_EQ(AccsSent(caseLink), (std::vector<uint32_t>{4464u, second}));
        // The frames alone can't settle this for the old unit: doubling the full 70000 gives
        // 140000, whose low 16 bits are 8928 too. The returned time tells the two apart.
        EXPECT_EQ(std::get<1>(r.Unwrap()), second);
    }
}

TEST_F(MeasureTest, AReadingIsDecodedFromTheUnitsState) {
    aosUnit.State.AngleDeg = 200;
    aosUnit.State.LaserMm = -2.5;
    aosUnit.State.InclinometerZ = -40;
    aosUnit.State.QueuedLevels = {170};
    auto r = Run(DeviceCommands::Measure(aos, MeasureSettings{}, 1000, true, true));
    const auto& [reply, acc, flag] = r.Unwrap();
    // The position is shifted by 14 and scaled by 1000: (-2.5 + 14) x 1000 = 11500.
    EXPECT_EQ(reply.Data.Center, 11500);
    EXPECT_EQ(reply.Data.Z(), -40);
    EXPECT_NEAR(reply.Data.Angle(aos.descriptor), 200.0, 0.12);
    EXPECT_TRUE(reply.Status.IsMarkerNormal);
    EXPECT_FALSE(reply.Status.IsCentralPointInZone);
    EXPECT_EQ(acc, 1000u);
}

// The emulator's light level follows the accumulation time, so the control loop converges.
TEST_F(MeasureTest, TheLevelConvergesOnADimUnit) {
    // At this rate the strict window of 161 to 179 needs a time between about 5370 and 5960.
    aosUnit.State.LevelPerAccumulationTime = 0.03;  // 1000 gives level 30
    auto r = Run(DeviceCommands::Measure(aos, MeasureSettings{}, 1000, true, true));
    ASSERT_TRUE(r.IsOk());
    const auto& [reply, acc, flag] = r.Unwrap();
    EXPECT_GE(reply.Data.MLevel, 161);
    EXPECT_LE(reply.Data.MLevel, 179);
    // Fewer than five frames means the run ended on an accepted level and did not just use up its
    // exchanges.
    EXPECT_LT(AccsSent(link).size(), 5u);
    EXPECT_EQ(acc, AccsSent(link).back());
}

TEST_F(MeasureTest, ExchangeFailuresAreRetriedUpToFiveExchanges) {
    // The fault persists, so no attempt can succeed and the run has to reach its limit. A refusal
    // by the unit is retried, unlike a lost link.
    aosUnit.SetPersistentFault(UnitFault::ErrorBit);
    auto r = Run(DeviceCommands::Measure(aos, MeasureSettings{}, 1000, true, false));
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.AsError()->Name, "Unit");
    // Five exchanges of three attempts each.
    EXPECT_EQ(link.Writes(AoDeviceType::Aos).size(), 15u);
}

TEST_F(MeasureTest, AWrongSizedReadingIsMeasuredAgain) {
    link.Tamper = [](AoDeviceType, int index, std::vector<Bytes>& n) {
        // Just the first reply is shortened, so the repeated exchange can succeed.
        if (index != 0) return;
        n[0].erase(n[0].begin() + 9);  // 8 data bytes
        SetStatus(n[0], n[0][0]);
    };
    // One level for the spoiled reply and one for the repeat.
    aosUnit.State.QueuedLevels = {170, 170};
    auto r = Run(DeviceCommands::Measure(aos, MeasureSettings{}, 1000, false, false));
    ASSERT_TRUE(r.IsOk()) << r.AsError()->ToString();
    EXPECT_EQ(AccsSent(link).size(), 2u);
}

TEST_F(MeasureTest, ALostLinkEndsTheRunAfterOneExchange) {
    aosUnit.InjectFault(UnitFault::LostLink);
    auto r = Run(DeviceCommands::Measure(aos, MeasureSettings{}, 1000, true, true));
    ASSERT_FALSE(r.IsOk());
    EXPECT_TRUE(DeviceLink::IsConnectionError(r.AsError()));
    // Neither the attempts within an exchange nor the further exchanges are used once the
    // connection is gone.
    EXPECT_EQ(link.Writes(AoDeviceType::Aos).size(), 1u);
}

}  // namespace
}  // namespace DeviceLinkTest
