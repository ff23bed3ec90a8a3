// The connection flow of the two units: connect and subscribe with retries, the lost-link handler
// with its reconnection, the Retry and Home actions of the connection-lost modal, and the probe.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "device/link/bluetooth_error.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/connection_service.h"
#include "device/units/device.h"
#include "device/units/facade/check_subscription_command.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/devices_service.h"

namespace DeviceUnits {

using DeviceLink::BleDeviceState;
using DeviceLink::BluetoothConnectionError;
using DeviceLink::BluetoothError;
using DeviceLink::BluetoothService;
using DeviceLink::CommandsExecutionLoop;
using DeviceLink::ConnectionService;
using Libraries::FailureOption;
using Libraries::FailurePtr;
using Libraries::FailureType;
using platform::Task;

namespace {

constexpr const char* CONNECTION_LOG = "device.units.connection";
constexpr const char* MODAL_STYLE = "ModalConfirm";

// What the handlers of one connection share.
struct ConnectionContext {
    bool aomShouldNotConnect = false;
    // [0] AOM, [1] AOS; null when the unit is not part of the connection.
    std::array<Models::Device*, 2> devices{};
    platform::CancellationToken cancelConnection;
    bool aosShouldNotConnect = false;
    std::function<void()> switchStateToHome;
    // Pause permits that failed reconnections took and did not give back.
    int heldPauses = 0;
    // Lost links not yet back: the users of the connection-lost modal. Counted here, not in the
    // modal, so that the flow is the same with or without one.
    int modalUsers = 0;
    // Cancelled by Home: reconnections still under way (or waiting for the loop) stop.
    platform::CancellationTokenSource reconnections;
};
using ContextPtr = std::shared_ptr<ConnectionContext>;

ConnectionModalPtr& ModalSlot() {
    static ConnectionModalPtr modal;
    return modal;
}

ConnectionModalFactory& FactorySlot() {
    static ConnectionModalFactory factory;
    return factory;
}

// The lost-link handlers of the current connection.
std::vector<platform::Unsubscribe>& HandlerSlot() {
    static std::vector<platform::Unsubscribe> handlers;
    return handlers;
}

Devices& TheDevices() {
    auto* devices = Devices::Instance();
    if (!devices) throw std::logic_error("The unit facade is not initialised");
    return *devices;
}

ConnectionModalPtr BuildModal(std::function<void()> onRetry, std::function<void()> onHome) {
    auto& factory = FactorySlot();
    if (!factory) return nullptr;
    return factory(std::move(onRetry), std::move(onHome), MODAL_STYLE);
}

// A unit is fine when it is not part of the connection or its result is true.
FailurePtr Judge(const ConnectionContext& context, std::pair<bool, bool> result, const std::string& what) {
    const bool aomFine = context.aomShouldNotConnect || result.first;
    const bool aosFine = context.aosShouldNotConnect || result.second;
    if (!aomFine && !aosFine) {
        return std::make_shared<BluetoothConnectionError>("Can't " + what + " both devices", FailureType::Error,
                                                          AoDeviceType::Both);
    }
    if (!aomFine || !aosFine) {
        const AoDeviceType unit = aomFine ? AoDeviceType::Aos : AoDeviceType::Aom;
        return std::make_shared<BluetoothConnectionError>("Can't " + what + " " + AoDeviceTypeName(unit),
                                                          FailureType::Error, unit);
    }
    return nullptr;
}

Task<std::pair<bool, bool>> ConnectToDiscoveredDevices(std::vector<Models::Device*> devices,
                                                       platform::CancellationToken cancelConnection,
                                                       int connectionAttempts) {
    std::pair<bool, bool> result{false, false};
    if (devices.size() != 2) co_return result;
    for (Models::Device* unit : devices) {
        if (!unit) continue;
        bool connected = false;
        for (int attempts = 0; attempts < connectionAttempts && !connected;) {
            auto call = ConnectionService::Instance().Connect(unit->Address().value_or(""), unit->Type(), cancelConnection);
            auto answer = co_await call;
            ++attempts;
            connected = answer.IsOk();
        }
        (unit->Type() == AoDeviceType::Aom ? result.first : result.second) = connected;
    }
    co_return result;
}

Task<std::pair<bool, bool>> SubscribeToConnectedDevices(std::vector<Models::Device*> devices, int connectionAttempts) {
    for (Models::Device* unit : devices) {
        if (!unit) continue;
        bool subscribed = false;
        for (int attempts = 0; attempts < connectionAttempts && !subscribed; ++attempts) {
            auto call = ConnectionService::Instance().SubscribeToCurrentService(unit->Type(), unit->Address().value_or(""));
            subscribed = co_await call;
        }
        if (subscribed) Libraries::Log::Info(CONNECTION_LOG, std::string(AoDeviceTypeName(unit->Type())) + " subscribed");
        unit->SetIsConnected(subscribed);
    }
    Devices& all = TheDevices();
    const bool aom = devices.size() == 2 && devices[0] && all.AOM().IsConnected();
    const bool aos = devices.size() == 2 && devices[1] && all.AOS().IsConnected();
    co_return std::pair<bool, bool>{aom, aos};
}

void EnterModal(ConnectionContext& context, const ConnectionModalPtr& modal) {
    if (context.modalUsers++ == 0 && modal) modal->FadeIn();
}

// One user less; true only for the call that made the last one leave (the modal is hidden then).
Task<bool> LeaveModal(ContextPtr context, ConnectionModalPtr modal) {
    if (context->modalUsers == 0 || --context->modalUsers > 0) co_return false;
    if (modal) {
        auto fadeOut = modal->FadeOut();
        co_await fadeOut;
    }
    co_return true;
}

// Every user leaves at once (Retry brought all units back, or Home).
Task<void> CloseModal(ContextPtr context, ConnectionModalPtr modal) {
    if (context->modalUsers == 0) co_return;
    context->modalUsers = 0;
    if (modal) {
        auto fadeOut = modal->FadeOut();
        co_await fadeOut;
    }
}

std::vector<Models::Device*> Units(const ConnectionContext& context) {
    return {context.devices[0], context.devices[1]};
}

Task<void> RetryConnection(ContextPtr context) {
    auto modal = ModalSlot();
    if (modal) modal->SetStage(IConnectionModal::Stage::Connecting, false);
    co_await DevicesService::Disconnect();
    auto connect = ConnectToDiscoveredDevices(Units(*context), context->cancelConnection, DevicesService::CONNECTION_ATTEMPTS);
    auto connected = co_await connect;
    const bool aomFine = context->aomShouldNotConnect || connected.first;
    const bool aosFine = context->aosShouldNotConnect || connected.second;
    if (!aomFine && !aosFine) {
        if (modal) modal->SetStage(IConnectionModal::Stage::Failed, false);
        co_return;
    }
    auto subscribe = SubscribeToConnectedDevices(Units(*context), DevicesService::CONNECTION_ATTEMPTS);
    auto subscribed = co_await subscribe;
    // The transport may report a unit that never linked as subscribed: it stays a failed unit.
    Devices& devices = TheDevices();
    if (!connected.first) {
        subscribed.first = false;
        devices.AOM().SetIsConnected(false);
    }
    if (!connected.second) {
        subscribed.second = false;
        devices.AOS().SetIsConnected(false);
    }
    if (Judge(*context, subscribed, "subscribe on")) {
        if (modal) modal->SetStage(IConnectionModal::Stage::Failed, false);
        co_return;
    }
    devices.StopManualMode();
    ConnectionService::Instance().HasConnection(true);
    // The units answer again: the loop may run the screen's commands again.
    for (; context->heldPauses > 0; --context->heldPauses) CommandsExecutionLoop::Instance().ContinueExecution();
    co_await CloseModal(context, modal);
}

Task<void> Home(ContextPtr context) {
    // The user leaves these units: reconnections still pending must not bring one back.
    context->reconnections.Cancel();
    co_await DevicesService::Disconnect();
    co_await CloseModal(context, ModalSlot());
    // The pauses failed reconnections held would keep the loop from running any later screen's commands.
    for (; context->heldPauses > 0; --context->heldPauses) CommandsExecutionLoop::Instance().ContinueExecution();
    TheDevices().StopManualMode();
    ConnectionService::Instance().HasConnection(false);
    if (context->switchStateToHome) context->switchStateToHome();
}

bool& StartupSlot() {
    static bool underWay = false;
    return underWay;
}

Task<void> HandleDisconnection(ContextPtr context, DeviceLink::NotificationResult res) {
    if (res.IsOk()) co_return;
    auto lost = std::dynamic_pointer_cast<BluetoothConnectionError>(res.AsError());
    if (!lost) co_return;
    // The start-up sees the loss in its own step and fails the connection.
    if (StartupSlot()) co_return;
    Devices& devices = TheDevices();
    const AoDeviceType lostType = lost->DeviceCausedError == AoDeviceType::Aom ? AoDeviceType::Aom : AoDeviceType::Aos;
    Models::Device& unit = devices.GetDevice(lostType);
    unit.SetIsConnected(false);
    const bool single = (context->devices[0] == nullptr) != (context->devices[1] == nullptr);
    Models::Device* toProbe = single ? &unit : nullptr;

    // The modal of the connection at the time of the loss, even if a new one is built meanwhile.
    auto modal = ModalSlot();
    EnterModal(*context, modal);
    const std::string cause = Libraries::Failure::ToFailureString(res.AsError(), 103, "Connect");
    auto reconnect = DevicesService::ReconnectToDevice(cause, lost->DeviceCausedError, context->reconnections.Token());
    auto reconnected = co_await reconnect;
    // After Home nothing of this connection is touched again.
    if (context->reconnections.IsCancellationRequested()) co_return;
    if (!reconnected.IsOk()) {
        Libraries::Log::Info(CONNECTION_LOG,
                             Libraries::Failure::ToFailureString(reconnected.AsError(), 0, "HandleDisconnection"));
        if (DeviceLink::IsConnectionError(reconnected.AsError())) ++context->heldPauses;
        if (modal) modal->SetStage(IConnectionModal::Stage::Failed, false);
        co_return;
    }
    // Another lost link still being reconnected probes once it is back.
    if (context->modalUsers > 1) {
        --context->modalUsers;
        co_return;
    }
    // Probed while the modal still covers the screen: a unit that does not answer is a failed
    // link for the user to retry or leave, never a silent switch to the simulated units.
    auto probe = DevicesService::CheckSubscription(toProbe);
    const bool answers = co_await probe;
    if (context->reconnections.IsCancellationRequested()) co_return;
    if (!answers) {
        Libraries::Log::Info(CONNECTION_LOG, "The reconnected units do not answer");
        devices.StartManualMode();
        auto pause = CommandsExecutionLoop::Instance().PauseExecution();
        co_await pause;
        ++context->heldPauses;
        if (modal) modal->SetStage(IConnectionModal::Stage::Failed, false);
        co_return;
    }
    co_await LeaveModal(context, modal);
}

}  // namespace

const ConnectionModalPtr& DevicesService::ConnectionModal() { return ModalSlot(); }

bool DevicesService::StartupUnderWay() { return StartupSlot(); }
void DevicesService::SetStartupUnderWay(bool value) { StartupSlot() = value; }

ConnectionModalFactory DevicesService::SetConnectionModalFactory(ConnectionModalFactory factory) {
    return std::exchange(FactorySlot(), std::move(factory));
}

Task<FailureOption> DevicesService::Connect(std::optional<std::string> aosAddress, std::optional<std::string> aomAddress,
                                            platform::CancellationToken cancelConnection,
                                            std::function<void()> switchStateToHome) {
    auto context = std::make_shared<ConnectionContext>();
    context->cancelConnection = cancelConnection;
    context->switchStateToHome = std::move(switchStateToHome);
    ModalSlot() = BuildModal([] { Libraries::Log::Info(CONNECTION_LOG, "retry"); },
                             [] { Libraries::Log::Info(CONNECTION_LOG, "home"); });

    co_await Disconnect();

    Devices& devices = TheDevices();
    devices.AOM().SetAddress(aomAddress);
    devices.AOS().SetAddress(aosAddress);
    context->devices[0] = aomAddress ? &devices.AOM() : nullptr;
    context->devices[1] = aosAddress ? &devices.AOS() : nullptr;
    context->aomShouldNotConnect = context->devices[0] == nullptr;
    context->aosShouldNotConnect = context->devices[1] == nullptr;
    devices.CurrentDevice = context->aomShouldNotConnect != context->aosShouldNotConnect
                                ? (context->devices[0] ? context->devices[0] : context->devices[1])
                                : nullptr;

    auto connect = ConnectToDiscoveredDevices(Units(*context), cancelConnection, CONNECTION_ATTEMPTS);
    auto connected = co_await connect;
    Libraries::Log::Info(CONNECTION_LOG, std::string("Both devices connected: ") +
                                             (connected.first && connected.second ? "True" : "False"));
    if (auto failure = Judge(*context, connected, "connect to")) co_return FailureOption::Some(failure);

    // An attempt given up meanwhile (the demo job) leaves the simulated units on and nothing linked.
    auto abandoned = [] {
        return FailurePtr(std::make_shared<DeviceLink::BluetoothConnectionCanceled>("Connection canceled", FailureType::Warning));
    };
    if (cancelConnection.IsCancellationRequested()) {
        co_await Disconnect();
        co_return FailureOption::Some(abandoned());
    }
    auto subscribe = SubscribeToConnectedDevices(Units(*context), CONNECTION_ATTEMPTS);
    auto subscribed = co_await subscribe;
    if (cancelConnection.IsCancellationRequested()) {
        co_await Disconnect();
        co_return FailureOption::Some(abandoned());
    }
    if (auto failure = Judge(*context, subscribed, "subscribe on")) co_return FailureOption::Some(failure);

    ModalSlot() = BuildModal([context] { platform::Forget(RetryConnection(context), "RetryConnection"); },
                             [context] { platform::Forget(Home(context), "Home"); });
    // Only the latest connection reacts to a lost link: handlers of an earlier one would start a
    // second reconnection of the same unit, which is refused and shows the modal as failed.
    auto& handlers = HandlerSlot();
    for (auto& undo : handlers) undo();
    handlers.clear();
    auto& transport = BluetoothService::Instance();
    for (auto* event : {&transport.AomResponse, &transport.AosResponse}) {
        handlers.push_back(event->Subscribe([context](const DeviceLink::NotificationResult& res) {
            platform::Forget(HandleDisconnection(context, res), "HandleDisconnection");
        }));
    }
    devices.StopManualMode();
    co_return FailureOption::None();
}

Task<Libraries::AOResult<std::string>> DevicesService::ReconnectToDevice(std::string cause, AoDeviceType deviceType,
                                                                         platform::CancellationToken cancel) {
    auto& transport = BluetoothService::Instance();
    const bool isAom = deviceType == AoDeviceType::Aom;
    const BleDeviceState state = isAom ? transport.AomState() : transport.AosState();
    if (state != BleDeviceState::Disconnected) {
        co_return FailurePtr(std::make_shared<BluetoothError>("Doesn't need reconnection or reconnecting right now",
                                                              FailureType::Error));
    }
    auto canceled = [] {
        return FailurePtr(std::make_shared<DeviceLink::BluetoothConnectionCanceled>("Reconnection canceled",
                                                                                    FailureType::Warning));
    };
    auto pause = CommandsExecutionLoop::Instance().PauseExecution();
    co_await pause;
    if (cancel.IsCancellationRequested()) {
        CommandsExecutionLoop::Instance().ContinueExecution();
        co_return canceled();
    }
    Devices& devices = TheDevices();
    devices.StartManualMode();
    Models::Device& unit = devices.GetDevice(isAom ? AoDeviceType::Aom : AoDeviceType::Aos);

    bool connected = false;
    for (int attempt = 0; attempt < CONNECTION_ATTEMPTS && !connected && !cancel.IsCancellationRequested(); ++attempt) {
        auto call = ConnectionService::Instance().Connect(unit.Address().value_or(""), unit.Type());
        auto answer = co_await call;
        connected = answer.IsOk();
    }
    if (cancel.IsCancellationRequested()) {
        if (connected) co_await Disconnect();
        CommandsExecutionLoop::Instance().ContinueExecution();
        co_return canceled();
    }
    if (!connected) {
        // The simulated units stay on and the loop stays paused until the user retries or leaves.
        co_return FailurePtr(std::make_shared<BluetoothConnectionError>(
            std::string("Can't connect to ") + AoDeviceTypeName(deviceType), FailureType::Error, deviceType));
    }
    bool subscribed = false;
    for (int attempt = 0; attempt < CONNECTION_ATTEMPTS && !subscribed; ++attempt) {
        auto call = ConnectionService::Instance().SubscribeToCurrentService(unit.Type(), unit.Address().value_or(""));
        subscribed = co_await call;
    }
    if (cancel.IsCancellationRequested()) {
        // Linked after the user left: taken off the link again.
        co_await Disconnect();
        CommandsExecutionLoop::Instance().ContinueExecution();
        co_return canceled();
    }
    unit.SetIsConnected(subscribed);
    co_await platform::Delay(RECONNECTION_SETTLE_MS);
    devices.StopManualMode();
    CommandsExecutionLoop::Instance().ContinueExecution();
    if (cancel.IsCancellationRequested()) {
        co_await Disconnect();
        co_return canceled();
    }
    co_return "Reconnection cause: " + cause;
}

Task<void> DevicesService::Disconnect() {
    Devices& devices = TheDevices();
    devices.StartManualMode();
    auto disconnect = ConnectionService::Instance().DisconnectAll();
    co_await disconnect;
    devices.AOM().SetIsConnected(false);
    devices.AOS().SetIsConnected(false);
}

Task<bool> DevicesService::CheckSubscription(Models::Device* unitToCheck) {
    auto command = std::make_shared<CheckSubscriptionCommand>(unitToCheck);
    auto queued = CommandsExecutionLoop::Instance().AddOneTimeCallCommand(command);
    auto handedBack = co_await queued;
    CommandsExecutionLoop::CommandPtr executed;
    if (!handedBack.TryPick(executed) || !executed) co_return false;
    co_return command->IsSubscribed;
}

}  // namespace DeviceUnits
