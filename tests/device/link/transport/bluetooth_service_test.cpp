/*
 * Runs the Bluetooth transport against an emulated central and emulated units on a fake clock,
 * checking results, device states, written bytes and elapsed time together. Tasks move on as the
 * clock is ticked, advanced or run until a task completes, so a test starts an operation, moves
 * time and then reads the result. Tests on the fixture share one service and one central; table
 * tests that need a fresh start per row build their own clock, central and service. A command is
 * written only to a unit whose state is Subscribed, so the command tests connect and subscribe
 * first. Upper time bounds leave room for a frame or two, because completions are noticed on
 * frames.
 */
#include "device/link/transport/bluetooth_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/link/command.h"
#include "platform/core/log.h"
#include "tests/device/link/transport/transport_fixture.h"

using namespace DeviceLink;
using namespace TransportTest;
using Libraries::FailureType;
using platform::FakeClock;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks IsOk first, so AsError is read on a failed result only and the helper can be called
// whatever the outcome.
std::string MessageOf(const Libraries::AOResult<Bytes>& r) {
    return r.IsOk() ? std::string("<ok>") : r.AsError()->Message;
}

// Adds nothing to the shared fixture; the linked and scan fixtures below derive from it. No link
// is up at this level, so a test that needs one calls Initialize and Connect itself.
class BluetoothServiceTest : public TransportFixture {};

// --- initialisation -------------------------------------------------------------------------

TEST_F(BluetoothServiceTest, InitializeAnswersReadyAndASecondCallOnlyResetsTheRecords) {
    Initialize();
    EXPECT_TRUE(service.IsInitialized());
    // Gives both records a value other than None, so that the checks after the second call can
    // tell a reset from records that were left alone.
    service.SetDevicesState(BleDeviceState::Subscribed);
    auto again = service.Initialize("other", "x", "y");
    ASSERT_TRUE(again.IsCompleted()) << "an initialised central answers at once";
    EXPECT_TRUE(again.Result().Unwrap());
    EXPECT_EQ(service.AomState(), BleDeviceState::None);
    EXPECT_EQ(service.AosState(), BleDeviceState::None);
}

// An unusable adapter is not a failed result: the task ends ok with the value false, so callers
// have to read the value as well as IsOk. The false answer is not kept, and the same service can
// be initialised once an adapter is there.
TEST_F(BluetoothServiceTest, CentralThatCannotBeUsedAnswersFalseAndIsTriedAgain) {
    platform::Log::ScopedCapture log;
    central->Options().AdapterPresent = false;
    int64_t start = clock.NowMs();
    auto first = Await(service.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID));
    EXPECT_LE(clock.NowMs() - start, 2 * FakeClock::FRAME_MS) << "no adapter is known at once";
    ASSERT_TRUE(first.IsOk());
    EXPECT_FALSE(first.Unwrap());
    EXPECT_TRUE(log.Contains("No Bluetooth adapter"));

    central->Options().AdapterPresent = true;
    auto second = Await(service.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID));
    EXPECT_TRUE(second.Unwrap());
}

TEST_F(BluetoothServiceTest, StackThatNeverAnswersIsNotReadyAfterTheTimeOut) {
    platform::Log::ScopedCapture log;
    central->Options().AnswersInitialize = false;
    auto init = service.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID);
    // Stops 10 ms short of the limit to show that the service is still waiting; the next 100 ms
    // then only have to cross it. The outcome is again an ok result holding false.
    clock.Advance(BluetoothService::INITIALIZE_TIMEOUT_MS - 10);
    EXPECT_FALSE(init.IsCompleted());
    ASSERT_TRUE(clock.RunUntil(init, 100));
    EXPECT_FALSE(init.Result().Unwrap());
    EXPECT_TRUE(log.Contains("not ready"));
}

// With no central passed in there is nothing to wait for, so the task is complete when the call
// returns and the clock is not moved at all.
TEST(BluetoothServiceWithoutCentral, InitializeAnswersFalse) {
    FakeClock clock;
    platform::Log::ScopedCapture log;
    BluetoothService service;
    auto init = service.Initialize("AO", "s", "c");
    ASSERT_TRUE(init.IsCompleted());
    EXPECT_FALSE(init.Result().Unwrap());
    EXPECT_TRUE(log.Contains("No Bluetooth LE central"));
}

// --- connection ----------------------------------------------------------------------------

struct ConnectCase {
    // Printed by SCOPED_TRACE, so that a failed check names its row.
    const char* Name;
    bool Connectable;
    bool AdapterPresent;
    int CancelAfterMs;  // -1: no token
    bool ExpectOk;
    bool ExpectCanceled;
    // Inclusive bounds in milliseconds of fake time, counted from just before the call to Connect.
    int64_t MinMs, MaxMs;
};

TEST_F(BluetoothServiceTest, ConnectOutcomes) {
    // Expected both for a unit out of range, after 10000 ms, and for a missing adapter, within two
    // frames, so the text does not tell these two causes apart.
    const std::string timeoutMessage = std::string("Can't connect to device with address: ") + AOM_ADDRESS;
    const ConnectCase cases[] = {
        {"linked", true, true, -1, true, false, 30, 30 + 2 * FakeClock::FRAME_MS},
        {"out of range", false, true, -1, false, false, 10000, 10000 + FakeClock::FRAME_MS},
        // The cancel lands on the first frame at or after 500 ms and is noticed by the next frame.
        {"cancelled", false, true, 500, false, true, 500, 500 + 2 * FakeClock::FRAME_MS},
        {"token never cancelled", true, true, 100000, true, false, 30, 30 + 2 * FakeClock::FRAME_MS},
        {"no adapter", true, false, -1, false, false, 0, 2 * FakeClock::FRAME_MS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Neither the central nor the service is handed this clock. It is declared first, so it is
        // in place before they are built and is destroyed after them.
        FakeClock caseClock;
        auto caseCentral = std::make_shared<BleEmulation::EmulatedBleCentral>();
        caseCentral->AddUnit(AOM_ADDRESS, AOM_NAME, Emulator::EmulatedUnitType::Aom);
        caseCentral->SetConnectable(AOM_ADDRESS, c.Connectable);
        caseCentral->Options().AdapterPresent = c.AdapterPresent;
        BluetoothService transport(caseCentral);
        // Plants a leftover expectation of two losses, so that the zero checked after Connect
        // shows it being cleared instead of having been zero from the start.
        transport.SetManualDisconnection(2);
        platform::CancellationTokenSource cts;
        if (c.CancelAfterMs >= 0) cts.CancelAfter(c.CancelAfterMs);
        int64_t start = caseClock.NowMs();
        // Rows without a cancel time pass a default token that belongs to no source. The
        // Connecting state and the cleared expectation are checked straight after the call, before
        // a frame has run.
        auto connect = transport.Connect(AoDeviceType::Aom, AOM_ADDRESS,
                                         c.CancelAfterMs >= 0 ? cts.Token() : platform::CancellationToken{});
        EXPECT_EQ(transport.AomState(), BleDeviceState::Connecting);
        EXPECT_EQ(transport.ManuallyDisconnectedDevicesCount(), 0u) << "every connect resets the expectation";
        // The limit is twice the longest expected time, so a result that comes somewhat late is
        // reported by the MaxMs check with its real duration.
        ASSERT_TRUE(caseClock.RunUntil(connect, 20000));
        int64_t took = caseClock.NowMs() - start;
        EXPECT_GE(took, c.MinMs);
        EXPECT_LE(took, c.MaxMs);
        const auto& result = connect.Result();
        ASSERT_EQ(result.IsOk(), c.ExpectOk);
        if (c.ExpectOk) {
            EXPECT_EQ(transport.AomDevice().Address, AOM_ADDRESS);
            EXPECT_EQ(transport.AomState(), BleDeviceState::Connecting) << "stays Connecting until the MTU request";
            continue;
        }
        const auto& error = result.AsError();
        EXPECT_EQ(error->Type, FailureType::Warning);
        // A cancelled connect and a failed one are both warnings, so it is the error's class that
        // tells them apart.
        if (c.ExpectCanceled) {
            EXPECT_NE(dynamic_cast<BluetoothConnectionCanceled*>(error.get()), nullptr);
            EXPECT_EQ(error->Message, "Connection cancelled");
            EXPECT_EQ(caseCentral->DisconnectAllCalls(), 1) << "cancelling drops every link";
        } else {
            EXPECT_EQ(dynamic_cast<BluetoothConnectionCanceled*>(error.get()), nullptr);
            EXPECT_EQ(error->Name, BluetoothError::NAME);
            EXPECT_EQ(error->Message, timeoutMessage);
        }
        // The address is recorded on success only; after each of the failing rows it must still be
        // empty, or the record would name a unit that has no link.
        EXPECT_TRUE(transport.AomDevice().Address.empty());
    }
}

// Both does not name a single unit with one address, so it raises an exception instead of
// returning a warning. Reading Result inside the check covers a throw from the call itself as well
// as one kept in the task.
TEST_F(BluetoothServiceTest, ConnectOfABothUnitIsABrokenPrecondition) {
    EXPECT_THROW(service.Connect(AoDeviceType::Both, AOM_ADDRESS).Result(), std::logic_error);
}

TEST_F(BluetoothServiceTest, OverlappingConnectsEachGetTheirOwnLink) {
    // The central keeps only the latest request's callbacks: the AOM unit's link is reported
    // through the AOS request's callback and must still complete the AOM request.
    Initialize();
    auto aomConnect = service.Connect(AoDeviceType::Aom, AOM_ADDRESS);
    // One 16 ms frame passes between the two requests. A link takes at least 30 ms, so the AOM
    // request is still open when the AOS request starts.
    clock.Tick();
    auto aosConnect = service.Connect(AoDeviceType::Aos, AOS_ADDRESS);
    ASSERT_TRUE(clock.RunUntil(aomConnect, 1000));
    ASSERT_TRUE(clock.RunUntil(aosConnect, 1000));
    EXPECT_TRUE(aomConnect.Result().IsOk());
    EXPECT_TRUE(aosConnect.Result().IsOk());
    EXPECT_EQ(service.AomDevice().Address, AOM_ADDRESS);
    EXPECT_EQ(service.AosDevice().Address, AOS_ADDRESS);
}

// --- MTU and subscription ------------------------------------------------------------------

TEST_F(BluetoothServiceTest, RequestMtuAnswersTheNegotiatedValueOrZeroAfterFiveSeconds) {
    Initialize();
    ASSERT_TRUE(Await(service.Connect(AoDeviceType::Aom, AOM_ADDRESS)).IsOk());
    auto mtu = service.RequestMtu(AOM_ADDRESS, 180);
    EXPECT_EQ(service.AomState(), BleDeviceState::RequestingMtu);
    EXPECT_EQ(Await(mtu), 180);
    EXPECT_EQ(aom.Mtu(), 180) << "the unit splits its replies to the new MTU";

    // From here on the unit does not answer. The request then ends with 0 and not with an error,
    // so a caller has to test the value before using it as an MTU.
    central->SetAnswersMtu(AOM_ADDRESS, false);
    int64_t start = clock.NowMs();
    auto unanswered = service.RequestMtu(AOM_ADDRESS, 180);
    clock.Advance(BluetoothService::MTU_TIMEOUT_MS - 10);
    EXPECT_FALSE(unanswered.IsCompleted());
    EXPECT_EQ(Await(unanswered), 0);
    EXPECT_LT(clock.NowMs() - start, BluetoothService::MTU_TIMEOUT_MS + FakeClock::FRAME_MS);
}

// Both requests are open at once and ask for different sizes, so an answer given to the wrong
// request would show as 100 and 180 swapped.
TEST_F(BluetoothServiceTest, EachMtuRequestGetsTheAnswerOfItsOwnUnit) {
    Initialize();
    ASSERT_TRUE(Await(service.Connect(AoDeviceType::Aom, AOM_ADDRESS)).IsOk());
    ASSERT_TRUE(Await(service.Connect(AoDeviceType::Aos, AOS_ADDRESS)).IsOk());
    auto aomMtu = service.RequestMtu(AOM_ADDRESS, 100);
    auto aosMtu = service.RequestMtu(AOS_ADDRESS, 180);
    EXPECT_EQ(Await(aomMtu), 100);
    EXPECT_EQ(Await(aosMtu), 180);
}

struct SubscribeCase {
    const char* Name;
    // False makes the MTU request run into its 5000 ms time-out; the subscription is expected to
    // go on all the same.
    bool MtuAnswered;
    int64_t SubscribingAfterMs;  // from the start of the subscription
};

// Records when each state is first seen. A missing MTU answer delays the subscription without
// stopping it: Subscribing is due about 1030 ms after the start with an answer, and about 6000 ms
// after it without one.
TEST_F(BluetoothServiceTest, SubscriptionTimeline) {
    // MTU answer (two intervals, or the 5 s time-out), +1 s: Subscribing; +2 s: Subscribed.
    const SubscribeCase cases[] = {{"MTU answered", true, 30 + 1000}, {"MTU unanswered", false, 5000 + 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeClock caseClock;
        auto caseCentral = std::make_shared<BleEmulation::EmulatedBleCentral>();
        caseCentral->AddUnit(AOS_ADDRESS, AOS_NAME, Emulator::EmulatedUnitType::Aos);
        caseCentral->SetAnswersMtu(AOS_ADDRESS, c.MtuAnswered);
        BluetoothService transport(caseCentral);
        auto init = transport.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID);
        ASSERT_TRUE(caseClock.RunUntil(init, 1000));
        auto connect = transport.Connect(AoDeviceType::Aos, AOS_ADDRESS);
        ASSERT_TRUE(caseClock.RunUntil(connect, 1000));

        int64_t start = caseClock.NowMs();
        auto subscribe = transport.SubscribeToCurrentService(AoDeviceType::Aos, AOS_ADDRESS);
        EXPECT_EQ(transport.AosState(), BleDeviceState::RequestingMtu);
        // -1 means not seen yet. A skipped state fails the lower bounds below: -1 is less than
        // 1030, and -1 minus 1030 is less than the wait before Subscribed.
        int64_t subscribingAt = -1, subscribedAt = -1;
        // Ticks by hand instead of using RunUntil, because the state has to be sampled after each
        // frame. The 20000 ms limit keeps a task that does not complete from hanging the test.
        while (!subscribe.IsCompleted() && caseClock.NowMs() - start < 20000) {
            caseClock.Tick();
            auto state = transport.AosState();
            if (state == BleDeviceState::Subscribing && subscribingAt < 0) subscribingAt = caseClock.NowMs() - start;
            if (state == BleDeviceState::Subscribed && subscribedAt < 0) subscribedAt = caseClock.NowMs() - start;
        }
        ASSERT_TRUE(subscribe.IsCompleted());
        EXPECT_TRUE(subscribe.Result()) << "Subscribed even though the unit never notified";
        EXPECT_GE(subscribingAt, c.SubscribingAfterMs);
        EXPECT_LE(subscribingAt, c.SubscribingAfterMs + 2 * FakeClock::FRAME_MS);
        EXPECT_GE(subscribedAt - subscribingAt, BluetoothService::SUBSCRIBED_AFTER_MS);
        EXPECT_LE(subscribedAt - subscribingAt, BluetoothService::SUBSCRIBED_AFTER_MS + FakeClock::FRAME_MS);
        EXPECT_TRUE(caseCentral->IsSubscribed(AOS_ADDRESS));
        // One request in both rows: a time-out is not followed by a second try.
        EXPECT_EQ(caseCentral->MtuRequests(), 1);
    }
}

// Uses a try block instead of EXPECT_THROW so that the text can be compared too. FAIL covers the
// path on which nothing is thrown.
TEST_F(BluetoothServiceTest, SubscribeWithABothUnitIsABrokenPrecondition) {
    try {
        service.SubscribeToCurrentService(AoDeviceType::Both, AOM_ADDRESS).Result();
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Can't handle unit which isn't AOM or AOS");
    }
}

// --- commands ------------------------------------------------------------------------------

class LinkedServiceTest : public BluetoothServiceTest {
protected:
    // The set-up runs on the same clock and central as the test, so the tests below measure
    // durations and write counts from values they take themselves, not from zero.
    void SetUp() override { LinkBoth(); }

    // Looks up the unit's address, with the AOS address for every type but AOM. The reply length
    // is left at its default here, whereas the late-reply tests pass one explicitly.
    platform::Task<Libraries::AOResult<Bytes>> Send(AoDeviceType type, Command cmd, int timeoutMs = 5000) {
        return service.SendCommandWithResponse(type, std::move(cmd), type == AoDeviceType::Aom ? AOM_ADDRESS : AOS_ADDRESS,
                                               {}, std::nullopt, timeoutMs);
    }
};

// A written frame is the unit byte, the opcode, the number of data bytes, the data and a checksum.
// The checksum is the sum of what follows the unit byte: for Command(9, {0x34, 0x12}) it is 0x09 +
// 0x02 + 0x34 + 0x12 = 0x51, without the leading 0x84.
TEST_F(LinkedServiceTest, WritesTheUnitByteAndTheFrameAndTakesTheNextNotification) {
    struct Case {
        AoDeviceType Type;
        const char* Address;
        Command Cmd;
        Bytes Written;
        size_t ReplyLength;
    };
    const Case cases[] = {
        {AoDeviceType::Aom, AOM_ADDRESS, Command(1), {0x83, 0x01, 0x00, 0x01}, 2},
        {AoDeviceType::Aos, AOS_ADDRESS, Command(9, {0x34, 0x12}), {0x84, 0x09, 0x02, 0x34, 0x12, 0x51}, 2},
        {AoDeviceType::Aos, AOS_ADDRESS, Command(13), {0x84, 0x0D, 0x00, 0x0D}, 4},
    };
    for (const auto& c : cases) {
        int64_t start = clock.NowMs();
        // The table is const, so the command is copied here and c.Cmd still holds its ID for the
        // parsing below, although Send moves its own parameter on.
        auto reply = Await(Send(c.Type, c.Cmd));
        ASSERT_TRUE(reply.IsOk()) << MessageOf(reply);
        // Nothing else is sent to this unit in between, so the last recorded write is the one made
        // by this row.
        const auto& write = central->Writes(c.Address).back();
        EXPECT_EQ(write.Bytes, c.Written);
        EXPECT_TRUE(write.WithResponse);
        EXPECT_EQ(write.Service, ConnectionService::SERVICE_UUID);
        EXPECT_EQ(write.Characteristic, ConnectionService::CHARACTERISTIC_UUID);
        EXPECT_EQ(reply.Unwrap().size(), c.ReplyLength);
        auto parsed = Command::ParseResponse(reply.Unwrap(), static_cast<int>(c.ReplyLength), c.Cmd.ID());
        EXPECT_TRUE(parsed.IsOk());
        // Two intervals for the write, one for the notification, on 16 ms frames.
        EXPECT_GE(clock.NowMs() - start, 45);
        EXPECT_LE(clock.NowMs() - start, 45 + 2 * FakeClock::FRAME_MS);
    }
}

TEST_F(LinkedServiceTest, UnitNotSubscribedGetsNothingWritten) {
    // Changes the service's own record only; the central is not told of it. The refusal therefore
    // rests on the recorded state, not on the link.
    service.SetDeviceState(AoDeviceType::Aos, BleDeviceState::Disconnected);
    // The later check compares with this count instead of with zero, so writes made during set-up
    // do not matter.
    size_t writes = central->Writes(AOS_ADDRESS).size();
    auto reply = Send(AoDeviceType::Aos, Command(1));
    ASSERT_TRUE(reply.IsCompleted()) << "fails at once";
    const auto& error = reply.Result().AsError();
    auto* connectionError = dynamic_cast<BluetoothConnectionError*>(error.get());
    ASSERT_NE(connectionError, nullptr);
    EXPECT_EQ(connectionError->DeviceCausedError, AoDeviceType::Aos);
    EXPECT_EQ(error->Type, FailureType::Warning);
    EXPECT_EQ(error->Message, "Can't send bytes, because bluetooth doesn't subscribed on device service");
    EXPECT_EQ(central->Writes(AOS_ADDRESS).size(), writes);
}

TEST_F(LinkedServiceTest, ReplyTimeOuts) {
    struct Case {
        const char* Name;
        Emulator::UnitFault Fault;
        int TimeoutMs;
    };
    const Case cases[] = {{"no reply", Emulator::UnitFault::NoReply, 5000},
                          {"held back", Emulator::UnitFault::LateReply, 5000},
                          {"short time-out", Emulator::UnitFault::NoReply, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // An injected fault is used up by one command, so each row injects its own.
        aom.InjectFault(c.Fault);
        int64_t start = clock.NowMs();
        auto reply = Send(AoDeviceType::Aom, Command(1), c.TimeoutMs);
        // 10 ms before the limit the command must still be waiting, for the short time-out of 500
        // ms just as for 5000 ms. This shows that the value passed in is the one used.
        clock.Advance(c.TimeoutMs - 10);
        EXPECT_FALSE(reply.IsCompleted());
        ASSERT_TRUE(clock.RunUntil(reply, 100));
        EXPECT_LT(clock.NowMs() - start, c.TimeoutMs + FakeClock::FRAME_MS);
        const auto& error = reply.Result().AsError();
        EXPECT_EQ(error->Message, "Command didn't receive response");
        EXPECT_EQ(error->Type, FailureType::Error);
        // The class of the error matters to the layer that repeats commands: a time-out is tried
        // again, while a connection error ends the attempts at once.
        EXPECT_EQ(dynamic_cast<BluetoothConnectionError*>(error.get()), nullptr);
        clock.Advance(8000);  // let a held-back answer pass before the next case
    }
}

// A reply carries no opcode or sequence number. After a time-out the unit's late answer is
// awaited and dropped before anything more is written to it, and a notification of another length
// than the reply asked for is never taken as the reply.
TEST(BluetoothServiceLateReply, ALateAnswerIsDroppedAndNeverTakenAsTheNextReply) {
    FakeClock clock;
    BleEmulation::CentralOptions options;
    // A reply takes about three intervals, two for the write and one for the notification, so a
    // query stays open for some 300 ms. That leaves room for the unasked status further down to
    // arrive before the real reply.
    options.ConnectionIntervalMs = 100;
    options.LateReplyDelayMs = 6000;
    auto central = std::make_shared<BleEmulation::EmulatedBleCentral>(options);
    auto& unit = central->AddUnit(AOM_ADDRESS, AOM_NAME, Emulator::EmulatedUnitType::Aom);
    BluetoothService service(central);
    auto init = service.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID);
    ASSERT_TRUE(clock.RunUntil(init, 1000));
    auto connect = service.Connect(AoDeviceType::Aom, AOM_ADDRESS);
    ASSERT_TRUE(clock.RunUntil(connect, 1000));
    auto subscribe = service.SubscribeToCurrentService(AoDeviceType::Aom, AOM_ADDRESS);
    ASSERT_TRUE(clock.RunUntil(subscribe, 10000));
    // Passes the reply length, which the fixture's Send does not. It is this length that lets the
    // service pass over a notification of another size.
    auto send = [&](Command cmd, int replyLength) {
        return service.SendCommandWithResponse(AoDeviceType::Aom, std::move(cmd), AOM_ADDRESS, {}, std::nullopt, 5000,
                                               replyLength);
    };
    // Arrival times of the ok notifications. Listeners also get the late answer that the service
    // withholds from the next query, which makes its arrival comparable with the time of the next
    // write.
    std::vector<int64_t> notifiedAt;
    auto unsubscribe = service.AomResponse.Subscribe([&](const NotificationResult& r) {
        if (r.IsOk()) notifiedAt.push_back(clock.NowMs());
    });

    // The battery answer comes 6 s after its write, a second after the query gave up.
    unit.State.BatteryWord = 1111;
    unit.InjectFault(Emulator::UnitFault::LateReply);
    auto late = send(Command(13), 4);
    ASSERT_TRUE(clock.RunUntil(late, 6000));
    EXPECT_FALSE(late.Result().IsOk());
    // After a time-out the service remembers that an answer may still be on its way. This mark
    // holds back the next write to the unit until the answer has come or has been given up.
    EXPECT_TRUE(service.OwesLateReply(AoDeviceType::Aom));

    // The next query of the same kind waits for that answer, drops it, and only then writes.
    unit.State.BatteryWord = 2222;
    const size_t writes = central->Writes(AOM_ADDRESS).size();
    auto next = send(Command(13), 4);
    // 200 ms is well short of the second or so that is left until the late answer, so the query
    // must still be held back here.
    clock.Advance(200);
    EXPECT_EQ(central->Writes(AOM_ADDRESS).size(), writes) << "nothing is written while the late answer is owed";
    ASSERT_TRUE(clock.RunUntil(next, 10000));
    ASSERT_TRUE(next.Result().IsOk());
    const auto& reply = next.Result().Unwrap();
    ASSERT_EQ(reply.size(), 4u);
    // The word is sent low byte first: 2222 is 0x08AE, so reply[1] is 0xAE and reply[2] is 0x08,
    // and 0xAE | 0x08 << 8 gives 2222. The late answer would have given 1111.
    EXPECT_EQ(reply[1] | reply[2] << 8, 2222) << "its own answer, not the late one";
    ASSERT_EQ(central->Writes(AOM_ADDRESS).size(), writes + 1);
    // Has to be an ASSERT, because calling front on an empty vector on the next line would be
    // undefined.
    ASSERT_FALSE(notifiedAt.empty());
    EXPECT_GE(central->Writes(AOM_ADDRESS).back().AtMs, notifiedAt.front()) << "written after the late answer came";
    EXPECT_FALSE(service.OwesLateReply(AoDeviceType::Aom));

    // A status the unit sends unasked while a battery query waits is not that query's reply.
    auto battery = send(Command(13), 4);
    // Two bytes where the query asked for four, so they are passed over and the query goes on
    // waiting for its own reply.
    central->Notify(AOM_ADDRESS, {0x01, 0x01});
    ASSERT_TRUE(clock.RunUntil(battery, 5000));
    ASSERT_TRUE(battery.Result().IsOk());
    EXPECT_EQ(battery.Result().Unwrap().size(), 4u);
    // The unit's bare refusal still is, whatever length the reply was to have.
    unit.InjectFault(Emulator::UnitFault::ErrorBit);
    auto refused = send(Command(13), 4);
    ASSERT_TRUE(clock.RunUntil(refused, 5000));
    // To the transport a refusal is an ok result, because bytes did arrive. Judging what they say
    // is left to the code that parses the reply.
    ASSERT_TRUE(refused.Result().IsOk());
    EXPECT_EQ(refused.Result().Unwrap(), (std::vector<uint8_t>{0x02, 0x02}));
    // notifiedAt is destroyed before the service, since it was declared later, so the listener
    // that refers to it is taken off first.
    unsubscribe();
}

// A unit that never answers: the owed answer is given up when the time-out has passed once more.
TEST(BluetoothServiceLateReply, AnAnswerThatNeverComesHoldsTheNextWriteForOneTimeOut) {
    FakeClock clock;
    auto central = std::make_shared<BleEmulation::EmulatedBleCentral>();
    auto& unit = central->AddUnit(AOM_ADDRESS, AOM_NAME, Emulator::EmulatedUnitType::Aom);
    BluetoothService service(central);
    auto init = service.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID);
    ASSERT_TRUE(clock.RunUntil(init, 1000));
    auto connect = service.Connect(AoDeviceType::Aom, AOM_ADDRESS);
    ASSERT_TRUE(clock.RunUntil(connect, 1000));
    auto subscribe = service.SubscribeToCurrentService(AoDeviceType::Aom, AOM_ADDRESS);
    ASSERT_TRUE(clock.RunUntil(subscribe, 10000));
    unit.InjectFault(Emulator::UnitFault::NoReply);
    auto lost = service.SendCommandWithResponse(AoDeviceType::Aom, Command(1), AOM_ADDRESS, {}, std::nullopt, 5000, 2);
    ASSERT_TRUE(clock.RunUntil(lost, 6000));
    // Read on the frame that noticed the time-out. The hold on the next write is measured from
    // here and should last about another 5000 ms.
    const int64_t timedOutAt = clock.NowMs();
    auto next = service.SendCommandWithResponse(AoDeviceType::Aom, Command(1), AOM_ADDRESS, {}, std::nullopt, 5000, 2);
    // Long enough for the hold of 5000 ms and then for the new command's own time-out of 5000 ms.
    ASSERT_TRUE(clock.RunUntil(next, 12000));
    ASSERT_TRUE(next.Result().IsOk());
    const int64_t writtenAt = central->Writes(AOM_ADDRESS).back().AtMs;
    // One frame less than 5000 is allowed because the clock was read on a frame, which can lie up
    // to a frame after the moment at which the time-out fell due.
    EXPECT_GE(writtenAt - timedOutAt, 5000 - FakeClock::FRAME_MS);
    EXPECT_LT(writtenAt - timedOutAt, 5000 + 2 * FakeClock::FRAME_MS);
}

TEST_F(LinkedServiceTest, NotificationWithoutACommandReachesOnlyTheEventListeners) {
    std::vector<Bytes> seen;
    auto unsubscribe = service.AosResponse.Subscribe([&](const NotificationResult& r) {
        if (r.IsOk()) seen.push_back(r.Unwrap());
    });
    // Puts the state back to Subscribing, so that the Subscribed checked below can only come from
    // the notification.
    service.SetDeviceState(AoDeviceType::Aos, BleDeviceState::Subscribing);
    central->Notify(AOS_ADDRESS, {0x01, 0x01});
    clock.Advance(50);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Bytes{0x01, 0x01}));
    EXPECT_EQ(service.AosState(), BleDeviceState::Subscribed) << "every notification marks the unit Subscribed";
    unsubscribe();
}

TEST_F(LinkedServiceTest, LinkLossEndsThePendingCommandAndIsReportedOnce) {
    // Keeps copies of the ok and the failed notifications alike, so the count of one below also
    // shows that the lost command produced no ordinary reply.
    std::vector<NotificationResult> raised;
    auto unsubscribe = service.AomResponse.Subscribe([&](const NotificationResult& r) { raised.push_back(r); });
    aom.InjectFault(Emulator::UnitFault::LostLink);
    int64_t start = clock.NowMs();
    auto reply = Await(Send(AoDeviceType::Aom, Command(36, {0xE8, 0x03, 0x03})));
    EXPECT_LT(clock.NowMs() - start, 200) << "ends with the loss, not with its time-out";
    const auto& error = reply.AsError();
    auto* lost = dynamic_cast<BluetoothConnectionError*>(error.get());
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->DeviceCausedError, AoDeviceType::Aom);
    EXPECT_EQ(error->Type, FailureType::Error);
    EXPECT_EQ(error->Message, std::string("Device with address ") + AOM_ADDRESS + " has been disconnected");
    EXPECT_EQ(service.AomState(), BleDeviceState::Disconnected);
    // The list holds addresses whose loss has been reported and which have not connected since.
    // While an address is on it, a further loss is kept quiet.
    EXPECT_EQ(service.ReconnectingDevices(), std::vector<std::string>{AOM_ADDRESS});
    ASSERT_EQ(raised.size(), 1u);

    // A second loss of the same address before it connects again raises nothing; a command pending
    // then ends by its time-out.
    service.SetDeviceState(AoDeviceType::Aom, BleDeviceState::Subscribed);
    // The state was set back to Subscribed just above, as the command would otherwise be refused
    // without waiting. Its shorter time-out of 1000 ms ends within the 2000 ms allowed below.
    auto pending = Send(AoDeviceType::Aom, Command(1), 1000);
    central->ReportDisconnection(AOM_ADDRESS);
    ASSERT_TRUE(clock.RunUntil(pending, 2000));
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_EQ(pending.Result().AsError()->Message, "Command didn't receive response");

    // Connecting again takes the address off the list, so that the next loss is reported.
    ASSERT_TRUE(Await(service.Connect(AoDeviceType::Aom, AOM_ADDRESS)).IsOk());
    EXPECT_TRUE(service.ReconnectingDevices().empty());
    central->DropLink(AOM_ADDRESS);
    clock.Advance(50);
    // Two in all: the very first loss and this one. The loss in between added none.
    EXPECT_EQ(raised.size(), 2u);
    unsubscribe();
}

// Each loss uses up one expected disconnection and is reported only when none is left. With one
// expected, the AOM loss takes the count from 1 to 0 quietly and the AOS loss is reported. The
// expectation silences the report alone: both units end as Disconnected in every row.
TEST_F(LinkedServiceTest, ExpectedDisconnectionsAreCountedDownWithoutReports) {
    struct Case {
        const char* Name;
        // How many losses are announced through SetManualDisconnection before the links are
        // dropped.
        unsigned Expected;
        // Connects the AOS unit once more after the expectation is set. That clears it, so both
        // losses count as unexpected.
        bool ConnectInBetween;
        // Failed notifications, added up over both units.
        int Reported;
    };
    const Case cases[] = {{"both expected", 2, false, 0},
                          {"one expected", 1, false, 1},
                          {"none expected", 0, false, 2},
                          {"a connect resets the expectation", 2, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeClock caseClock;
        auto caseCentral = std::make_shared<BleEmulation::EmulatedBleCentral>();
        caseCentral->AddUnit(AOM_ADDRESS, AOM_NAME, Emulator::EmulatedUnitType::Aom);
        caseCentral->AddUnit(AOS_ADDRESS, AOS_NAME, Emulator::EmulatedUnitType::Aos);
        BluetoothService transport(caseCentral);
        int reported = 0;
        // Adds one for a failed result only, so an ordinary notification would not change the
        // count.
        auto onAom = transport.AomResponse.Subscribe([&](const NotificationResult& r) { reported += r.IsOk() ? 0 : 1; });
        auto onAos = transport.AosResponse.Subscribe([&](const NotificationResult& r) { reported += r.IsOk() ? 0 : 1; });
        auto init = transport.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID);
        ASSERT_TRUE(caseClock.RunUntil(init, 1000));
        auto first = transport.Connect(AoDeviceType::Aom, AOM_ADDRESS);
        ASSERT_TRUE(caseClock.RunUntil(first, 1000));
        auto second = transport.Connect(AoDeviceType::Aos, AOS_ADDRESS);
        ASSERT_TRUE(caseClock.RunUntil(second, 1000));

        // Has to come after the two connects above, because each connect sets the expectation back
        // to zero.
        transport.SetManualDisconnection(c.Expected);
        if (c.ConnectInBetween) {
            auto again = transport.Connect(AoDeviceType::Aos, AOS_ADDRESS);
            ASSERT_TRUE(caseClock.RunUntil(again, 1000));
        }
        caseCentral->DropLink(AOM_ADDRESS);
        caseCentral->DropLink(AOS_ADDRESS);
        caseClock.Advance(100);
        EXPECT_EQ(reported, c.Reported);
        EXPECT_EQ(transport.AomState(), BleDeviceState::Disconnected);
        EXPECT_EQ(transport.AosState(), BleDeviceState::Disconnected);
        // Calling the handle removes the listener. The counter it refers to is destroyed before
        // the service, so it must not stay subscribed beyond this point.
        onAom();
        onAos();
    }
}

// The test does not announce the losses itself: DisconnectAll does so before it drops the links,
// and a missing announcement would show up as two reports.
TEST_F(LinkedServiceTest, DisconnectAllExpectsBothLossesAndWaits300Ms) {
    int reported = 0;
    auto onAom = service.AomResponse.Subscribe([&](const NotificationResult& r) { reported += r.IsOk() ? 0 : 1; });
    auto onAos = service.AosResponse.Subscribe([&](const NotificationResult& r) { reported += r.IsOk() ? 0 : 1; });
    int64_t start = clock.NowMs();
    Await(service.DisconnectAll());
    EXPECT_GE(clock.NowMs() - start, BluetoothService::DISCONNECT_ALL_WAIT_MS);
    EXPECT_EQ(central->DisconnectAllCalls(), 1);
    EXPECT_EQ(service.AomState(), BleDeviceState::Disconnected);
    EXPECT_EQ(service.AosState(), BleDeviceState::Disconnected);
    // Both expected losses came in during the wait and used up the expectation. A count left above
    // zero would silence a later, real loss.
    EXPECT_EQ(service.ManuallyDisconnectedDevicesCount(), 0u);
    EXPECT_EQ(reported, 0);
    onAom();
    onAos();
}

TEST_F(LinkedServiceTest, DisconnectionOfAnAddressThatIsNeitherUnitsIsIgnored) {
    // Taken for the AOS unit it would mark that unit lost and start its reconnection.
    int reported = 0;
    auto onAos = service.AosResponse.Subscribe([&](const NotificationResult& r) { reported += r.IsOk() ? 0 : 1; });
    central->ReportDisconnection("11:22:33:44:55:66");
    clock.Advance(50);
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(service.AosState(), BleDeviceState::Subscribed);
    EXPECT_TRUE(service.ReconnectingDevices().empty());
    // A full exchange with the AOS unit shows that its link is still usable, beyond what the
    // recorded state says.
    auto reply = Await(Send(AoDeviceType::Aos, Command(1)));
    EXPECT_TRUE(reply.IsOk()) << MessageOf(reply);
    onAos();
}

// --- link quality --------------------------------------------------------------------------

TEST(BluetoothServiceQuality, RssiBands) {
    // Both ends of the inner bands are listed, so a comparison that is off by one fails: -71 is
    // still Excellent and -72 already Good, -81 Good and -82 Fair, -91 Fair and -92 Weak.
    const std::pair<int, BluetoothConnectionQulaity> cases[] = {
        {-40, BluetoothConnectionQulaity::Excellent}, {-71, BluetoothConnectionQulaity::Excellent},
        {-72, BluetoothConnectionQulaity::Good},      {-81, BluetoothConnectionQulaity::Good},
        {-82, BluetoothConnectionQulaity::Fair},      {-91, BluetoothConnectionQulaity::Fair},
        {-92, BluetoothConnectionQulaity::Weak},      {-127, BluetoothConnectionQulaity::Weak},
    };
    for (const auto& [rssi, quality] : cases) EXPECT_EQ(BluetoothService::QualityFromRssi(rssi), quality) << rssi;
}

TEST_F(LinkedServiceTest, ConnectionQualityFromTheUnitsSignalStrength) {
    // The two units get values from different bands, so that the result for Both shows which of
    // them was read.
    central->SetRssi(AOM_ADDRESS, -72);
    central->SetRssi(AOS_ADDRESS, -92);
    EXPECT_EQ(Await(service.GetDeviceConnectionQuality(AoDeviceType::Aom)), BluetoothConnectionQulaity::Good);
    EXPECT_EQ(Await(service.GetDeviceConnectionQuality(AoDeviceType::Aos)), BluetoothConnectionQulaity::Weak);
    EXPECT_EQ(Await(service.GetDeviceConnectionQuality(AoDeviceType::Both)), BluetoothConnectionQulaity::Weak)
        << "Both reads the AOS unit";

    // Without an answer the probe waits out its time-out and gives None, which stands for no
    // measurement and not for a poor link.
    central->SetAnswersRssi(AOM_ADDRESS, false);
    int64_t start = clock.NowMs();
    EXPECT_EQ(Await(service.GetDeviceConnectionQuality(AoDeviceType::Aom)), BluetoothConnectionQulaity::None);
    EXPECT_GE(clock.NowMs() - start, BluetoothService::RSSI_TIMEOUT_MS);

    // Taken just before the call, so that the comparison below covers this one probe and not the
    // earlier ones.
    int requests = central->RssiRequests();
    service.SetDeviceState(AoDeviceType::Aos, BleDeviceState::Disconnected);
    auto quality = service.GetDeviceConnectionQuality(AoDeviceType::Aos);
    ASSERT_TRUE(quality.IsCompleted());
    EXPECT_EQ(quality.Result(), BluetoothConnectionQulaity::None);
    EXPECT_EQ(central->RssiRequests(), requests) << "a unit that is not Subscribed is not asked";
}

// Both probes are started before either is awaited, so their requests overlap. -50 is Excellent
// and -85 is Fair, so a value handed to the wrong probe would change both results.
TEST_F(LinkedServiceTest, SimultaneousQualityProbesEachGetTheirOwnUnitsValue) {
    central->SetRssi(AOM_ADDRESS, -50);
    central->SetRssi(AOS_ADDRESS, -85);
    auto aomQuality = service.GetDeviceConnectionQuality(AoDeviceType::Aom);
    auto aosQuality = service.GetDeviceConnectionQuality(AoDeviceType::Aos);
    EXPECT_EQ(Await(aomQuality), BluetoothConnectionQulaity::Excellent);
    EXPECT_EQ(Await(aosQuality), BluetoothConnectionQulaity::Fair);
}

// --- scans ---------------------------------------------------------------------------------

class ScanTest : public BluetoothServiceTest {
protected:
    // The extra names probe how units are recognised, which is by case-sensitive text anywhere in
    // the name. XAOMY contains AOM and counts as an AOM unit; UNIT AO contains only AO and counts
    // as an AOS unit. The phone and the lower-case name are passed over.
    void SetUp() override {
        central->AddPeripheral("00:00:00:00:00:10", "Phone of someone");
        central->AddPeripheral("00:00:00:00:00:11", "ao lowercase");
        central->AddPeripheral("00:00:00:00:00:12", "XAOMY");
        central->AddPeripheral("00:00:00:00:00:13", "UNIT AO");
        Initialize();
    }
};

TEST_F(ScanTest, StreamingScanRecognisesUnitsByNameAndHandsOnOnePerFrame) {
    BluetoothService::AddDeviceEvent addDevice;
    BluetoothService::StopScanEvent stopScan;
    std::vector<std::pair<AoDeviceType, std::string>> found;
    std::vector<uint64_t> frames;
    // Stores the frame number next to each unit, which lets the pace of one unit per frame be
    // checked afterwards.
    addDevice.Subscribe([&](AoDeviceType type, std::string address) {
        found.emplace_back(type, address);
        frames.push_back(clock.Loop().FrameCount());
    });
    auto scan = service.ScanStream(addDevice, stopScan);
    EXPECT_EQ(service.AomState(), BleDeviceState::Scanning);
    EXPECT_EQ(service.AosState(), BleDeviceState::Scanning);
    clock.Advance(500);
    const std::vector<std::pair<AoDeviceType, std::string>> expected = {
        {AoDeviceType::Aom, AOM_ADDRESS},
        {AoDeviceType::Aos, AOS_ADDRESS},
        {AoDeviceType::Aom, "00:00:00:00:00:12"},
        {AoDeviceType::Aos, "00:00:00:00:00:13"},
    };
    EXPECT_EQ(found, expected);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1) << "one unit per frame";

    // A unit reported again is handed on again, but only once while it is still waiting.
    central->Advertise(AOS_ADDRESS);
    central->Advertise(AOS_ADDRESS);
    clock.Advance(100);
    // Four from the first round plus one. The second report came before a frame had run, while the
    // first was still waiting, so the two were merged.
    EXPECT_EQ(found.size(), 5u);

    stopScan.Invoke();
    ASSERT_TRUE(clock.RunUntil(scan, 100));
    EXPECT_TRUE(scan.Result());
    // A finished scan leaves both events empty, so a caller that scans again with them has to
    // subscribe again first.
    EXPECT_EQ(addDevice.Count(), 0u) << "the scan removes every listener";
    EXPECT_EQ(stopScan.Count(), 0u);
}

TEST_F(ScanTest, StoppingDropsUnitsNotYetHandedOn) {
    BluetoothService::AddDeviceEvent addDevice;
    BluetoothService::StopScanEvent stopScan;
    int handed = 0;
    addDevice.Subscribe([&](AoDeviceType, std::string) { ++handed; });
    auto scan = service.ScanStream(addDevice, stopScan);
    clock.Advance(central->Options().ScanReportDelayMs);
    clock.Tick();
    // Four units have been recognised by now and one of them handed on, which leaves three waiting
    // when the scan is stopped.
    ASSERT_EQ(handed, 1);
    // The scan ends at its next frame, which still takes one waiting unit; the other two are dropped.
    stopScan.Invoke();
    // At one unit per frame, five frames would be enough to hand on all three that were waiting,
    // so a count of two shows that the rest were really dropped.
    clock.RunFrames(5);
    ASSERT_TRUE(scan.IsCompleted());
    EXPECT_TRUE(scan.Result());
    EXPECT_EQ(handed, 2);

    // Stopped after a single frame, with no unit handed on yet. The result is therefore false,
    // whereas true above meant that at least one unit had been handed on.
    BluetoothService::AddDeviceEvent none;
    BluetoothService::StopScanEvent stopAtOnce;
    auto empty = service.ScanStream(none, stopAtOnce);
    clock.Tick();
    stopAtOnce.Invoke();
    ASSERT_TRUE(clock.RunUntil(empty, 100));
    EXPECT_FALSE(empty.Result()) << "nothing was handed on";
}

TEST_F(ScanTest, OneShotScanCompletesWithTheSecondUnit) {
    auto scan = Await(service.Scan({}));
    ASSERT_TRUE(scan.IsOk());
    // XAOMY and UNIT AO would be recognised too, but they are missing here because the scan ends
    // as soon as it has two units.
    const BluetoothService::DeviceMap expected = {{AOM_ADDRESS, AOM_NAME}, {AOS_ADDRESS, AOS_NAME}};
    EXPECT_EQ(scan.Unwrap(), expected);
    // The service keeps the found units as well as returning them, and the two maps must agree.
    EXPECT_EQ(service.Devices(), expected);
    // The service itself stops the central's scan once it has enough; the test does not ask for
    // it.
    EXPECT_EQ(central->StopScans(), 1);
}

TEST(BluetoothServiceOneShotScan, FewerThanTwoUnitsOrCancelled) {
    struct Case {
        const char* Name;
        int CancelAfterMs;
        const char* Message;
        // Earliest expected end, in milliseconds from the start of the scan. Two frames on top of
        // it give the latest.
        int64_t AfterMs;
    };
    const Case cases[] = {{"one unit", -1, "Can't find any Arvix-Optic devices", BluetoothService::SCAN_TIMEOUT_MS},
                          {"cancelled", 300, "Connection cancelled", 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeClock clock;
        auto central = std::make_shared<BleEmulation::EmulatedBleCentral>();
        // Only one unit is present. The one-shot scan completes early with two, so this one runs
        // on until its time-out or its cancellation.
        central->AddUnit(AOM_ADDRESS, AOM_NAME, Emulator::EmulatedUnitType::Aom);
        BluetoothService service(central);
        auto init = service.Initialize("AO", ConnectionService::SERVICE_UUID, ConnectionService::CHARACTERISTIC_UUID);
        ASSERT_TRUE(clock.RunUntil(init, 1000));
        // Lives in the loop body and so outlasts the scan that may hold its token. Only the
        // cancelled row arms it.
        platform::CancellationTokenSource cts;
        if (c.CancelAfterMs >= 0) cts.CancelAfter(c.CancelAfterMs);
        int64_t start = clock.NowMs();
        auto scan = service.Scan(c.CancelAfterMs >= 0 ? cts.Token() : platform::CancellationToken{});
        ASSERT_TRUE(clock.RunUntil(scan, 20000));
        EXPECT_GE(clock.NowMs() - start, c.AfterMs);
        EXPECT_LE(clock.NowMs() - start, c.AfterMs + 2 * FakeClock::FRAME_MS);
        ASSERT_FALSE(scan.Result().IsOk());
        EXPECT_EQ(scan.Result().AsError()->Message, c.Message);
        EXPECT_EQ(scan.Result().AsError()->Type, FailureType::Warning);
        // A scan that fails has to be ended on the central as well, or it would go on running
        // after its caller has been answered.
        EXPECT_FALSE(central->IsScanning());
    }
}

}  // namespace
