/*
 * Checks the connection service, and the command set above it, against two emulated units, with
 * waiting done on a fake clock instead of real time. The fixture swaps its own transport and
 * connection service in as the current instances and puts the old transport back at the end. A
 * unit becomes usable in a fixed order: InitializeConnection first, then Connect, then
 * SubscribeToCurrentService. Later tests start from that linked state and inject faults into the
 * units to see how commands retry, give up or overlap.
 */
#include "device/link/transport/connection_service.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/link/device_commands.h"
#include "device/link/transport/commands_execution_loop.h"
#include "tests/device/link/transport/transport_fixture.h"
#include "tests/support/ble/addressed_unit.h"

using namespace DeviceLink;
using namespace TransportTest;
using platform::FakeClock;
using platform::Task;

namespace {

class RecordingHomeUI : public IHomeUI {
public:
    // Any type other than Aos lands in AomList, Both included.
    void AddDevice(AoDeviceType deviceType, std::string address) override {
        (deviceType == AoDeviceType::Aos ? AosList : AomList).push_back(std::move(address));
    }
    std::vector<std::string> AomList;
    std::vector<std::string> AosList;
};

using TestUnit = BleEmulation::AddressedUnit;

// The connection service over the test's own transport.
class ConnectionServiceTest : public TransportFixture {
protected:
    // Members initialize in declaration order, so the test's transport is already the current
    // instance when the connection service is constructed.
    ConnectionServiceTest()
        : _previousTransport(BluetoothService::SetInstance(&service)), _installed(connection) {}
    // The body runs before the members are destroyed, so the old transport is current again before
    // _installed and then connection go. The test's transport is a base class member and outlives
    // them all.
    ~ConnectionServiceTest() override { BluetoothService::SetInstance(_previousTransport); }

    BluetoothService* _previousTransport;
    ConnectionService connection;
    ScopedConnectionService _installed;
};

TEST_F(ConnectionServiceTest, WithoutUnitsThereIsNoDiscovery) {
    RecordingHomeUI home;
    auto scan = connection.StartScan(home);
    EXPECT_TRUE(scan.IsCompleted()) << "UseUnits is false: completes at once";
    EXPECT_EQ(central->ScanStarts(), 0);

    connection.StopScan();  // without a discovery: stops the central's scan, raises to nobody
    EXPECT_EQ(central->StopScans(), 1);
}

TEST_F(ConnectionServiceTest, InitializeConnectionFlags) {
    int probes = 0;
    bool probeAnswer = true;
    // The lambda captures by reference, so changing probeAnswer later changes what the next probe
    // returns without registering a new check.
    connection.SetSubscriptionCheck([&]() -> Task<bool> {
        ++probes;
        co_return probeAnswer;
    });

    // Without probing the connection flag keeps its value.
    connection.HasConnection(true);
    auto noProbe = Await(connection.InitializeConnection(false));
    EXPECT_FALSE(noProbe.has_value()) << "there is never a text for the home screen";
    EXPECT_TRUE(connection.UseUnits());
    EXPECT_TRUE(connection.HasConnection());
    EXPECT_EQ(probes, 0);

    probeAnswer = false;
    // The flag is still true from above, so reading false afterwards proves that the probe's
    // answer overwrote it.
    Await(connection.InitializeConnection(true));
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(connection.HasConnection());

    connection.DoNotUseUnits();
    EXPECT_FALSE(connection.UseUnits());
    EXPECT_FALSE(connection.HasConnection());
    Await(connection.InitializeConnection(false));
    EXPECT_TRUE(connection.UseUnits()) << "set again from the transport";
}

// The absent adapter must be set in the options before the central is built, so this test
// assembles its own central and transport instead of using the fixture.
TEST(ConnectionServiceNoAdapter, ProbingWithoutACentralProbesNothing) {
    FakeClock clock;
    BleEmulation::CentralOptions options;
    options.AdapterPresent = false;
    auto central = std::make_shared<BleEmulation::EmulatedBleCentral>(options);
    BluetoothService transport(central);
    auto* previous = BluetoothService::SetInstance(&transport);
    ConnectionService connection;
    int probes = 0;
    connection.SetSubscriptionCheck([&]() -> Task<bool> {
        ++probes;
        co_return true;
    });
    auto init = connection.InitializeConnection(true);
    ASSERT_TRUE(clock.RunUntil(init, 1000));
    // No adapter leaves UseUnits false even after initialization, so the scan below completes at
    // once, as it does on a service that was never initialized.
    EXPECT_FALSE(connection.UseUnits());
    EXPECT_EQ(probes, 0);
    RecordingHomeUI home;
    EXPECT_TRUE(connection.StartScan(home).IsCompleted());
    EXPECT_EQ(central->ScanStarts(), 0);
    BluetoothService::SetInstance(previous);
}

// The two fixture units already exist, so four peripherals are in range. The headphones must
// appear in neither list, while the second AOM joins the first in the same list.
TEST_F(ConnectionServiceTest, DiscoveryFillsTheHomeScreensListsUntilStopped) {
    central->AddPeripheral("00:00:00:00:00:21", "Headphones");
    central->AddPeripheral("00:00:00:00:00:22", "AOM 0002");
    Await(connection.InitializeConnection(false));
    RecordingHomeUI home;
    auto discovery = connection.StartScan(home);
    clock.Advance(500);
    EXPECT_EQ(home.AomList, (std::vector<std::string>{AOM_ADDRESS, "00:00:00:00:00:22"}));
    EXPECT_EQ(home.AosList, std::vector<std::string>{AOS_ADDRESS});
    EXPECT_FALSE(discovery.IsCompleted()) << "the discovery has no time-out";

    connection.StopScan();
    ASSERT_TRUE(clock.RunUntil(discovery, 100));
    EXPECT_FALSE(central->IsScanning());
    // An advertisement after the stop must not reach the home screen, so the AOS list keeps its
    // single entry.
    central->Advertise(AOS_ADDRESS);
    clock.Advance(100);
    EXPECT_EQ(home.AosList.size(), 1u);
}

// A transport that gives up and a caller who cancels both yield a failed result; only the dynamic
// type of the error tells them apart.
TEST_F(ConnectionServiceTest, ConnectPassesTheTransportsFailureOnUnchanged) {
    Await(connection.InitializeConnection(false));
    central->SetConnectable(AOS_ADDRESS, false);
    auto timedOut = Await(connection.Connect(AOS_ADDRESS, AoDeviceType::Aos));
    ASSERT_FALSE(timedOut.IsOk());
    const auto& error = timedOut.AsError();
    EXPECT_NE(dynamic_cast<BluetoothError*>(error.get()), nullptr);
    EXPECT_EQ(dynamic_cast<BluetoothConnectionCanceled*>(error.get()), nullptr);
    EXPECT_EQ(error->Message, std::string("Can't connect to device with address: ") + AOS_ADDRESS);
    EXPECT_EQ(error->Type, Libraries::FailureType::Warning);

    platform::CancellationTokenSource cts;
    // Cancelling at 200 ms comes before the transport gives up by itself; otherwise the error
    // would have the plain type checked above.
    cts.CancelAfter(200);
    auto cancelled = Await(connection.Connect(AOS_ADDRESS, AoDeviceType::Aos, cts.Token()));
    ASSERT_FALSE(cancelled.IsOk());
    EXPECT_NE(dynamic_cast<BluetoothConnectionCanceled*>(cancelled.AsError().get()), nullptr);

    // Only the AOS address was made unconnectable, and the two failed attempts must not block a
    // connection to the other unit.
    auto linked = Await(connection.Connect(AOM_ADDRESS, AoDeviceType::Aom));
    ASSERT_TRUE(linked.IsOk());
    EXPECT_TRUE(linked.Unwrap());
}

// InitializeConnection is not called here: IsOk follows the two device states, which are kept in
// the transport, as the read through service shows.
TEST_F(ConnectionServiceTest, IsOkWhenBothUnitsAreSubscribed) {
    EXPECT_FALSE(connection.IsOk());
    connection.SetDeviceState(AoDeviceType::Aom, BleDeviceState::Subscribed);
    EXPECT_FALSE(connection.IsOk());
    connection.SetDeviceState(AoDeviceType::Both, BleDeviceState::None);
    EXPECT_EQ(service.AomState(), BleDeviceState::Subscribed) << "Both sets nothing";
    connection.SetDevicesState(BleDeviceState::Subscribed);
    EXPECT_TRUE(connection.IsOk());
    EXPECT_TRUE(connection.IsBluetooth());
    EXPECT_EQ(connection.Type(), ConnectionType::BluetoothMobile);
}

// The command set over the real transport and the emulated units.
class CommandsOverTransportTest : public ConnectionServiceTest {
protected:
    // A fatal failure here makes the test framework skip the test body, so each test can rely on
    // both units being connected and subscribed.
    void SetUp() override {
        Await(connection.InitializeConnection(false));
        ASSERT_TRUE(connection.UseUnits());
        for (auto [type, address] : {std::pair{AoDeviceType::Aom, AOM_ADDRESS}, std::pair{AoDeviceType::Aos, AOS_ADDRESS}}) {
            ASSERT_TRUE(Await(connection.Connect(address, type)).IsOk());
            ASSERT_TRUE(Await(connection.SubscribeToCurrentService(type, address)));
        }
    }
    TestUnit aomUnit{AoDeviceType::Aom, AOM_ADDRESS};
    TestUnit aosUnit{AoDeviceType::Aos, AOS_ADDRESS};
};

// Both words exceed 32767, so they also catch a signed 16-bit reading, which would turn 40000 into
// -25536.
TEST_F(CommandsOverTransportTest, BothUnitsAnswerAtTheSameTime) {
    aom.State.BatteryWord = 40000;
    aos.State.BatteryWord = 41000;
    int64_t start = clock.NowMs();
    // Both requests are started before either is awaited. Waiting for the first also moves the
    // clock for the second, which is what lets the exchanges overlap.
    auto aomBattery = DeviceCommands::GetBattery(aomUnit);
    auto aosBattery = DeviceCommands::GetBattery(aosUnit);
    auto a = Await(aomBattery);
    auto b = Await(aosBattery);
    ASSERT_TRUE(a.IsOk());
    ASSERT_TRUE(b.IsOk());
    EXPECT_FLOAT_EQ(a.Unwrap().Data, 40000.0f);
    EXPECT_FLOAT_EQ(b.Unwrap().Data, 41000.0f);
    EXPECT_LE(clock.NowMs() - start, 45 + 2 * FakeClock::FRAME_MS) << "the two exchanges overlap";
}

TEST_F(CommandsOverTransportTest, RetriesGoThroughTheTransport) {
    // A reply without Done is asked again after 500 ms; a lost reply after the 5 s time-out.
    aos.InjectFault(Emulator::UnitFault::NoDoneBit);
    // Faults are spent one per frame in the order injected: the first attempt gets the reply
    // without Done, the second gets silence and the third is answered normally. That makes three
    // status frames and at least 500 + 5000 = 5500 ms.
    aos.InjectFault(Emulator::UnitFault::NoReply);
    int64_t start = clock.NowMs();
    auto status = Await(DeviceCommands::GetStatus(aosUnit));
    ASSERT_TRUE(status.IsOk());
    EXPECT_TRUE(status.Unwrap().IsDone);
    EXPECT_EQ(aos.CountFramesWithOpcode(1), 3);
    EXPECT_GE(clock.NowMs() - start, 500 + 5000);
}

TEST_F(CommandsOverTransportTest, LinkLossEndsTheRetriesAtOnce) {
    aom.InjectFault(Emulator::UnitFault::LostLink);
    auto status = Await(DeviceCommands::GetStatus(aomUnit));
    ASSERT_FALSE(status.IsOk());
    EXPECT_TRUE(IsConnectionError(status.AsError()));
    // The request did reach the unit and is counted once; a connection error must end the command
    // instead of starting the retry waits.
    EXPECT_EQ(aom.CountFramesWithOpcode(1), 1) << "no second attempt";
}

TEST_F(CommandsOverTransportTest, BlockSpanningSeveralNotificationsIsGathered) {
    // 604 bytes at an MTU of 180 travel as four notifications.
    aom.State.RecordedPoints.assign(50, Emulator::EmulatedPoint{12.5, 0.25, 170, 0});
    // The only checksum is the last byte of the whole block, so the parts of 177, 177, 177 and 73
    // bytes must be joined before the reply can be verified.
    auto block = Await(DeviceCommands::GetMeasureData(aomUnit, 0, Emulator::UnitEmulator::BLOCK_BYTES));
    // The streamed text is evaluated only when the assertion fails, so AsError is not called on a
    // good result.
    ASSERT_TRUE(block.IsOk()) << block.AsError()->ToString();
}

TEST_F(CommandsOverTransportTest, CommandLoopRunsUnitTrafficOverTheTransport) {
    // A status probe of both units through the command loop, as the connection check makes it.
    class ProbeBoth : public IExecutableCommand {
    public:
        ProbeBoth(const IUnitDevice& a, const IUnitDevice& b) : _a(a), _b(b) {}
        Task<void> Execute() override {
            // Starting both requests before the first co_await keeps them concurrent; awaiting
            // each one directly would run them in turn.
            auto first = DeviceCommands::GetStatus(_a);
            auto second = DeviceCommands::GetStatus(_b);
            auto ra = co_await first;
            auto rb = co_await second;
            Answered = ra.IsOk() && rb.IsOk();
        }
        bool Answered = false;

    private:
        // Held by reference, so the units must outlive the command.
        const IUnitDevice& _a;
        const IUnitDevice& _b;
    };
    CommandsExecutionLoop loop;
    // With an empty main set, the probe is the only command given to the loop.
    auto replace = loop.ReplaceMainCommandsWith({});
    auto running = loop.Execute();
    auto probe = std::make_shared<ProbeBoth>(aomUnit, aosUnit);
    auto call = Await(loop.AddOneTimeCallCommand(probe));
    CommandsExecutionLoop::CommandPtr handed;
    ASSERT_TRUE(call.TryPick(handed));
    EXPECT_TRUE(probe->Answered);
    // Stop is requested before waiting for the Execute task, which has to finish while the loop it
    // runs on is still in scope.
    auto stop = loop.Stop();
    Await(running);
}

}  // namespace
