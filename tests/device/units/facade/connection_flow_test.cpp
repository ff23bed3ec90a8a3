// The connection flow over two emulated units: connecting the chosen pair with the start-up
// sequence, the lost-link handler with its reconnection and the modal's Retry and Home, and where
// the simulated units stand in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "device/link/bluetooth_error.h"
#include "device/units/facade/check_subscription_command.h"
#include "device/units/facade/i_connection_modal.h"
#include "tests/device/units/facade/units_fixture.h"

using namespace DeviceUnits;
using namespace UnitsTest;
using DeviceLink::BleDeviceState;
using Stage = DeviceUnits::IConnectionModal::Stage;

namespace {

namespace Op {
constexpr uint8_t STATUS = 1;
constexpr uint8_t LASER_ON = 6;
constexpr uint8_t AXES_SHIFT = 19;
constexpr uint8_t ORTHOGONALITY = 21;
constexpr uint8_t FIRMWARE = 27;
constexpr uint8_t ID = 38;
constexpr uint8_t BATTERY_PERCENT = 43;
}  // namespace Op

// Counts its users the way the UI modal does and records what the flow asked of it.
class FakeModal : public IConnectionModal {
public:
    FakeModal(std::function<void()> retry, std::function<void()> home, std::string style)
        : OnRetry(std::move(retry)), OnHome(std::move(home)), Style(std::move(style)) {}

    // Users are counted so that two lost links share one modal: FadeIns counts each request, but
    // only the first user changes Showing.
    void FadeIn() override {
        ++FadeIns;
        if (++_counter > 1) return;
        Showing = true;
    }
    // Returns true only to the caller that really hides the modal, which is the last user. Showing
    // drops before the 500 ms delay, so a test can see the modal hidden while the flow that awaits
    // this task has not yet continued. That is why several tests advance the clock a little
    // further after the modal disappears.
    platform::Task<bool> FadeOut() override {
        if (--_counter >= 1) co_return false;
        if (!Showing) co_return false;
        Showing = false;
        co_await platform::Delay(500);
        co_return true;
    }
    // An unforced request for the current stage is not recorded. CurrentStage starts as
    // Connecting, so a reconnection that succeeds at the first try leaves Stages empty, and the
    // tests use that as proof that Failed was never shown.
    void SetStage(Stage stage, bool force) override {
        if (stage == CurrentStage && !force) return;
        CurrentStage = stage;
        Stages.push_back(stage);
    }

    std::function<void()> OnRetry;
    std::function<void()> OnHome;
    std::string Style;
    bool Showing = false;
    int FadeIns = 0;
    Stage CurrentStage = Stage::Connecting;
    std::vector<Stage> Stages;

private:
    int _counter = 0;
};

// The opcode is the second byte of a frame. A shorter frame gives 0, which matches none of the
// constants in Op.
uint8_t OpcodeOf(const Emulator::Bytes& frame) { return frame.size() > 1 ? frame[1] : 0; }

// Puts the flow on the emulated units with a recording modal factory and a counter for trips to
// the home screen. Each modal the flow requests is kept in creation order, so a test can examine
// the latest one after the flow has replaced it.
class ConnectionFlowTest : public UnitsFixture {
public:
    void SetUp() override {
        // The factory is shared through DevicesService and the lambda captures this fixture, so
        // TearDown has to put the previous one back before the fixture is destroyed.
        _previousFactory = DevicesService::SetConnectionModalFactory(
            [this](std::function<void()> retry, std::function<void()> home, std::string style) {
                auto modal = std::make_shared<FakeModal>(std::move(retry), std::move(home), std::move(style));
                modals.push_back(modal);
                return modal;
            });
        ASSERT_TRUE(Await(connection.Initialize()));
        devices.SetGoToHomeScreen([this] { ++wentHome; });
        StartLoop();
    }
    void TearDown() override {
        StopLoop();
        DevicesService::SetConnectionModalFactory(std::move(_previousFactory));
    }

    // Refers to the newest modal, so it must not be called before a connection has created one.
    FakeModal& Modal() { return *modals.back(); }

    void ConnectBoth() {
        // A failed ASSERT in this helper leaves only the helper, not the test that called it, so
        // the checks after a failed connection still run and fail as well.
        ASSERT_TRUE(Await(devices.ConnectToExistingDevices(std::string(AOS_ADDRESS), std::string(AOM_ADDRESS), true)));
    }

    // Runs frames until pred holds (at most maxMs).
    bool AdvanceUntil(const std::function<bool()>& pred, int64_t maxMs = 60000) {
        // The condition is checked before each 16 ms step and once more after the last. The time
        // moves in whole steps, so a limit of 1000 takes 63 steps, or 1008 ms.
        for (int64_t spent = 0; spent < maxMs; spent += 16) {
            if (pred()) return true;
            clock.Advance(16);
        }
        return pred();
    }

    std::vector<std::shared_ptr<FakeModal>> modals;
    int wentHome = 0;

private:
    ConnectionModalFactory _previousFactory;
};

TEST_F(ConnectionFlowTest, ConnectingBothUnitsRunsTheStartUpSequenceInOrder) {
    aomUnit.State.AxesShift = 12;
    aosUnit.State.Orthogonality = -7;
    Libraries::Log::ScopedCapture capture;
    ConnectBoth();

    EXPECT_TRUE(AOM().IsConnected());
    EXPECT_TRUE(AOS().IsConnected());
    EXPECT_FALSE(devices.IsManual());
    EXPECT_EQ(devices.CurrentDevice, nullptr);
    for (auto* unit : {&aomUnit, &aosUnit}) {
        // The probe first, then corrections, firmware and identifier, laser, battery.
        std::vector<uint8_t> firsts;
        for (const auto& frame : unit->ReceivedFrames()) {
            // Only the first appearance of each opcode is kept. The running loop may repeat
            // commands, and this leaves the order of the start-up sequence comparable.
            if (std::find(firsts.begin(), firsts.end(), OpcodeOf(frame)) == firsts.end()) firsts.push_back(OpcodeOf(frame));
        }
        const std::vector<uint8_t> expected{Op::STATUS, Op::AXES_SHIFT, Op::ORTHOGONALITY, Op::FIRMWARE,
                                            Op::ID,     Op::LASER_ON,   Op::BATTERY_PERCENT};
        EXPECT_EQ(firsts, expected);
        EXPECT_TRUE(unit->State.LaserOn);
    }
    EXPECT_FLOAT_EQ(AOM().AxesShift, 12.0f);
    EXPECT_NE(AOS().OrthogonalAxesCorrection, 0.0f);
    for (auto* device : {&AOM(), &AOS()}) {
        EXPECT_EQ(device->FirmwareMajor(), 6);
        EXPECT_FALSE(device->Firmware().empty());
        EXPECT_GE(device->Battery(), 0.0f);
        EXPECT_NE(device->ConnectionQuality(), DeviceLink::BluetoothConnectionQulaity::None);
    }
    // The placeholder, then the connection's own modal.
    ASSERT_EQ(modals.size(), 2u);
    EXPECT_EQ(Modal().Style, "ModalConfirm");
    EXPECT_EQ(DevicesService::ConnectionModal(), modals.back());
    const auto& lines = capture.Lines();
    for (const char* text : {"Aom subscribed", "Aos subscribed"}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.Text.find(text) != std::string::npos; }))
            << text;
    }

    // The connection service's probe of the current connection goes through the same check.
    // The probe runs (and fails: initialising the transport again resets the link states).
    InstallSubscriptionCheck(connection);
    connection.HasConnection(true);
    Await(connection.InitializeConnection(true));
    EXPECT_FALSE(connection.HasConnection());
    connection.SetSubscriptionCheck({});
}

TEST_F(ConnectionFlowTest, WithoutBluetoothTheSimulatedUnitsTakeOverAndNothingIsSent) {
    // With the last argument false the flow stops before the transport: no connect request, no
    // write and not even a placeholder modal, only the switch to the simulated units.
    EXPECT_FALSE(Await(devices.ConnectToExistingDevices(std::string(AOS_ADDRESS), std::string(AOM_ADDRESS), false)));
    EXPECT_TRUE(devices.IsManual());
    EXPECT_EQ(central->ConnectRequests(), 0);
    EXPECT_TRUE(central->Writes(AOM_ADDRESS).empty());
    EXPECT_TRUE(modals.empty());
}

TEST_F(ConnectionFlowTest, ConnectFailuresNameTheUnitsThatFailedAndRetryThreeTimes) {
    struct Case {
        bool aomConnectable;
        bool aosConnectable;
        const char* message;
        AoDeviceType unit;
    };
    const Case cases[] = {
        {false, false, "Can't connect to both devices", AoDeviceType::Both},
        {true, false, "Can't connect to Aos", AoDeviceType::Aos},
        {false, true, "Can't connect to Aom", AoDeviceType::Aom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        central->SetConnectable(AOM_ADDRESS, c.aomConnectable);
        central->SetConnectable(AOS_ADDRESS, c.aosConnectable);
        const int requestsBefore = central->ConnectRequests();
        auto answer = Await(DevicesService::Connect(std::string(AOS_ADDRESS), std::string(AOM_ADDRESS), {}, {}), 200000);
        Libraries::FailurePtr failure;
        ASSERT_TRUE(answer.TryPick(failure));
        EXPECT_EQ(failure->Message, c.message);
        auto* error = dynamic_cast<DeviceLink::BluetoothConnectionError*>(failure.get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->DeviceCausedError, c.unit);
        // A unit that cannot be reached costs three attempts and a reachable one costs one. With
        // both away that makes 6 requests, and with one away 3 + 1 = 4.
        const int failing = (c.aomConnectable ? 0 : 3) + (c.aosConnectable ? 0 : 3);
        EXPECT_EQ(central->ConnectRequests() - requestsBefore, failing + (c.aomConnectable ? 1 : 0) + (c.aosConnectable ? 1 : 0));
        EXPECT_TRUE(devices.IsManual());
        // A failed connection keeps only the placeholder modal.
        EXPECT_EQ(DevicesService::ConnectionModal(), modals.back());
    }
}

TEST_F(ConnectionFlowTest, CancellingTheConnectionFailsTheUnitsStillToConnect) {
    // The AOS unit never answers, so the cancel comes while its first attempt waits.
    central->SetConnectable(AOS_ADDRESS, false);
    platform::CancellationTokenSource source;
    const int requestsBefore = central->ConnectRequests();
    auto connect = DevicesService::Connect(std::string(AOS_ADDRESS), std::string(AOM_ADDRESS), source.Token(), {});
    // Two requests mean that both units have had their first attempt. The AOM unit accepts its
    // own, so after the cancel only the AOS unit is left to be named in the error.
    ASSERT_TRUE(AdvanceUntil([&] { return central->ConnectRequests() - requestsBefore == 2; }, 5000));
    source.Cancel();
    auto answer = Await(connect, 5000);
    Libraries::FailurePtr failure;
    ASSERT_TRUE(answer.TryPick(failure));
    EXPECT_EQ(failure->Message, "Can't connect to Aos");
    EXPECT_TRUE(devices.IsManual());
}

TEST_F(ConnectionFlowTest, BothLinksLostTogetherAreReconnectedAndProbedOnce) {
    ConnectBoth();
    // The connection itself has already sent a probe to each unit, so later checks compare with
    // these counts and not with zero.
    const int aomStatus = aomUnit.CountFramesWithOpcode(Op::STATUS);
    const int aosStatus = aosUnit.CountFramesWithOpcode(Op::STATUS);
    central->DropLink(AOM_ADDRESS);
    central->DropLink(AOS_ADDRESS);
    ASSERT_TRUE(AdvanceUntil([&] { return !AOM().IsConnected() && !AOS().IsConnected(); }, 1000));
    // The flow counts the two lost links; the modal is shown once.
    EXPECT_EQ(Modal().FadeIns, 1);
    EXPECT_TRUE(Modal().Showing);
    // The second reconnection waits for the pause permit the first one holds.
    ASSERT_TRUE(AdvanceUntil([&] { return !Modal().Showing && AOM().IsConnected() && AOS().IsConnected(); }, 60000));
    clock.Advance(2000);
    EXPECT_TRUE(Modal().Stages.empty());
    EXPECT_FALSE(devices.IsManual());
    // Two links were restored, yet each unit gets one more probe and not two: the check covers the
    // pair once both are back.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::STATUS), aomStatus + 1);
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(Op::STATUS), aosStatus + 1);
    // The subscription check needs the command loop, so a successful answer also shows that no
    // reconnection has left the loop paused.
    EXPECT_TRUE(Await(DevicesService::CheckSubscription(nullptr)));
}

TEST_F(ConnectionFlowTest, AFailedConnectionDisconnectsAndRenewsTheCancellationSource) {
    central->SetConnectable(AOS_ADDRESS, false);
    // Taken before the attempt in order to detect the replacement. The failed connection installs
    // a new source, so the Cancel below acts on that one and the old token remains uncancelled.
    auto oldToken = devices.CancelConnectionSource.Token();
    EXPECT_FALSE(Await(devices.ConnectToExistingDevices(std::string(AOS_ADDRESS), std::string(AOM_ADDRESS), true), 200000));
    devices.CancelConnectionSource.Cancel();
    EXPECT_FALSE(oldToken.IsCancellationRequested());
    EXPECT_TRUE(devices.IsManual());
    EXPECT_FALSE(AOM().IsConnected());
    EXPECT_FALSE(AOS().IsConnected());
    // The AOM unit could be reached, but a pair that is only half connected is not kept: its link
    // is dropped and its laser is off.
    EXPECT_FALSE(central->IsLinked(AOM_ADDRESS));
    EXPECT_FALSE(aomUnit.State.LaserOn);
}

TEST_F(ConnectionFlowTest, OnlyTheAomUnitInTheGeometryMode) {
    ASSERT_TRUE(Await(devices.ConnectToExistingDevices(std::nullopt, std::string(AOM_ADDRESS), true)));
    // A single chosen unit becomes CurrentDevice, whereas connecting the pair leaves it null.
    EXPECT_EQ(devices.CurrentDevice, &AOM());
    EXPECT_FALSE(AOS().Address().has_value());
    EXPECT_FALSE(AOS().IsConnected());
    EXPECT_TRUE(aosUnit.ReceivedFrames().empty());
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::STATUS), 1);

    // After a lost link only the AOM unit is probed again.
    central->DropLink(AOM_ADDRESS);
    // Showing is also false before the loss is noticed, so the condition needs FadeIns as well to
    // prove that the modal has come and gone. The second STATUS frame marks the finished probe.
    ASSERT_TRUE(AdvanceUntil([&] { return modals.back()->FadeIns == 1 && !Modal().Showing && AOM().IsConnected() &&
                                          aomUnit.CountFramesWithOpcode(Op::STATUS) == 2; }));
    EXPECT_FALSE(devices.IsManual());
    EXPECT_TRUE(aosUnit.ReceivedFrames().empty());
}

TEST_F(ConnectionFlowTest, TheDemoEntryRunsTheStartUpSequenceOnTheSimulatedUnits) {
    ConnectBoth();
    // These values make the effects visible. The battery must come from the simulated unit, 55
    // giving 0.55, and the major must go from 4 back to 6, while the shift of 3.5 must survive
    // because this form of the sequence does not replace the corrections.
    mocks.Aom().battery = 55.0f;
    AOM().AxesShift = 3.5f;
    AOM().SetFirmwareMajor(4);
    const size_t aomFrames = aomUnit.ReceivedFrames().size();
    // What the home screen's demo entry does.
    devices.CancelConnectionSource.Cancel();
    platform::Forget(DevicesService::Disconnect(), "demo disconnection");
    connection.DoNotUseUnits();
    auto startup = devices.RunStartupCommands(false, false);
    Await(startup);
    clock.Advance(1000);
    EXPECT_TRUE(devices.IsManual());
    EXPECT_FALSE(AOM().IsConnected());
    EXPECT_FALSE(central->IsLinked(AOM_ADDRESS));
    EXPECT_EQ(AOM().FirmwareMajor(), 6);
    EXPECT_EQ(AOS().FirmwareMajor(), 6);
    EXPECT_FLOAT_EQ(AOM().AxesShift, 3.5f);
    EXPECT_FLOAT_EQ(AOM().Battery(), Models::Device::BatteryLevel(55.0f, 6));
    // The real unit gets no further frame, neither from the disconnection nor from the start-up
    // commands, which the simulated units answer.
    EXPECT_EQ(aomUnit.ReceivedFrames().size(), aomFrames);
}

TEST_F(ConnectionFlowTest, TheLoopFormOfTheStartUpSequenceQueuesItsCommands) {
    ConnectBoth();
    // Switched off by hand so that the sequence would be seen turning it on. The loop form sends
    // no LASER_ON, and the laser is still off at the end.
    aomUnit.State.LaserOn = false;
    const size_t from = aomUnit.ReceivedFrames().size();
    Await(devices.RunStartupCommands(true, true));
    std::vector<uint8_t> sent;
    // Unlike the first-appearance check of the direct form, this compares the complete list of
    // frames, so a repeated or additional command would fail it.
    for (size_t i = from; i < aomUnit.ReceivedFrames().size(); ++i) sent.push_back(OpcodeOf(aomUnit.ReceivedFrames()[i]));
    constexpr uint8_t SET_ADC_SCALE = 9;
    const std::vector<uint8_t> expected{SET_ADC_SCALE, Op::AXES_SHIFT, Op::ORTHOGONALITY, Op::FIRMWARE, Op::ID,
                                        Op::BATTERY_PERCENT};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(aomUnit.State.AdcScale, DeviceUnits::Devices::STARTUP_ADC_SCALE);
    EXPECT_FALSE(aomUnit.State.LaserOn);
}

TEST_F(ConnectionFlowTest, ALostLinkIsReconnectedUnderTheModalWhileTheLoopPauses) {
    ConnectBoth();
    const int aomStatus = aomUnit.CountFramesWithOpcode(Op::STATUS);
    const int aosStatus = aosUnit.CountFramesWithOpcode(Op::STATUS);
    // The permit count before the loss is the baseline. It falls to 0 while the reconnection
    // pauses the loop and must be back at this value afterwards, or later commands would never
    // run.
    const int permits = loop.CommandsExecutionSemaphore.CurrentCount();

    central->DropLink(AOS_ADDRESS);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().Showing; }, 1000));
    EXPECT_FALSE(AOS().IsConnected());
    EXPECT_TRUE(AOM().IsConnected());
    // One lost link is enough to switch to the simulated units, although the AOM unit is still
    // connected.
    EXPECT_TRUE(devices.IsManual());
    EXPECT_EQ(Modal().CurrentStage, Stage::Connecting);
    clock.Advance(1000);
    // The reconnection holds the loop's pause permit.
    EXPECT_EQ(loop.CommandsExecutionSemaphore.CurrentCount(), 0);
    EXPECT_TRUE(devices.IsManual());

    // Waits on the unit that never lost its link, since the probe after a reconnection covers
    // both. The extra two seconds that follow would expose a second probe.
    ASSERT_TRUE(AdvanceUntil([&] { return aomUnit.CountFramesWithOpcode(Op::STATUS) > aomStatus; }));
    clock.Advance(2000);
    EXPECT_FALSE(Modal().Showing);
    EXPECT_TRUE(Modal().Stages.empty());
    EXPECT_TRUE(AOS().IsConnected());
    EXPECT_FALSE(devices.IsManual());
    // Both units are probed once.
    EXPECT_EQ(aomUnit.CountFramesWithOpcode(Op::STATUS), aomStatus + 1);
    EXPECT_EQ(aosUnit.CountFramesWithOpcode(Op::STATUS), aosStatus + 1);
    EXPECT_EQ(bluetooth.AosState(), BleDeviceState::Subscribed);
    EXPECT_EQ(loop.CommandsExecutionSemaphore.CurrentCount(), permits);
    EXPECT_TRUE(Await(DevicesService::CheckSubscription(nullptr)));
}

// Nothing the simulated units say may pass for a unit's reading outside demo mode: a unit that
// links again but does not answer is a failed link the user is shown, with Retry and Home.
TEST_F(ConnectionFlowTest, AReconnectedUnitThatDoesNotAnswerTheProbeShowsTheFailedStage) {
    ConnectBoth();
    central->DropLink(AOS_ADDRESS);
    // The fault leaves the link itself working, so the reconnection succeeds and only the probe
    // goes unanswered. That separates this case from a unit that cannot be connected at all.
    aosUnit.SetPersistentFault(Emulator::UnitFault::NoReply);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().Showing; }, 1000));
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().CurrentStage == Stage::Failed; }, 60000));
    clock.Advance(1000);
    EXPECT_TRUE(Modal().Showing) << "the modal stays up";
    EXPECT_EQ(Modal().CurrentStage, Stage::Failed);
    EXPECT_TRUE(devices.IsManual());
    EXPECT_TRUE(central->IsLinked(AOM_ADDRESS)) << "nothing is taken off the link before the user decides";

    aosUnit.ClearFaults();
    Modal().OnRetry();
    ASSERT_TRUE(AdvanceUntil([&] { return !Modal().Showing; }, 60000));
    EXPECT_FALSE(devices.IsManual());
    EXPECT_TRUE(AOM().IsConnected());
    EXPECT_TRUE(AOS().IsConnected());
    EXPECT_TRUE(Await(DevicesService::CheckSubscription(nullptr))) << "the loop runs again after Retry";
}

TEST_F(ConnectionFlowTest, AFailedReconnectionShowsFailedAndRetryBringsTheUnitBack) {
    ConnectBoth();
    // Made unreachable before the drop, so that no reconnection attempt can succeed before the
    // test sees the failure.
    central->SetConnectable(AOS_ADDRESS, false);
    central->DropLink(AOS_ADDRESS);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().CurrentStage == Stage::Failed; }, 60000));
    EXPECT_TRUE(Modal().Showing);
    EXPECT_TRUE(devices.IsManual());
    EXPECT_FALSE(AOS().IsConnected());

    // Retry while the unit is still away fails again without subscribing anything.
    const int subscribes = central->SubscribeRequests();
    Modal().OnRetry();
    // One frame lets the retry set the stage back to Connecting. Without this step the wait for
    // Failed below would be satisfied at once by the stage left from the first failure.
    clock.Advance(16);
    EXPECT_EQ(Modal().CurrentStage, Stage::Connecting);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().CurrentStage == Stage::Failed; }, 60000));
    // Both units are subscribed again, also the one that did not connect; it still fails.
    EXPECT_GE(central->SubscribeRequests(), subscribes + 2);
    EXPECT_TRUE(Modal().Showing);
    EXPECT_FALSE(AOS().IsConnected());
    EXPECT_TRUE(devices.IsManual());
    EXPECT_FALSE(connection.HasConnection());

    central->SetConnectable(AOS_ADDRESS, true);
    Modal().OnRetry();
    ASSERT_TRUE(AdvanceUntil([&] { return !Modal().Showing; }, 60000));
    EXPECT_EQ(Modal().CurrentStage, Stage::Connecting);
    EXPECT_TRUE(AOM().IsConnected());
    EXPECT_TRUE(AOS().IsConnected());
    EXPECT_FALSE(devices.IsManual());
    EXPECT_TRUE(connection.HasConnection());
    // The pause the failed reconnection took is given back: the loop runs commands again.
    EXPECT_TRUE(Await(DevicesService::CheckSubscription(nullptr)));
}

TEST_F(ConnectionFlowTest, HomeFromTheFailedStageLeavesTheUnitsOffTheLink) {
    ConnectBoth();
    // Set to true so that the Home handler has something to clear; the callback below checks that
    // it is false again.
    connection.HasConnection(true);
    central->SetConnectable(AOM_ADDRESS, false);
    central->DropLink(AOM_ADDRESS);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().CurrentStage == Stage::Failed; }, 60000));
    // A retry with neither unit reachable fails without subscribing anything.
    central->SetConnectable(AOS_ADDRESS, false);
    const int subscribes = central->SubscribeRequests();
    Modal().OnRetry();
    clock.Advance(16);
    ASSERT_EQ(Modal().CurrentStage, Stage::Connecting);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().CurrentStage == Stage::Failed; }, 120000));
    EXPECT_EQ(central->SubscribeRequests(), subscribes);

    bool homeSawState = false;
    devices.SetGoToHomeScreen([&] {
        ++wentHome;
        // The state is sampled inside the callback because the order matters: the modal, the
        // simulated units and the connection flag must already be cleared when the home screen
        // opens, not some time later.
        homeSawState = !Modal().Showing && !devices.IsManual() && !connection.HasConnection() && !AOS().IsConnected();
    });
    Modal().OnHome();
    ASSERT_TRUE(AdvanceUntil([&] { return wentHome == 1; }, 5000));
    EXPECT_TRUE(homeSawState);
    EXPECT_FALSE(central->IsLinked(AOS_ADDRESS));
}

TEST_F(ConnectionFlowTest, WithoutAModalBothLostLinksComeBackAlsoWhenOneReturnsLater) {
    // Replaces the factory from SetUp before anything connects, so modals stays empty and Modal()
    // cannot be used in this test. TearDown still restores the factory that was there before
    // SetUp.
    DevicesService::SetConnectionModalFactory(nullptr);
    ConnectBoth();
    ASSERT_EQ(DevicesService::ConnectionModal(), nullptr);
    central->SetConnectable(AOS_ADDRESS, false);
    central->DropLink(AOM_ADDRESS);
    central->DropLink(AOS_ADDRESS);
    ASSERT_TRUE(AdvanceUntil([&] { return !AOM().IsConnected() && !AOS().IsConnected(); }, 1000));
    // The AOM unit is back first; the AOS unit only while its reconnection still tries.
    ASSERT_TRUE(AdvanceUntil([&] { return AOM().IsConnected(); }, 60000));
    central->SetConnectable(AOS_ADDRESS, true);
    // Waiting for IsManual to clear as well matters, because the AOS link can be back before the
    // probe has returned control to the real units.
    ASSERT_TRUE(AdvanceUntil([&] { return AOS().IsConnected() && !devices.IsManual(); }, 120000));
    clock.Advance(3000);
    EXPECT_TRUE(AOM().IsConnected());
    EXPECT_TRUE(AOS().IsConnected());
    EXPECT_TRUE(central->IsLinked(AOM_ADDRESS));
    EXPECT_TRUE(central->IsLinked(AOS_ADDRESS));
    EXPECT_FALSE(devices.IsManual());
    EXPECT_TRUE(Await(DevicesService::CheckSubscription(nullptr)));
}

TEST_F(ConnectionFlowTest, HomeCancelsAReconnectionStillWaitingAndGivesTheLoopBack) {
    ConnectBoth();
    const int permits = loop.CommandsExecutionSemaphore.CurrentCount();
    // The AOM reconnection fails and keeps the loop paused; the AOS one waits behind it.
    central->SetConnectable(AOM_ADDRESS, false);
    // The order of the two drops sets up the case. The AOM failure must come first and hold the
    // pause permit; the AOS unit is still connectable, so only the wait for that permit keeps it
    // off the link.
    central->DropLink(AOM_ADDRESS);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().CurrentStage == Stage::Failed; }, 60000));
    central->DropLink(AOS_ADDRESS);
    clock.Advance(1000);
    ASSERT_FALSE(AOS().IsConnected());

    Modal().OnHome();
    ASSERT_TRUE(AdvanceUntil([&] { return wentHome == 1; }, 5000));
    // Whatever frees the loop later, the unit the user left stays off the link.
    clock.Advance(20000);
    EXPECT_FALSE(central->IsLinked(AOS_ADDRESS));
    EXPECT_FALSE(central->IsLinked(AOM_ADDRESS));
    EXPECT_FALSE(AOS().IsConnected());
    EXPECT_FALSE(Modal().Showing);
    EXPECT_EQ(loop.CommandsExecutionSemaphore.CurrentCount(), permits);
}

TEST_F(ConnectionFlowTest, AReconnectionOfALinkedUnitIsRefused) {
    ConnectBoth();
    const int permits = loop.CommandsExecutionSemaphore.CurrentCount();
    // The unit is still subscribed, so the request ends in an error before it takes a permit or
    // switches to the simulated units; the checks below confirm that both are untouched.
    auto answer = Await(DevicesService::ReconnectToDevice("test", AoDeviceType::Aos));
    ASSERT_FALSE(answer.IsOk());
    EXPECT_EQ(answer.AsError()->Message, "Doesn't need reconnection or reconnecting right now");
    EXPECT_FALSE(devices.IsManual());
    EXPECT_EQ(loop.CommandsExecutionSemaphore.CurrentCount(), permits);
}

TEST_F(ConnectionFlowTest, ASecondConnectionReplacesTheLostLinkHandlersOfTheFirst) {
    ConnectBoth();
    // The second connection has to remove the handlers of the first. If both sets stayed, one drop
    // would be handled twice, which would show as a second fade-in or an extra connect request.
    ConnectBoth();
    const int requests = central->ConnectRequests();
    central->DropLink(AOM_ADDRESS);
    ASSERT_TRUE(AdvanceUntil([&] { return Modal().FadeIns > 0 && !Modal().Showing && AOM().IsConnected(); }));
    clock.Advance(1000);
    EXPECT_EQ(Modal().FadeIns, 1);
    EXPECT_TRUE(Modal().Stages.empty());
    EXPECT_EQ(central->ConnectRequests(), requests + 1);
    EXPECT_FALSE(devices.IsManual());
}

}  // namespace
