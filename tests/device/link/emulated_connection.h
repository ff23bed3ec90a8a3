#pragma once
// A connection service over two unit emulators, with the transport's reply rules: the unit's
// next notification after the write is the reply, a custom listener sees every notification
// until it completes its source, a time-out completes the source with a failure, and a unit that
// is not Subscribed gets nothing. Notifications arrive LatencyMs after the write, on the fake
// clock, one per frame; held-back (late) answers LateReplyMs after it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "device/link/ble_device_state.h"
#include "device/link/i_connection_service.h"
#include "platform/core/awaitables.h"
#include "platform/core/event.h"
#include "tests/support/emulator/unit_emulator.h"

namespace DeviceLinkTest {

using Emulator::Bytes;

class EmulatedConnection : public DeviceLink::IConnectionService {
public:
    EmulatedConnection(Emulator::UnitEmulator& aom, Emulator::UnitEmulator& aos) : _aom(aom), _aos(aos) {}

    int LatencyMs = 20;
    int LateReplyMs = 7000;
    DeviceLink::BleDeviceState AomState = DeviceLink::BleDeviceState::Subscribed;
    DeviceLink::BleDeviceState AosState = DeviceLink::BleDeviceState::Subscribed;
    // Sees (and may change) the notifications of each write before they travel; writeIndex
    // counts the writes to that unit from 0.
    std::function<void(AoDeviceType, int writeIndex, std::vector<Bytes>& notifications)> Tamper;

    // Frame clock of each write to a unit, and what each write carried.
    std::vector<int64_t> WriteTimes(AoDeviceType type) const { return Unit(type).writeTimes; }
    std::vector<Bytes> Writes(AoDeviceType type) const { return Unit(type).writes; }
    // Frame clock of each reply handed to the caller.
    std::vector<int64_t> ReplyTimes(AoDeviceType type) const { return Unit(type).replyTimes; }
    platform::Event<const DeviceLink::NotificationResult&>& Notifications(AoDeviceType type) {
        return Unit(type).event;
    }

    platform::Task<Libraries::AOResult<std::vector<uint8_t>>> SendCommandWithResponse(
        AoDeviceType deviceType, DeviceLink::Command cmd, std::string address, int responseLength,
        DeviceLink::NotificationHandler handler, std::optional<DeviceLink::NotificationSource> tcs, bool block,
        int timeoutMs) override {
        using namespace DeviceLink;
        auto unitPtr = UnitPtr(deviceType);
        auto& unit = *unitPtr;
        const auto state = deviceType == AoDeviceType::Aom ? AomState : AosState;
        if (state != BleDeviceState::Subscribed) {
            co_return std::make_shared<BluetoothConnectionError>(
                "Can't send bytes, because bluetooth doesn't subscribed on device service",
                Libraries::FailureType::Warning, deviceType);
        }
        Bytes bytes;
        bytes.push_back(deviceType == AoDeviceType::Aom ? 0x83 : 0x84);
        const Bytes frame = cmd.AsBytes();
        bytes.insert(bytes.end(), frame.begin(), frame.end());

        NotificationSource source = tcs ? *tcs : NotificationSource();
        NotificationHandler listener = handler;
        if (!listener) {
            listener = [source](const NotificationResult& r) mutable { source.TrySetResult(r); };
        }
        auto unsubscribe = unit.event.Subscribe(listener);

        auto& emulator = deviceType == AoDeviceType::Aom ? _aom : _aos;
        const bool wasLost = emulator.IsLinkLost();
        unit.writeTimes.push_back(platform::FrameLoop::Current().NowMs());
        unit.writes.push_back(bytes);
        auto notifications = emulator.OnWrite(bytes);
        if (Tamper) Tamper(deviceType, static_cast<int>(unit.writes.size()) - 1, notifications);
        platform::Forget(Deliver(unitPtr, std::move(notifications), LatencyMs));
        auto late = emulator.TakeLateNotifications();
        if (!late.empty()) platform::Forget(Deliver(unitPtr, std::move(late), LateReplyMs));
        if (!wasLost && emulator.IsLinkLost()) platform::Forget(DeliverLoss(unitPtr, deviceType, LatencyMs));
        platform::Forget(TimeOut(source, timeoutMs));

        auto result = co_await source.Task();
        unsubscribe();
        unit.replyTimes.push_back(platform::FrameLoop::Current().NowMs());
        std::vector<uint8_t> reply;
        std::shared_ptr<BluetoothError> error;
        if (result.TryPick(reply, error)) co_return reply;
        co_return error;
    }

private:
    struct UnitLink {
        platform::Event<const DeviceLink::NotificationResult&> event;
        std::vector<int64_t> writeTimes;
        std::vector<int64_t> replyTimes;
        std::vector<Bytes> writes;
    };

    // Shared with the deliveries still on their way, which may outlive the connection.
    std::shared_ptr<UnitLink> UnitPtr(AoDeviceType type) { return type == AoDeviceType::Aom ? _aomLink : _aosLink; }
    UnitLink& Unit(AoDeviceType type) { return *UnitPtr(type); }
    const UnitLink& Unit(AoDeviceType type) const { return type == AoDeviceType::Aom ? *_aomLink : *_aosLink; }

    static platform::Task<void> Deliver(std::shared_ptr<UnitLink> unit, std::vector<Bytes> notifications, int delayMs) {
        // One notification per frame, as a radio delivers them one connection interval apart.
        co_await platform::Delay(delayMs);
        for (size_t i = 0; i < notifications.size(); ++i) {
            if (i > 0) co_await platform::NextFrame();
            unit->event.Invoke(DeviceLink::NotificationResult(notifications[i]));
        }
    }
    static platform::Task<void> DeliverLoss(std::shared_ptr<UnitLink> unit, AoDeviceType type, int delayMs) {
        co_await platform::Delay(delayMs);
        unit->event.Invoke(std::make_shared<DeviceLink::BluetoothConnectionError>(
            "Device with address test has been disconnected", Libraries::FailureType::Error, type));
    }
    static platform::Task<void> TimeOut(DeviceLink::NotificationSource source, int ms) {
        co_await platform::Delay(ms);
        source.TrySetResult(
            std::make_shared<DeviceLink::BluetoothError>("Command didn't receive response", Libraries::FailureType::Error));
    }

    Emulator::UnitEmulator& _aom;
    Emulator::UnitEmulator& _aos;
    std::shared_ptr<UnitLink> _aomLink = std::make_shared<UnitLink>();
    std::shared_ptr<UnitLink> _aosLink = std::make_shared<UnitLink>();
};

// A unit as the command set sees it.
struct TestUnit : DeviceLink::IUnitDevice {
    explicit TestUnit(AoDeviceType type, bool isNew = true) : type(type), isNew(isNew) {}
    AoDeviceType Type() const override { return type; }
    std::optional<std::string> Address() const override { return address; }
    bool IsNewUnit() const override { return isNew; }
    ArvixOpticDevice ToAODevice() const override { return descriptor; }

    AoDeviceType type;
    bool isNew;
    std::optional<std::string> address = std::string("12:34:56:78:9A:BC");
    ArvixOpticDevice descriptor{type, 0.0f, 0.0f};
};

}  // namespace DeviceLinkTest
