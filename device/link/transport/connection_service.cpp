/*
 * Scans, connections and sends are forwarded to one transport, which also holds the unit states
 * that IsOk reads. InitializeConnection belongs first: it runs Initialize, and the result decides
 * whether StartScan scans at all. StopScan can end that scan because StartScan hands the member
 * stop event to the transport.
 */
#include "device/link/transport/connection_service.h"

#include "core/log.h"

namespace DeviceLink {

using Libraries::AOResult;
using platform::Task;

namespace {

// Returned by reference so that SetInstance can assign through it.
ConnectionService*& InstanceSlot() {
    static ConnectionService* slot = nullptr;
    return slot;
}

}  // namespace

// Unregisters only itself: another service installed meanwhile stays, and no pointer to a
// destroyed one is left behind.
ConnectionService::~ConnectionService() {
    if (IConnectionService::Current() == this) IConnectionService::SetCurrent(nullptr);
}

ConnectionService& ConnectionService::Instance() {
    // While a replacement is set, the built-in service is neither created nor registered here.
    if (auto* replaced = InstanceSlot()) return *replaced;
    // The initialiser runs once, so a registration cleared or replaced later is not restored by
    // further calls.
    static ConnectionService* instance = [] {
        static ConnectionService service;
        if (!IConnectionService::Current()) IConnectionService::SetCurrent(&service);
        return &service;
    }();
    return *instance;
}

// Null brings back the built-in service. The slot does not own the object, and the registration in
// IConnectionService is left as it was.
ConnectionService* ConnectionService::SetInstance(ConnectionService* service) {
    auto* previous = InstanceSlot();
    InstanceSlot() = service;
    return previous;
}

bool ConnectionService::IsOk() const {
    return Transport().AomState() == BleDeviceState::Subscribed && Transport().AosState() == BleDeviceState::Subscribed;
}

Task<bool> ConnectionService::Initialize() {
    // Taken before the await and kept even on failure, so later calls stay with this transport
    // until Initialize runs again.
    _transport = &BluetoothService::Instance();
    auto result = co_await _transport->Initialize(DEVICE_NAME_FILTER, SERVICE_UUID, CHARACTERISTIC_UUID);
    bool ready = false;
    Libraries::FailurePtr error;
    if (!result.TryPick(ready, error)) co_return false;
    co_return ready;
}

Task<std::optional<std::string>> ConnectionService::InitializeConnection(bool checkSunscription) {
    // Overwrites an earlier DoNotUseUnits. When no probe runs, _hasConnection keeps its old value.
    _useUnits = co_await Initialize();
    if (_useUnits && checkSunscription) {
        if (_subscriptionCheck) {
            _hasConnection = co_await _subscriptionCheck();
        } else {
            Libraries::Log::Warning("device.link.transport", "No link probe installed: the connection was not checked");
        }
    }
    co_return std::nullopt;
}

Task<void> ConnectionService::StartScan(IHomeUI& homeUI) {
    if (!_useUnits) co_return;
    BluetoothService::AddDeviceEvent addDevice;
    // homeUI is held by reference across the whole scan, so it must outlive this task.
    addDevice.Subscribe([&homeUI](AoDeviceType type, std::string address) { homeUI.AddDevice(type, std::move(address)); });
    co_await ScanStream(addDevice, _stopScan);
}

void ConnectionService::StopScan() {
    Transport().StopScanStream();
    _stopScan.Invoke();
}

Task<bool> ConnectionService::ScanStream(BluetoothService::AddDeviceEvent& addDevice,
                                         BluetoothService::StopScanEvent& stopScan) {
    co_return co_await Transport().ScanStream(addDevice, stopScan);
}

Task<AOResult<BluetoothService::DeviceMap, BluetoothError>> ConnectionService::Scan(platform::CancellationToken cancelScan) {
    co_return co_await Transport().Scan(std::move(cancelScan));
}

Task<AOResult<bool>> ConnectionService::Connect(std::string address, AoDeviceType deviceType,
                                                platform::CancellationToken cancelConnection) {
    auto result = co_await Transport().Connect(deviceType, std::move(address), std::move(cancelConnection));
    bool connected = false;
    std::shared_ptr<BluetoothError> error;
    // Success can still carry false, so callers must check the value as well as the failure.
    if (result.TryPick(connected, error)) co_return connected;
    co_return AOResult<bool>(error);
}

Task<bool> ConnectionService::SubscribeToCurrentService(AoDeviceType type, std::string address) {
    co_return co_await Transport().SubscribeToCurrentService(type, std::move(address));
}

Task<BluetoothConnectionQulaity> ConnectionService::GetDeviceConnectionQuality(AoDeviceType deviceType) {
    co_return co_await Transport().GetDeviceConnectionQuality(deviceType);
}

Task<void> ConnectionService::DisconnectAll() { co_await Transport().DisconnectAll(); }

void ConnectionService::SetManualDisconnection(unsigned devices) { Transport().SetManualDisconnection(devices); }

void ConnectionService::SetDevicesState(BleDeviceState state) { Transport().SetDevicesState(state); }

void ConnectionService::SetDeviceState(AoDeviceType device, BleDeviceState state) {
    Transport().SetDeviceState(device, state);
}

// responseLength moves from fourth place to last; it and timeoutMs are both int, so mixing them up
// would go unnoticed.
Task<AOResult<std::vector<uint8_t>>> ConnectionService::SendCommandWithResponse(
    AoDeviceType deviceType, Command cmd, std::string address, int responseLength, NotificationHandler handler,
    std::optional<NotificationSource> tcs, bool /*block*/, int timeoutMs) {
    // There is no blocking write.
    co_return co_await Transport().SendCommandWithResponse(deviceType, std::move(cmd), std::move(address),
                                                           std::move(handler), std::move(tcs), timeoutMs,
                                                           responseLength);
}

}  // namespace DeviceLink
