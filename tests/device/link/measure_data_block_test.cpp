// Downloading a 604-byte block gathered from several notifications.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "device/link/device_commands.h"
#include "tests/device/link/device_commands_fixture.h"

namespace DeviceLinkTest {
namespace {

using DeviceLink::DeviceCommands;
using Emulator::UnitFault;

class MeasureDataBlockTest : public DeviceCommandsTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 70; ++i) {
            aomUnit.State.RecordedPoints.push_back({i * 1.5, -3.0 + i * 0.05, static_cast<uint8_t>(100 + i),
                                                    static_cast<uint16_t>(2000 + i)});
        }
    }
    void ExpectBlock(const DeviceLink::DeviceCommands::P<FinalMeasureDataPackage>& r, uint8_t id, size_t count) {
        ASSERT_TRUE(r.IsOk()) << r.AsError()->ToString();
        const auto& package = r.Unwrap().Data;
        EXPECT_TRUE(r.Unwrap().Status.IsDone);
        EXPECT_EQ(package.PackageId, id);
        EXPECT_EQ(package.DataCount, count);
        // Every one of the 50 records is decoded, whatever the count says.
        ASSERT_EQ(package.Data.size(), 50u);
        for (size_t k = 0; k < count; ++k) {
            const auto& point = aomUnit.State.RecordedPoints[id * 50 + k];
            const auto& record = package.Data[k];
            EXPECT_NEAR(std::remainder(record.Angle(aom.descriptor) - point.AngleDeg, 360.0), 0.0, 0.12);
            EXPECT_EQ(record.Center, static_cast<int16_t>(std::lround((point.LaserMm + 14) * 1000)));
            EXPECT_EQ(record.MLevel, point.Level);
            EXPECT_EQ(record.Distance, point.Distance);
        }
        for (size_t k = count; k < 50; ++k) EXPECT_EQ(package.Data[k].MLevel, 0);
    }
};

TEST_F(MeasureDataBlockTest, ABlockIsGatheredFromTheNotificationsOfTheMtu) {
    struct Case {
        int mtu;
        size_t notifications;
    };
    // Outlives the loop: the listener stays installed for the later downloads.
    size_t seen = 0;
    for (const Case c : {Case{180, 4}, Case{23, 31}, Case{700, 1}}) {
        SCOPED_TRACE(c.mtu);
        aomUnit.SetMtu(c.mtu);
        seen = 0;
        link.Tamper = [&seen](AoDeviceType, int, std::vector<Bytes>& n) { seen = n.size(); };
        ExpectBlock(Run(DeviceCommands::GetMeasureData(aom, 0, 604)), 0, 50);
        EXPECT_EQ(seen, c.notifications);
    }
    ExpectBlock(Run(DeviceCommands::GetMeasureData(aom, 1, 604)), 1, 20);
    ExpectBlock(Run(DeviceCommands::GetMeasureData(aom, 2, 604)), 2, 0);
}

// Each attempt has its own buffer: what a failed attempt gathered does not spoil the next.
TEST_F(MeasureDataBlockTest, ARetriedBlockSucceeds) {
    struct Case {
        const char* name;
        std::function<void(std::vector<Bytes>&)> spoilFirst;
        int64_t minMs;
    };
    const Case cases[] = {
        // 177 + 177 + 73 bytes arrive: never complete, the attempt times out.
        {"a notification lost", [](std::vector<Bytes>& n) { n.erase(n.begin() + 2); }, 5000},
        // A whole block whose sum is wrong: refused at once.
        {"a corrupted block", [](std::vector<Bytes>& n) { n[1][10] ^= 0xFF; }, 0},
        // The first notification delivered twice: the block fills early with a wrong sum.
        {"a duplicated notification", [](std::vector<Bytes>& n) { n.insert(n.begin(), n.front()); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Emulator::UnitEmulator emulator(Emulator::EmulatedUnitType::Aom);
        emulator.State.RecordedPoints = aomUnit.State.RecordedPoints;
        EmulatedConnection caseLink(emulator, aosUnit);
        DeviceLink::ScopedConnectionService scope(caseLink);
        caseLink.Tamper = [&c](AoDeviceType, int index, std::vector<Bytes>& n) {
            if (index == 0) c.spoilFirst(n);
        };
        const int64_t start = clock.NowMs();
        ExpectBlock(Run(DeviceCommands::GetMeasureData(aom, 0, 604)), 0, 50);
        EXPECT_EQ(caseLink.Writes(AoDeviceType::Aom).size(), 2u);
        EXPECT_GE(completedAtMs - start, c.minMs);
        EXPECT_LT(completedAtMs - start, c.minMs + 500);
    }
}

TEST_F(MeasureDataBlockTest, TheUnitsRefusalEndsEachAttemptAtOnce) {
    aomUnit.SetPersistentFault(UnitFault::ErrorBit);
    auto r = Run(DeviceCommands::GetMeasureData(aom, 0, 604));
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.AsError()->Message, "Wrong checksum or command(29). Check command and try again");
    EXPECT_EQ(link.Writes(AoDeviceType::Aom).size(), 3u);
    EXPECT_LT(completedAtMs, 1000);
}

// A block reply names its block: one of another block (an answer to an earlier request) is never
// taken for the block asked for, and a bare status sent unasked does not start a block.
TEST_F(MeasureDataBlockTest, OnlyTheBlockAskedForIsTaken) {
    link.Tamper = [](AoDeviceType, int writeIndex, std::vector<Bytes>& n) {
        if (writeIndex == 0) {
            n.front()[1] = 1;  // the first answer names block 1
        } else {
            n.insert(n.begin(), Bytes{0x01, 0x01});  // a stray status ahead of the block
        }
    };
    auto r = Run(DeviceCommands::GetMeasureData(aom, 0, 604));
    ExpectBlock(r, 0, 50);
    EXPECT_EQ(link.Writes(AoDeviceType::Aom).size(), 2u) << "the wrong block is no answer: asked again";
    EXPECT_GE(completedAtMs, 5000);
}

TEST_F(MeasureDataBlockTest, ALostLinkDuringTheBlockEndsAtOnce) {
    aomUnit.InjectFault(UnitFault::LostLink);
    auto r = Run(DeviceCommands::GetMeasureData(aom, 0, 604));
    ASSERT_FALSE(r.IsOk());
    EXPECT_TRUE(DeviceLink::IsConnectionError(r.AsError()));
    EXPECT_EQ(link.Writes(AoDeviceType::Aom).size(), 1u);
}

TEST_F(MeasureDataBlockTest, TheTwoUnitsDownloadAtTheSameTime) {
    aosUnit.State.RecordedPoints.assign(10, Emulator::EmulatedPoint{90, 1, 150, 7});
    auto m = DeviceCommands::GetMeasureData(aom, 0, 604);
    auto s = DeviceCommands::GetMeasureData(aos, 0, 604);
    ASSERT_TRUE(clock.RunUntil(m, 1000));
    ASSERT_TRUE(clock.RunUntil(s, 1000));
    ExpectBlock(m.Result(), 0, 50);
    ASSERT_TRUE(s.Result().IsOk());
    EXPECT_EQ(s.Result().Unwrap().Data.DataCount, 10);
}

}  // namespace
}  // namespace DeviceLinkTest
