/*
 * Drives the Qt Bluetooth LE central through BluetoothService where no adapter can be used, and
 * checks that operations end with a plain failure instead of hanging. The fixture joins a fake
 * clock, a log capture, a QtBleCentral and a service built on that central. A test starts an
 * operation as a task, then Run or RunFrames alternates Qt's event queue with clock ticks until
 * the task ends or its limit is reached. Limits are fake-clock milliseconds, so a wait of seconds
 * need not take that long in real time. The last test stands apart from the fixture and checks
 * what is installed on the shared service.
 */
#include "platform/qt/ble/qt_ble_central.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/connection_service.h"
#include "platform/core/fake_clock.h"
#include "platform/core/log.h"

using namespace DeviceLink;
using platform::FakeClock;
using platform::ble::QtBleCentral;

namespace {

constexpr const char* UNIT_ADDRESS = "C4:4F:33:7A:00:01";

// These tests describe a machine without a Bluetooth adapter (CI, this build machine).
class QtCentralWithoutAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so a machine with a working
        // adapter reports these tests as skipped, not failed.
        if (QtBleCentral::AdapterProblem().empty()) GTEST_SKIP() << "this machine has a usable Bluetooth adapter";
    }

    // Frames with Qt's events in between, as the app's host runs them.
    template <class T>
    bool Run(const platform::Task<T>& task, int64_t maxMs) {
        int64_t end = clock.NowMs() + maxMs;
        // Completion is checked before the time, so a task that finished inside its starting call
        // returns true without a tick. Qt's events go first in a round, so what they post can be
        // picked up by the tick that follows.
        while (!task.IsCompleted() && clock.NowMs() < end) {
            QCoreApplication::processEvents();
            clock.Tick();
        }
        return task.IsCompleted();
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) {
            QCoreApplication::processEvents();
            clock.Tick();
        }
    }

    // The order of these members matters: the clock exists and the log is being captured before
    // the central is built, and destruction runs in reverse, so the service and the central go
    // before the clock.
    FakeClock clock;
    platform::Log::ScopedCapture log;
    std::shared_ptr<QtBleCentral> central = std::make_shared<QtBleCentral>();
    BluetoothService service{central};
};

TEST_F(QtCentralWithoutAdapterTest, InitializeReportsTheMissingAdapterAtOnce) {
    auto init = service.Initialize(ConnectionService::DEVICE_NAME_FILTER, ConnectionService::SERVICE_UUID,
                                   ConnectionService::CHARACTERISTIC_UUID);
    ASSERT_TRUE(Run(init, 2 * FakeClock::FRAME_MS));
    ASSERT_TRUE(init.Result().IsOk());
    // A missing adapter is an answer, not an error: the result is Ok and holds false, with the
    // reason found in the log.
    EXPECT_FALSE(init.Result().Unwrap());
    EXPECT_TRUE(log.Contains("Bluetooth LE central cannot be used: " + QtBleCentral::AdapterProblem()));
}

TEST_F(QtCentralWithoutAdapterTest, EveryOperationFailsAtOnceAndNothingHangs) {
    // Scan: Qt refuses at once, logged.
    BluetoothService::AddDeviceEvent addDevice;
    BluetoothService::StopScanEvent stopScan;
    int found = 0;
    addDevice.Subscribe([&](AoDeviceType, std::string) { ++found; });
    auto scan = service.ScanStream(addDevice, stopScan);
    RunFrames(5);
    service.StopScanStream();
    stopScan.Invoke();
    ASSERT_TRUE(Run(scan, 100));
    EXPECT_FALSE(scan.Result());
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(log.Contains("Bluetooth LE scan failed"));

    // Connect: the failure comes at once, not after the 10 s time-out.
    auto connect = service.Connect(AoDeviceType::Aom, UNIT_ADDRESS);
    // Three frames of 16 ms are 48 ms, so a connect that waited for its 10 s time-out would fail
    // here.
    ASSERT_TRUE(Run(connect, 3 * FakeClock::FRAME_MS));
    ASSERT_FALSE(connect.Result().IsOk());
    EXPECT_EQ(connect.Result().AsError()->Message, std::string("Can't connect to device with address: ") + UNIT_ADDRESS);
    EXPECT_TRUE(log.Contains(std::string("Connection to ") + UNIT_ADDRESS + " failed"));

    // MTU and signal strength: the time-out answers at once.
    auto mtu = service.RequestMtu(UNIT_ADDRESS, 180);
    ASSERT_TRUE(Run(mtu, 3 * FakeClock::FRAME_MS));
    EXPECT_EQ(mtu.Result(), 0);
    // The connect above failed, so the state is set by hand to ask for the quality of a device
    // that the service counts as subscribed.
    service.SetDeviceState(AoDeviceType::Aom, BleDeviceState::Subscribed);
    auto quality = service.GetDeviceConnectionQuality(AoDeviceType::Aom);
    ASSERT_TRUE(Run(quality, 3 * FakeClock::FRAME_MS));
    EXPECT_EQ(quality.Result(), BluetoothConnectionQulaity::None);

    // Subscription: only its own fixed waits remain.
    auto subscribe = service.SubscribeToCurrentService(AoDeviceType::Aom, UNIT_ADDRESS);
    ASSERT_TRUE(Run(subscribe, 3000 + 3 * FakeClock::FRAME_MS));

    // A command is logged as not written and ends by its time-out.
    auto reply = service.SendCommandWithResponse(AoDeviceType::Aom, Command(1), UNIT_ADDRESS, {}, std::nullopt, 500);
    // The command's time-out is 500 ms; the limit of 600 leaves about six frames for the task to
    // see it.
    ASSERT_TRUE(Run(reply, 600));
    EXPECT_EQ(reply.Result().AsError()->Message, "Command didn't receive response");
    EXPECT_TRUE(log.Contains("Cannot write to"));

    auto disconnect = service.DisconnectAll();
    ASSERT_TRUE(Run(disconnect, 400));
}

// The service instance is shared by the whole process, so the central found there is put back at
// the end. The check is an EXPECT, not an ASSERT, so that the restore runs even when it fails.
TEST(QtCentralInstall, TheAppInstallsTheQtCentralAsTheTransportsCentral) {
    auto previous = BluetoothService::Instance().Central();
    platform::ble::InstallQtBleCentral();
    EXPECT_NE(dynamic_cast<QtBleCentral*>(BluetoothService::Instance().Central().get()), nullptr);
    BluetoothService::Instance().SetCentral(previous);
}

}  // namespace
