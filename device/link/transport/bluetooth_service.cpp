/*
 * Drives the radio for the two units and turns its callbacks into awaitable tasks. A request parks
 * a completion source, passes the central callbacks that complete it and starts a time-out, so the
 * first of them decides the result. The usual order is Initialize, a scan, Connect,
 * SubscribeToCurrentService, then commands: Connect stores the address by which later steps find
 * the unit's record, and commands are refused unless its state is Subscribed. Replies and link
 * losses share one event per unit. A command that timed out leaves a debt in the unit's ReplyLine,
 * which the next command settles before writing.
 */
#include "device/link/transport/bluetooth_service.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/log.h"
#include "device/link/transport/scanned_device_info.h"

namespace DeviceLink {

using Libraries::AOResult;
using Libraries::FailureType;
using platform::Task;
using platform::TaskCompletionSource;

namespace {

constexpr const char* LOG_CATEGORY = "device.link.transport";

// Holds the replacement service, or null for the built-in one. As a function-local static it is
// ready at first use, whatever the order of static initialisation.
BluetoothService*& InstanceSlot() {
    static BluetoothService* slot = nullptr;
    return slot;
}

// Found units wait here until the scan hands them on, one per frame. Scan results may come from
// the stack's own thread on some platforms, hence the lock.
class ScanQueue {
public:
    // Compares only with what still waits: a unit already handed on is queued again by its next
    // scan result, so a stream may announce it more than once.
    void EnqueueUnlessWaiting(const ScannedDeviceInfo& info) {
        std::lock_guard lock(_mutex);
        for (const auto& waiting : _items) {
            if (waiting.Equals(info)) return;
        }
        _items.push_back(info);
    }
    bool TryDequeue(ScannedDeviceInfo& out) {
        std::lock_guard lock(_mutex);
        if (_items.empty()) return false;
        out = _items.front();
        _items.pop_front();
        return true;
    }
    void Clear() {
        std::lock_guard lock(_mutex);
        _items.clear();
    }

private:
    std::mutex _mutex;
    std::deque<ScannedDeviceInfo> _items;
};

std::shared_ptr<BluetoothConnectionCanceled> CancelledError() {
    return std::make_shared<BluetoothConnectionCanceled>("Connection cancelled", FailureType::Warning);
}

}  // namespace

// The central may be null. Each use below tests for it, and a connection, MTU or signal request
// then ends by its time-out.
BluetoothService::BluetoothService(std::shared_ptr<IBleCentral> central) : _central(std::move(central)) {}

BluetoothService::~BluetoothService() = default;

// The built-in instance is created by the first call that finds no replacement, so a caller that
// installs its own beforehand does not create it.
BluetoothService& BluetoothService::Instance() {
    if (auto* replaced = InstanceSlot()) return *replaced;
    static BluetoothService instance;
    return instance;
}

// The caller keeps ownership and must keep the service alive while it is installed. Null brings
// the built-in instance back.
BluetoothService* BluetoothService::SetInstance(BluetoothService* service) {
    auto* previous = InstanceSlot();
    InstanceSlot() = service;
    return previous;
}

void BluetoothService::SetDevicesState(BleDeviceState state) {
    _aomDevice.State = state;
    _aosDevice.State = state;
}

void BluetoothService::SetDeviceState(AoDeviceType device, BleDeviceState state) {
    if (device == AoDeviceType::Aom) {
        _aomDevice.State = state;
    } else if (device == AoDeviceType::Aos) {
        _aosDevice.State = state;
    }
}

// Resets the states and the found devices only; addresses, pending requests and owed replies stay.
void BluetoothService::SetDefaultParams() {
    SetDevicesState(BleDeviceState::None);
    _devices = DeviceMap{};
}

// Any address that is not the AOM unit's yields the AOS record, an unknown one included. Where
// that matters, use KnownRecord.
DeviceState& BluetoothService::RecordByAddress(const std::string& address) {
    return address == _aomDevice.Address ? _aomDevice : _aosDevice;
}

// The empty test keeps an empty address from matching a unit that has no address yet.
DeviceState* BluetoothService::KnownRecord(const std::string& address) {
    if (!address.empty() && address == _aomDevice.Address) return &_aomDevice;
    if (!address.empty() && address == _aosDevice.Address) return &_aosDevice;
    return nullptr;
}

bool BluetoothService::NameMatches(const std::string& name) const {
    return name.find(_deviceName) != std::string::npos;
}

// The bounds are inclusive and tested from the strongest down: -71 is Excellent, -72 and -81 are
// Good, -82 and -91 are Fair, -92 is Weak.
BluetoothConnectionQulaity BluetoothService::QualityFromRssi(int rssiDbm) {
    if (rssiDbm >= -71) return BluetoothConnectionQulaity::Excellent;
    if (rssiDbm >= -81) return BluetoothConnectionQulaity::Good;
    if (rssiDbm >= -91) return BluetoothConnectionQulaity::Fair;
    return BluetoothConnectionQulaity::Weak;
}

Task<AOResult<bool>> BluetoothService::Initialize(std::string deviceName, std::string serviceUUID,
                                                  std::string chracteristicUUID) {
    // Runs on repeated calls too: both units go back to None, and commands are refused until a
    // subscription or a notification sets Subscribed again.
    SetDefaultParams();
    // Once initialised, the names and UUIDs of the first success stay in force and new arguments
    // are ignored.
    if (_initialized) co_return true;

    _deviceName = std::move(deviceName);
    _serviceUUID = std::move(serviceUUID);
    _characteristicUUID = std::move(chracteristicUUID);

    if (!_central) {
        Libraries::Log::Warning(LOG_CATEGORY, "No Bluetooth LE central is installed: the units cannot be used");
        co_return false;
    }

    // The copies of this source held by the callbacks share one state, so an answer given inside
    // the Initialize call is already visible at the IsCompleted test, and no timer is started.
    TaskCompletionSource<bool> ready;
    _central->Initialize([ready]() mutable { ready.TrySetResult(true); },
                         [ready](const std::string& text) mutable {
                             Libraries::Log::Warning(LOG_CATEGORY, "Bluetooth LE central cannot be used: " + text);
                             ready.TrySetResult(false);
                         });
    if (!ready.IsCompleted()) {
        // The source is passed as a parameter because the coroutine frame keeps a copy of its
        // parameters, while captures would die with this temporary lambda.
        platform::Forget([](TaskCompletionSource<bool> pending) -> Task<void> {
            co_await platform::Delay(INITIALIZE_TIMEOUT_MS);
            // True only if the timer came first, so the warning is not logged after an answer. A
            // later answer is then ignored.
            if (pending.TrySetResult(false)) {
                Libraries::Log::Warning(LOG_CATEGORY, "Bluetooth LE central not ready: no answer within " +
                                                          std::to_string(INITIALIZE_TIMEOUT_MS) + " ms");
            }
        }(ready));
    }
    // After a failure this stays false, so the next call tries again with its own arguments.
    _initialized = co_await ready.Task();
    co_return _initialized;
}

// Runs until stopScan is raised, handing found units to addDevice. Both events are held by
// reference and must outlive the task. It does not stop the radio scan itself: StopScanStream
// does.
Task<bool> BluetoothService::ScanStream(AddDeviceEvent& addDevice, StopScanEvent& stopScan) {
    SetDevicesState(BleDeviceState::Scanning);
    auto scanning = std::make_shared<bool>(true);
    stopScan.Subscribe([scanning] { *scanning = false; });
    auto queue = std::make_shared<ScanQueue>();

    if (_central) {
        std::string filter = _deviceName;
        // The callback holds the shared queue and a copy of the filter, not the service, so a
        // result that comes after the stream has ended touches neither the service nor the events.
        _central->ScanForPeripherals(
            [queue, filter](const std::string& address, const std::string& name) {
                if (name.find(filter) == std::string::npos) return;
                // A matching name without "AOM" counts as an AOS unit.
                AoDeviceType type = name.find("AOM") != std::string::npos ? AoDeviceType::Aom : AoDeviceType::Aos;
                queue->EnqueueUnlessWaiting(ScannedDeviceInfo{type, address});
            },
            true);
    }

    int count = 0;
    while (*scanning) {
        // At most one unit is handed on per frame: two found together reach the subscribers on
        // successive frames.
        co_await platform::NextFrame();
        ScannedDeviceInfo info;
        if (queue->TryDequeue(info)) {
            addDevice.Invoke(info.Type, info.Address);
            ++count;
        }
    }
    // Removes the caller's own subscriptions as well, so both events must be subscribed anew for
    // the next stream.
    stopScan.Clear();
    addDevice.Clear();
    queue->Clear();
    co_return count > 0;
}

// Succeeds once two different addresses with matching names are found. One unit alone is not
// enough: the scan then ends by its time-out with a warning.
Task<AOResult<BluetoothService::DeviceMap, BluetoothError>> BluetoothService::Scan(platform::CancellationToken cancelScan) {
    using Result = AOResult<DeviceMap, BluetoothError>;
    _devices.clear();
    SetDevicesState(BleDeviceState::Scanning);

    TaskCompletionSource<Result> tcs;
    if (_central) {
        auto alive = Alive();
        _central->ScanForPeripherals(
            [this, alive, tcs, cancelScan](const std::string& address, const std::string& name) mutable {
                // The liveness test must come first: NameMatches and _devices below belong to the
                // service, which may be gone when a late result arrives.
                if (alive.expired() || tcs.IsCompleted()) return;
                if (cancelScan.IsCancellationRequested()) {
                    tcs.TrySetResult(Result(CancelledError()));
                    return;
                }
                // Keyed by address, so repeated results of one unit overwrite its entry and do not
                // count as a second unit.
                if (NameMatches(name)) _devices[address] = name;
                if (_devices.size() >= 2) tcs.TrySetResult(Result(_devices));
            },
            true);
    }
    platform::Forget(CompleteOnTimeout(
        tcs, SCAN_TIMEOUT_MS,
        Result(std::make_shared<BluetoothError>("Can't find any Arvix-Optic devices", FailureType::Warning))));

    auto result = co_await CheckCancellation<DeviceMap>(tcs.Task(), cancelScan, CancelledError());
    // Reached after success, time-out and cancellation alike, so the radio does not go on
    // scanning.
    if (_central) _central->StopScan();
    co_return result;
}

void BluetoothService::StopScanStream() {
    if (_central) _central->StopScan();
}

// Finds the waiter by the identity of its shared state, so other requests to the same address
// stay. After an answer the handler has already removed the whole list and nothing is left to do;
// after a time-out or cancellation this takes out the stale entry.
template <class T>
void BluetoothService::RemovePending(PendingMap<T>& map, const std::string& address, const TaskCompletionSource<T>& source) {
    auto it = map.find(address);
    if (it == map.end()) return;
    std::erase_if(it->second, [&](const Pending<T>& p) { return p.Source.Task().State() == source.Task().State(); });
    if (it->second.empty()) map.erase(it);
}

namespace {
std::shared_ptr<BluetoothError> ConnectError(const std::string& address) {
    return std::make_shared<BluetoothError>("Can't connect to device with address: " + address, FailureType::Warning);
}
}  // namespace

Task<AOResult<bool, BluetoothError>> BluetoothService::Connect(AoDeviceType deviceType, std::string address,
                                                               platform::CancellationToken cancelConnection) {
    using Result = AOResult<bool, BluetoothError>;
    if (deviceType != AoDeviceType::Aom && deviceType != AoDeviceType::Aos) {
        throw std::logic_error("Connect is not implemented for a unit type other than Aom or Aos");
    }
    DeviceState& record = deviceType == AoDeviceType::Aom ? _aomDevice : _aosDevice;
    record.State = BleDeviceState::Connecting;
    // Expected losses left over from DisconnectAll must not swallow a real loss of the new link.
    _manuallyDisconnectedDevicesCount = 0;

    TaskCompletionSource<Result> tcs;
    // Parked before the central is called, since its callback may come during the call and finds
    // the waiter by address. The unit's address is stored by OnConnected, not here.
    _pendingConnects[address].push_back(Pending<Result>{deviceType, tcs});
    if (_central) {
        auto alive = Alive();
        _central->ConnectToPeripheral(
            address,
            [this, alive](const std::string& connected) {
                if (!alive.expired()) OnConnected(connected);
            },
            [this, alive](const std::string& disconnected) {
                if (!alive.expired()) OnDisconnected(disconnected);
            },
            [this, alive](const std::string& failed, const std::string& text) {
                if (!alive.expired()) OnConnectFailed(failed, text);
            });
    }
    platform::Forget(CompleteOnTimeout(tcs, CONNECT_TIMEOUT_MS, Result(ConnectError(address))));
    // Success means the link exists, not that commands may be sent: the state is still not
    // Subscribed until the subscription steps have run.
    auto result = co_await CheckCancellation<bool>(tcs.Task(), cancelConnection, CancelledError());
    RemovePending(_pendingConnects, address, tcs);
    co_return result;
}

void BluetoothService::OnConnected(const std::string& address) {
    auto it = _pendingConnects.find(address);
    if (it == _pendingConnects.end()) {
        Libraries::Log::Info(LOG_CATEGORY, "Link of " + address + ", for which no connection waits, ignored");
        return;
    }
    // The list is taken out of the map before anyone is completed: a waiter that resumes at once
    // may call Connect or RemovePending and change the map during the loop.
    auto waiting = std::move(it->second);
    _pendingConnects.erase(it);
    for (auto& pending : waiting) {
        DeviceState& target = pending.Type == AoDeviceType::Aom ? _aomDevice : _aosDevice;
        target.Address = address;
        // Off the list, so that the next loss of this unit is reported again.
        std::erase(_reconnectingDevices, address);
        // A new link: nothing of the old one is still to come.
        Line(pending.Type) = ReplyLine{};
        // Comes last, so the waiter resumes with the address stored and the old debt cleared.
        pending.Source.TrySetResult(AOResult<bool, BluetoothError>(true));
    }
}

// Fails everyone waiting for this address at once instead of leaving them to the time-out; the
// unit's state is not changed.
void BluetoothService::OnConnectFailed(const std::string& address, const std::string& text) {
    auto it = _pendingConnects.find(address);
    if (it == _pendingConnects.end()) return;
    Libraries::Log::Warning(LOG_CATEGORY, "Connection to " + address + " failed: " + text);
    auto waiting = std::move(it->second);
    _pendingConnects.erase(it);
    for (auto& pending : waiting) pending.Source.TrySetResult(AOResult<bool, BluetoothError>(ConnectError(address)));
}

void BluetoothService::OnDisconnected(const std::string& address) {
    // A device that is neither unit's (an earlier unit, a stray link) says nothing about the units:
    // taking it for the AOS unit would start a reconnection of a unit that never dropped.
    DeviceState* record = KnownRecord(address);
    if (!record) {
        Libraries::Log::Info(LOG_CATEGORY, "Disconnection of " + address + ", which is neither unit, ignored");
        return;
    }
    // Set for expected losses too, so commands are refused from here on.
    record->State = BleDeviceState::Disconnected;
    // DisconnectAll sets the count to 2: the first two losses lower it to 1 and 0 without an
    // event, and a third would be reported.
    if (_manuallyDisconnectedDevicesCount > 0) {
        --_manuallyDisconnectedDevicesCount;
        return;
    }
    // This loss has been reported already; the address stays listed until OnConnected removes it.
    if (std::find(_reconnectingDevices.begin(), _reconnectingDevices.end(), address) != _reconnectingDevices.end()) {
        return;
    }
    AoDeviceType unit = address == _aomDevice.Address ? AoDeviceType::Aom : AoDeviceType::Aos;
    ResponseEvent& event = unit == AoDeviceType::Aom ? AomResponse : AosResponse;
    // Sent on the event that carries replies, so a command waiting with the default listener ends
    // now with a connection error and not at its time-out.
    event.Invoke(NotificationResult(std::make_shared<BluetoothConnectionError>(
        "Device with address " + address + " has been disconnected", FailureType::Error, unit)));
    _reconnectingDevices.push_back(address);
}

// Returns the MTU the central reports, or 0 when the request fails or times out. Commands are
// refused meanwhile, because the state is not Subscribed.
Task<int> BluetoothService::RequestMtu(std::string address, int mtu) {
    RecordByAddress(address).State = BleDeviceState::RequestingMtu;
    TaskCompletionSource<int> tcs;
    // The type is a mere filler here; waiters are found by address.
    _pendingMtu[address].push_back(Pending<int>{AoDeviceType::Both, tcs});
    if (_central) {
        auto alive = Alive();
        _central->RequestMtu(
            address, mtu,
            [this, alive](const std::string& changed, int newMtu) {
                if (!alive.expired()) OnMtuChanged(changed, newMtu, false);
            },
            [this, alive](const std::string& failed, const std::string& text) {
                if (alive.expired()) return;
                Libraries::Log::Warning(LOG_CATEGORY, "MTU request to " + failed + " failed: " + text);
                OnMtuChanged(failed, 0, true);
            });
    }
    platform::Forget(CompleteOnTimeout(tcs, MTU_TIMEOUT_MS, 0));
    int result = co_await tcs.Task();
    RemovePending(_pendingMtu, address, tcs);
    co_return result;
}

// One answer completes everyone waiting for the address. A failure is told by the value 0, not by
// the flag.
void BluetoothService::OnMtuChanged(const std::string& address, int mtu, bool /*failed*/) {
    auto it = _pendingMtu.find(address);
    if (it == _pendingMtu.end()) return;
    auto waiting = std::move(it->second);
    _pendingMtu.erase(it);
    for (auto& pending : waiting) pending.Source.TrySetResult(mtu);
}

// Needs a completed Connect: until the AOM address is stored, RecordByAddress would give the AOS
// record for it.
Task<bool> BluetoothService::SubscribeToCurrentService(AoDeviceType type, std::string address) {
    DeviceState& record = RecordByAddress(address);
    ResponseEvent* event = nullptr;
    if (type == AoDeviceType::Aom) {
        event = &AomResponse;
    } else if (type == AoDeviceType::Aos) {
        event = &AosResponse;
    } else {
        throw std::invalid_argument("Can't handle unit which isn't AOM or AOS");
    }
    auto alive = Alive();
    // The record and the event are members of the service, reached by reference and pointer, hence
    // the liveness test before either is touched.
    IBleCentral::DataCallback handler = [alive, &record, event](const std::string&, const std::string&,
                                                                 const std::vector<uint8_t>& bytes) {
        if (alive.expired()) return;
        // A notification proves the subscription, so the unit may become Subscribed before the
        // fixed wait in Subscribe is over.
        record.State = BleDeviceState::Subscribed;
        event->Invoke(NotificationResult(bytes));
    };
    co_await Subscribe(address, _serviceUUID, _characteristicUUID, std::move(handler));
    co_return record.State == BleDeviceState::Subscribed;
}

Task<bool> BluetoothService::Subscribe(std::string address, std::string serviceUUID, std::string characteristic,
                                       IBleCentral::DataCallback handleResponse) {
    // The result is not used: a refused MTU request does not stop the subscription.
    co_await RequestMtu(address, REQUESTED_MTU);
    co_await platform::Delay(SUBSCRIBE_DELAY_AFTER_MTU_MS);
    DeviceState& record = RecordByAddress(address);
    record.State = BleDeviceState::Subscribing;
    if (_central) _central->SubscribeCharacteristic(address, serviceUUID, characteristic, std::move(handleResponse));
    co_await platform::Delay(SUBSCRIBED_AFTER_MS);
    // Whether the unit really answers is proven by the status probe that follows a connection.
    RecordByAddress(address).State = BleDeviceState::Subscribed;
    co_return true;
}

// Sends one frame and waits for its reply. The state test, the settling of an owed reply and the
// subscription of the listener all precede the write, and the order matters: the listener would
// otherwise take an earlier command's late answer for its own.
Task<AOResult<std::vector<uint8_t>>> BluetoothService::SendCommandWithResponse(
    AoDeviceType deviceType, Command cmd, std::string address, NotificationHandler customHandler,
    std::optional<NotificationSource> tcs, int timeoutMs, int replyLength) {
    using Reply = AOResult<std::vector<uint8_t>>;
    std::vector<uint8_t> bytes;
    // Another type gets the AOS byte here but never reaches the write, because the choice of event
    // below throws for it.
    bytes.push_back(deviceType == AoDeviceType::Aom ? AOM_UNIT_BYTE : AOS_UNIT_BYTE);
    auto frame = cmd.AsBytes();
    bytes.insert(bytes.end(), frame.begin(), frame.end());

    if (RecordByAddress(address).State != BleDeviceState::Subscribed) {
        co_return Reply(std::make_shared<BluetoothConnectionError>(
            "Can't send bytes, because bluetooth doesn't subscribed on device service", FailureType::Warning, deviceType));
    }
    ResponseEvent* event = nullptr;
    if (deviceType == AoDeviceType::Aom) {
        event = &AomResponse;
    } else if (deviceType == AoDeviceType::Aos) {
        event = &AosResponse;
    } else {
        throw std::out_of_range("deviceType");
    }
    if (Line(deviceType).Owed) {
        co_await DrainLateReply(deviceType, address, *event);
        // The link may have gone while the late reply was awaited.
        if (RecordByAddress(address).State != BleDeviceState::Subscribed) {
            co_return Reply(std::make_shared<BluetoothConnectionError>(
                "Can't send bytes, because bluetooth doesn't subscribed on device service", FailureType::Warning,
                deviceType));
        }
    }

    // With a caller's source, the caller's handler decides when the reply is whole; otherwise the
    // listener below completes a fresh one.
    NotificationSource source = tcs ? *tcs : NotificationSource();
    NotificationHandler listener = customHandler;
    if (!listener) {
        listener = [source, replyLength](const NotificationResult& value) mutable {
            std::vector<uint8_t> notification;
            std::shared_ptr<BluetoothError> loss;
            // A notification of the wrong length is passed over and the wait goes on; a link loss
            // has no bytes to test and completes the source at once.
            if (value.TryPick(notification, loss) && !IsReplyOfLength(notification, replyLength)) return;
            source.TrySetResult(value);
        };
    }
    // Subscribed before the write, so that a reply arriving during the write call is not missed.
    auto unsubscribe = event->Subscribe(listener);
    if (_central) _central->WriteCharacteristic(address, _serviceUUID, _characteristicUUID, bytes, true);
    // The time runs from the write, so a call that first drained a late reply can last longer than
    // timeoutMs.
    platform::Forget(CompleteOnTimeout(
        source, timeoutMs,
        NotificationResult(std::make_shared<BluetoothError>("Command didn't receive response", FailureType::Error))));

    NotificationResult result = co_await source.Task();
    // Left subscribed, the listener would go on receiving the replies to later commands.
    unsubscribe();
    std::vector<uint8_t> reply;
    std::shared_ptr<BluetoothError> error;
    if (result.TryPick(reply, error)) co_return Reply(std::move(reply));
    if (!IsConnectionError(error)) {
        // Timed out: the unit may still answer, and that answer belongs to this request.
        ReplyLine& line = Line(deviceType);
        line.Owed = true;
        line.OwedBytes = replyLength;
        // The debt expires, so a unit that never answers does not block the line: a command given
        // 500 ms is owed for at most another 500 ms.
        line.OwedUntilMs = platform::FrameLoop::Current().NowMs() + timeoutMs;
    }
    co_return Reply(error);
}

// With a replyLength of 17, a notification of 17 bytes is accepted and one of 5 is not; one of 2
// bytes passes only with the Error bit set.
bool BluetoothService::IsReplyOfLength(const std::vector<uint8_t>& notification, int replyLength) {
    if (replyLength == ANY_REPLY_LENGTH || static_cast<int>(notification.size()) == replyLength) return true;
    // A bare status with the Error bit is the unit refusing the request, whatever it asked for.
    return notification.size() == 2 && (notification[0] & CommandStatus::Error) != 0;
}

// Waits until the answer to a timed-out command has gone by, counting bytes because it may come in
// several notifications. If 606 bytes are owed, pieces of 244, 244 and 118 end the wait at the
// third.
Task<void> BluetoothService::DrainLateReply(AoDeviceType deviceType, std::string address, ResponseEvent& event) {
    ReplyLine& line = Line(deviceType);
    auto received = std::make_shared<int>(0);
    auto lost = std::make_shared<bool>(false);
    auto unsubscribe = event.Subscribe([received, lost](const NotificationResult& value) {
        if (value.IsOk()) {
            *received += static_cast<int>(value.Unwrap().size());
        } else {
            *lost = true;
        }
    });
    const int owed = line.OwedBytes;
    const int64_t until = line.OwedUntilMs;
    auto drained = [&] {
        // A lost link or the passed deadline ends the wait, whatever has been received.
        if (*lost || platform::FrameLoop::Current().NowMs() >= until) return true;
        if (RecordByAddress(address).State != BleDeviceState::Subscribed) return true;
        // With no known length, the first notification that carries bytes counts as the whole
        // reply.
        return owed == ANY_REPLY_LENGTH ? *received > 0 : *received >= owed;
    };
    // Tested before waiting, so a debt that has already expired costs the next command no delay.
    if (!drained()) co_await platform::WaitUntil(drained);
    unsubscribe();
    if (*received > 0) {
        Libraries::Log::Info(LOG_CATEGORY, std::string("Late reply of ") + AoDeviceTypeName(deviceType) + " dropped (" +
                                               std::to_string(*received) + " bytes)");
    }
    // Cleared on every outcome, so one time-out is waited for once.
    line = ReplyLine{};
}

Task<BluetoothConnectionQulaity> BluetoothService::GetDeviceConnectionQuality(AoDeviceType deviceType) {
    const DeviceState& record = deviceType == AoDeviceType::Aom ? _aomDevice : _aosDevice;
    co_return co_await GetConnectionQuality(record.Address);
}

// None stands for a unit that is not subscribed, a failed reading and a time-out alike; the caller
// cannot tell them apart.
Task<BluetoothConnectionQulaity> BluetoothService::GetConnectionQuality(std::string address) {
    if (RecordByAddress(address).State != BleDeviceState::Subscribed) co_return BluetoothConnectionQulaity::None;
    TaskCompletionSource<BluetoothConnectionQulaity> tcs;
    _pendingRssi[address].push_back(Pending<BluetoothConnectionQulaity>{AoDeviceType::Both, tcs});
    if (_central) {
        auto alive = Alive();
        _central->ReadRssi(
            address,
            [this, alive](const std::string& from, int rssi) {
                if (!alive.expired()) OnRssi(from, rssi);
            },
            [this, alive](const std::string& from, const std::string&) {
                if (!alive.expired()) OnRssi(from, std::nullopt);
            });
    }
    platform::Forget(CompleteOnTimeout(tcs, RSSI_TIMEOUT_MS, BluetoothConnectionQulaity::None));
    auto quality = co_await tcs.Task();
    RemovePending(_pendingRssi, address, tcs);
    co_return quality;
}

// One reading answers everyone waiting for the address; an absent value is a failed reading and
// gives None.
void BluetoothService::OnRssi(const std::string& address, std::optional<int> rssi) {
    auto it = _pendingRssi.find(address);
    if (it == _pendingRssi.end()) return;
    auto waiting = std::move(it->second);
    _pendingRssi.erase(it);
    auto quality = rssi ? QualityFromRssi(*rssi) : BluetoothConnectionQulaity::None;
    for (auto& pending : waiting) pending.Source.TrySetResult(quality);
}

Task<void> BluetoothService::DisconnectAll() {
    // One expected loss per unit, set before the call because the callbacks may come during it.
    // What is left when fewer units were linked is reset by the next Connect.
    _manuallyDisconnectedDevicesCount = 2;
    if (_central) _central->DisconnectAll();
    // A fixed wait: its end does not prove that both links are down.
    co_await platform::Delay(DISCONNECT_ALL_WAIT_MS);
}

// Lets mainTask race a check of the token made once per frame. On cancellation the caller gets
// errorToReturn at once, while mainTask runs on and its later result is dropped.
template <class T>
Task<AOResult<T, BluetoothError>> BluetoothService::CheckCancellation(Task<AOResult<T, BluetoothError>> mainTask,
                                                                      platform::CancellationToken cancelScan,
                                                                      std::shared_ptr<BluetoothError> errorToReturn) {
    using Result = AOResult<T, BluetoothError>;
    if (!cancelScan.CanBeCanceled()) co_return co_await mainTask;

    TaskCompletionSource<Result> first;
    mainTask.OnCompleted([first, mainTask]() mutable {
        if (mainTask.IsCompletedSuccessfully()) first.TrySetResult(mainTask.Result());
    });
    auto continueCheck = std::make_shared<bool>(true);
    auto central = _central;
    // Everything the watcher needs is passed as a parameter and so kept in its coroutine frame,
    // which may outlive this call and the service.
    auto watcher = [](std::shared_ptr<bool> keepChecking, platform::CancellationToken token,
                      std::shared_ptr<IBleCentral> plugin, TaskCompletionSource<Result> done,
                      std::shared_ptr<BluetoothError> error) -> Task<void> {
        // The flag is cleared once a result is in. Without that the watcher would run on every
        // frame, and a later cancellation of the same token would disconnect units that had
        // connected.
        while (*keepChecking) {
            if (token.IsCancellationRequested()) {
                // The expected-disconnection count stays as it is: each lost unit is reported.
                if (plugin) plugin->DisconnectAll();
                // Cancelling a scan or one connection drops all links of the central, not just the
                // one being made.
                done.TrySetResult(Result(error));
                co_return;
            }
            co_await platform::NextFrame();
        }
    };
    platform::Forget(watcher(continueCheck, cancelScan, central, first, std::move(errorToReturn)));
    Result result = co_await first.Task();
    *continueCheck = false;
    co_return result;
}

}  // namespace DeviceLink
