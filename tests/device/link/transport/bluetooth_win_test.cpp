/*
 * Runs BluetoothWin against a fake BLE library and a clock the test moves by hand, from scan
 * through connect, subscribe and write to disconnect. A test queues devices or records in the
 * library, lets frames run, then checks what reached the callbacks, what was sent and what was
 * logged. The library knows a unit by its device id, while callers use a key made from its
 * address, so many checks follow one unit across both names. The order is scan, connect,
 * subscribe; SubscribedPairTest goes through it for two units before each of its tests.
 */
#include "device/link/transport/bluetooth_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/fake_clock.h"
#include "platform/core/log.h"
#include "tests/support/ble/fake_ble_win_library.h"
#include "tests/support/emulator/unit_emulator.h"

using namespace DeviceLink;
using BleEmulation::FakeBleWinLibrary;
using platform::FakeClock;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an update that passes the scan filter as far as its flags go. Each state has a value and
// an "updated" flag, so a test can clear just one of them and see the device left out.
BleWinDeviceUpdate Present(std::string id, std::string address, std::string name) {
    BleWinDeviceUpdate d;
    d.Id = std::move(id);
    d.Address = std::move(address);
    d.Name = std::move(name);
    d.IsPresent = true;
    d.IsPresentUpdated = true;
    d.IsConnectable = true;
    d.IsConnectableUpdated = true;
    return d;
}

class BluetoothWinTest : public ::testing::Test {
protected:
    // The ids go in without braces; the checks on service and characteristic ids below expect them
    // with braces. The members' order matters here: win takes the library, so library has to be
    // declared before it.
    BluetoothWinTest() : win(library) { win.Initialize("2456e1b9-26e2-8f83-e744-f34f01e9d701", "2456e1b9-26e2-8f83-e744-f34f01e9d703"); }

    // Scans the queued devices and connects the ones handed on.
    std::vector<std::pair<std::string, std::string>> ScanAll() {
        std::vector<std::pair<std::string, std::string>> found;
        // The callback writes to the local list by reference, so the scan has to be over before
        // this method returns. That is why it is stopped, given one more frame and checked for
        // completion.
        auto scan = win.ScanForPeripherial([&](const std::string& key, const std::string& name) { found.emplace_back(key, name); });
        clock.RunFrames(10);
        win.StopScan();
        clock.Tick();
        EXPECT_TRUE(scan.IsCompleted());
        return found;
    }

    FakeClock clock;
    FakeBleWinLibrary library;
    BluetoothWin win;
};

TEST_F(BluetoothWinTest, InitializeWrapsTheIdsInBracesAndTurnsTheLogOff) {
    EXPECT_FALSE(library.LogEnabled);
    auto data = win.CreateBLEData("dev-1");
    EXPECT_EQ(data.ServiceUuid, "{2456e1b9-26e2-8f83-e744-f34f01e9d701}");
    EXPECT_EQ(data.CharacteristicUuid, "{2456e1b9-26e2-8f83-e744-f34f01e9d703}");
    EXPECT_EQ(data.DeviceId, "dev-1");
    EXPECT_EQ(data.Size, 0);
    EXPECT_EQ(win.GetLogPath(), library.LogPath);
}

TEST_F(BluetoothWinTest, ScanHandsOnPresentUnitsByTheirNormalisedKey) {
    platform::Log::ScopedCapture log;
    // The five devices that follow the first each test one rule: not present, presence not
    // updated, a name with neither AOM nor AOS, an address shorter than 17 characters, and a good
    // one. The last is queued twice and must be handed on once.
    auto notPresent = Present("id-2", "aa:bb:cc:dd:ee:02", "AOS 2");
    notPresent.IsPresent = false;
    auto notUpdated = Present("id-3", "aa:bb:cc:dd:ee:03", "AOS 3");
    notUpdated.IsPresentUpdated = false;
    library.QueueDevice(Present("id-1", "BluetoothLE#BluetoothLE00:11:22:33:44:55-aa:bb:cc:dd:ee:01", "AOM 1"));
    library.QueueDevice(notPresent);
    library.QueueDevice(notUpdated);
    library.QueueDevice(Present("id-4", "aa:bb:cc:dd:ee:04", "Keyboard"));
    library.QueueDevice(Present("id-5", "short:addr", "AOS 5"));
    library.QueueDevice(Present("id-6", "aa:bb:cc:dd:ee:06", "AOS 6"));
    library.QueueDevice(Present("id-6", "aa:bb:cc:dd:ee:06", "AOS 6"));  // reported again
    auto found = ScanAll();
    const std::vector<std::pair<std::string, std::string>> expected = {{"AABBCCDDEE01", "AOM 1"},
                                                                       {"AABBCCDDEE06", "AOS 6"}};
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(library.Scanning);
    EXPECT_TRUE(log.Contains("AOM 1 presentUpdated=True present=True connectableUpdated=True connectable=True"));
    EXPECT_TRUE(log.Contains("AOS 6 id=id-6 address=aa:bb:cc:dd:ee:06"));
    EXPECT_TRUE(log.Contains("AABBCCDDEE06:id-6 already added: True"));
    EXPECT_TRUE(log.Contains("ADDEDAOM 1: AABBCCDDEE01(BluetoothLE#BluetoothLE00:11:22:33:44:55-aa:bb:cc:dd:ee:01)"));
    // The repeated id-6 is logged as "already added" in lower case, so it does not count here: two
    // units, two entries.
    EXPECT_EQ(log.Count("ADDED"), 2u);
}

TEST_F(BluetoothWinTest, ConnectTakesAScannedUnitOnce) {
    library.QueueDevice(Present("id-1", "aa:bb:cc:dd:ee:01", "AOM 1"));
    ScanAll();
    std::vector<std::string> connected;
    auto onConnected = [&](const std::string& key) { connected.push_back(key); };
    // A key that no scan has produced gives no callback. Of the two calls with the scanned key,
    // only the first gives one.
    win.Connect("FFFFFFFFFFFF", onConnected, {});
    win.Connect("AABBCCDDEE01", onConnected, {});
    win.Connect("AABBCCDDEE01", onConnected, {});
    EXPECT_EQ(connected, std::vector<std::string>{"AABBCCDDEE01"});
}

class SubscribedPairTest : public BluetoothWinTest {
protected:
    void SetUp() override {
        library.QueueDevice(Present("id-m", "aa:bb:cc:dd:ee:01", "AOM 1"));
        library.QueueDevice(Present("id-s", "aa:bb:cc:dd:ee:02", "AOS 2"));
        // Connect takes only units a scan has found, so the scan comes first.
        ScanAll();
        win.Connect(AOM_KEY, [](const std::string&) {}, {});
        win.Connect(AOS_KEY, [](const std::string&) {}, {});
        // Both subscriptions share this handler; the key it receives decides which list a record
        // goes to. A record sent to the wrong unit therefore shows up as a wrong size or wrong
        // bytes in the lists.
        auto handler = [this](const std::string& key, const std::string& characteristic, const Bytes& bytes) {
            received[key].push_back(bytes);
            EXPECT_EQ(characteristic, "{2456e1b9-26e2-8f83-e744-f34f01e9d703}");
        };
        aomLoop = win.Subscribe(AOM_KEY, handler);
        aosLoop = win.Subscribe(AOS_KEY, handler);
    }
    // The addresses queued in SetUp without colons and in upper case: id-m is reached by the first
    // key, id-s by the second.
    static constexpr const char* AOM_KEY = "AABBCCDDEE01";
    static constexpr const char* AOS_KEY = "AABBCCDDEE02";
    std::map<std::string, std::vector<Bytes>> received;
    platform::Task<void> aomLoop, aosLoop;
};

TEST_F(SubscribedPairTest, RecordsOfTheSharedStreamReachTheirOwnUnit) {
    // With a loop per unit on the one stream, each loop dropped the other unit's records.
    ASSERT_EQ(library.Subscriptions.size(), 2u);
    EXPECT_EQ(library.Subscriptions[0].DeviceId, "id-m");
    EXPECT_EQ(library.Subscriptions[0].ServiceId, "{2456e1b9-26e2-8f83-e744-f34f01e9d701}");
    EXPECT_FALSE(library.Subscriptions[0].Block);
    for (int i = 0; i < 5; ++i) {
        library.QueueData("id-m", {0x01, static_cast<uint8_t>(i)});
        library.QueueData("id-s", {0x03, static_cast<uint8_t>(i)});
    }
    // A record no unit claims must be taken off the stream too, or it would still be waiting at
    // the end. With it there are eleven records for ten frames, so taking one per frame would not
    // empty the queue.
    library.QueueData("id-unknown", {0x09});
    clock.RunFrames(10);
    ASSERT_EQ(received[AOM_KEY].size(), 5u);
    ASSERT_EQ(received[AOS_KEY].size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(received[AOM_KEY][i], (Bytes{0x01, static_cast<uint8_t>(i)}));
        EXPECT_EQ(received[AOS_KEY][i], (Bytes{0x03, static_cast<uint8_t>(i)}));
    }
    EXPECT_EQ(library.WaitingData(), 0u);
}

TEST_F(SubscribedPairTest, WritesWaitForTheAnswerButNotForever) {
    platform::Log::ScopedCapture log;
    win.Write(AOM_KEY, {0x83, 0x01, 0x00, 0x01}, false);
    // Refused because the first write has no answer yet. It is dropped, not kept for later: after
    // the answer the count goes from 2 to 3, not to 4.
    win.Write(AOM_KEY, {0x83, 0x0D, 0x00, 0x0D}, false);
    ASSERT_EQ(library.SentRecords.size(), 1u);
    EXPECT_TRUE(log.Contains(std::string(AOM_KEY) + ": is waiting for response"));
    EXPECT_EQ(library.SentRecords[0].DeviceId, "id-m");
    EXPECT_EQ(library.SentRecords[0].Bytes, (Bytes{0x83, 0x01, 0x00, 0x01}));

    win.Write(AOS_KEY, {0x84, 0x01, 0x00, 0x01}, true);
    ASSERT_EQ(library.SentRecords.size(), 2u) << "the other unit is not held up";
    EXPECT_TRUE(library.SentRecords[1].Block);

    library.QueueData("id-m", {0x01, 0x01});
    // The answer frees the unit only once the subscription has read it, which needs frames to run.
    clock.RunFrames(2);
    win.Write(AOM_KEY, {0x83, 0x0D, 0x00, 0x0D}, false);
    EXPECT_EQ(library.SentRecords.size(), 3u) << "the answer came: the unit takes writes again";

    // No answer: the unit is not locked out for good.
    clock.Advance(BluetoothWin::RESPONSE_TIMEOUT_MS - 100);
    win.Write(AOM_KEY, {0x83, 0x01, 0x00, 0x01}, false);
    EXPECT_EQ(library.SentRecords.size(), 3u);
    clock.Advance(200);
    win.Write(AOM_KEY, {0x83, 0x01, 0x00, 0x01}, false);
    EXPECT_EQ(library.SentRecords.size(), 4u);
}

TEST_F(SubscribedPairTest, LongWritesAreCutTo512BytesAndUnknownUnitsAreLogged) {
    platform::Log::ScopedCapture log;
    win.Write(AOS_KEY, Bytes(600, 0x55), false);
    // One record, so the 88 bytes beyond 512 are not sent in a second one.
    ASSERT_EQ(library.SentRecords.size(), 1u);
    EXPECT_EQ(library.SentRecords[0].Bytes.size(), 512u);
    win.Write("000000000000", {0x01}, false);
    EXPECT_EQ(library.SentRecords.size(), 1u);
    EXPECT_TRUE(log.Contains("000000000000: did not conneted to"));
}

TEST_F(SubscribedPairTest, UnitsAnswerThroughTheirEmulators) {
    Emulator::UnitEmulator aomUnit(Emulator::EmulatedUnitType::Aom);
    Emulator::UnitEmulator aosUnit(Emulator::EmulatedUnitType::Aos);
    // What OnWrite returns is the unit's answer, which the library hands back as data for the same
    // device id. The lambdas refer to local emulators, so no write may follow once this test has
    // ended.
    library.SetResponder("id-m", [&](const Bytes& sent) { return aomUnit.OnWrite(sent); });
    library.SetResponder("id-s", [&](const Bytes& sent) { return aosUnit.OnWrite(sent); });
    for (int round = 0; round < 3; ++round) {
        win.Write(AOM_KEY, {0x83, 0x01, 0x00, 0x01}, false);
        win.Write(AOS_KEY, {0x84, 0x0D, 0x00, 0x0D}, false);
        // Each answer has to arrive within these two frames, or the next round's write would be
        // refused and fewer than three replies would come in.
        clock.RunFrames(2);
    }
    EXPECT_EQ(received[AOM_KEY].size(), 3u);
    EXPECT_EQ(received[AOS_KEY].size(), 3u);
    for (const auto& reply : received[AOS_KEY]) EXPECT_EQ(reply.size(), 4u);
}

TEST_F(SubscribedPairTest, DisconnectAllEndsTheSubscriptions) {
    EXPECT_FALSE(aomLoop.IsCompleted());
    win.DisconnectAll();
    EXPECT_EQ(library.QuitCalls, 1);
    clock.RunFrames(2);
    EXPECT_TRUE(aomLoop.IsCompleted());
    EXPECT_TRUE(aosLoop.IsCompleted());
    library.QueueData("id-m", {0x01, 0x01});
    // Taken after both loops have ended and with a record waiting, so any later poll would change
    // the number.
    int polls = library.DataPolls;
    clock.RunFrames(3);
    EXPECT_EQ(library.DataPolls, polls) << "nothing polls after the subscriptions ended";
}

TEST_F(BluetoothWinTest, SubscribeToAUnitThatIsNotConnectedIsLogged) {
    platform::Log::ScopedCapture log;
    auto loop = win.Subscribe("AABBCCDDEE09", {});
    // Completed without a single frame: the call gives up at once and never subscribes in the
    // library, so the empty handler is not needed.
    EXPECT_TRUE(loop.IsCompleted());
    EXPECT_TRUE(library.Subscriptions.empty());
    EXPECT_TRUE(log.Contains("AABBCCDDEE09: did not conneted to"));
}

// Six pairs of digits and five colons make 17 characters, and 12 remain without the colons.
// Counting from the end skips the other address in the long form.
TEST(BluetoothWinKey, LastSeventeenCharactersWithoutColonsInUpperCase) {
    EXPECT_EQ(BluetoothWin::UnitKey("c4:4f:33:7a:00:01"), "C44F337A0001");
    EXPECT_EQ(BluetoothWin::UnitKey("BluetoothLE#BluetoothLE00:11:22:33:44:55-c4:4f:33:7a:00:01"), "C44F337A0001");
}

}  // namespace
