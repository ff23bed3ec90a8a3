#pragma once
// The one Bluetooth LE central of the app: finds the units by their advertised names, connects,
// subscribes to their characteristic, writes one framed command to one unit and takes that unit's
// reply, and raises every notification and every loss of a unit's link on that unit's event. It
// neither queues nor retries: the command loop sends one command at a time and the command set
// retries.
//
// A reply carries no opcode or sequence number, so it is matched to its request by what the wire
// does give: a notification of another length than the reply asked for is not taken as the reply
// (a unit's bare refusal still is), and after a request has timed out nothing more is written to
// that unit until its late reply has come and been dropped, or until the time-out has passed once
// more. Otherwise a late answer would be read as the answer to the next request of the same kind.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ao_result.h"
#include "device/link/ble_device_state.h"
#include "device/link/bluetooth_connection_qulaity.h"
#include "device/link/bluetooth_error.h"
#include "device/link/command.h"
#include "device/link/command_status.h"
#include "device/link/i_connection_service.h"
#include "device/link/transport/device_state.h"
#include "device/link/transport/i_ble_central.h"
#include "device/vocab/ao_device_type.h"
#include "platform/core/awaitables.h"
#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/core/task.h"

namespace DeviceLink {

class BluetoothService {
public:
    using DeviceMap = std::map<std::string, std::string>;
    using ResponseEvent = platform::Event<NotificationResult>;
    using AddDeviceEvent = platform::Event<AoDeviceType, std::string>;
    using StopScanEvent = platform::Event<>;

    static constexpr int CONNECT_TIMEOUT_MS = 10000;
    static constexpr int SCAN_TIMEOUT_MS = 10000;
    static constexpr int MTU_TIMEOUT_MS = 5000;
    static constexpr int RSSI_TIMEOUT_MS = 1000;
    // The stack's first answer to initialisation; a stack that never answers counts as not ready.
    static constexpr int INITIALIZE_TIMEOUT_MS = 10000;
    static constexpr int REQUESTED_MTU = 180;
    static constexpr int SUBSCRIBE_DELAY_AFTER_MTU_MS = 1000;
    static constexpr int SUBSCRIBED_AFTER_MS = 2000;
    static constexpr int DISCONNECT_ALL_WAIT_MS = 300;
    static constexpr uint8_t AOM_UNIT_BYTE = 0x83;
    static constexpr uint8_t AOS_UNIT_BYTE = 0x84;
    // A reply length the request does not know (the caller's listener decides).
    static constexpr int ANY_REPLY_LENGTH = -1;

    explicit BluetoothService(std::shared_ptr<IBleCentral> central = nullptr);
    BluetoothService(const BluetoothService&) = delete;
    BluetoothService& operator=(const BluetoothService&) = delete;
    ~BluetoothService();

    // The process-wide service: created on first access; tests may put their own in its place.
    static BluetoothService& Instance();
    static BluetoothService* SetInstance(BluetoothService* service);

    // The platform's central (the app installs it at start-up; without one nothing is ready).
    void SetCentral(std::shared_ptr<IBleCentral> central) { _central = std::move(central); }
    const std::shared_ptr<IBleCentral>& Central() const { return _central; }

    // Every notification of the unit, and an unexpected loss of its link.
    ResponseEvent AomResponse;
    ResponseEvent AosResponse;

    // Address to advertised name, filled by the one-shot scan.
    const DeviceMap& Devices() const { return _devices; }

    BleDeviceState AomState() const { return _aomDevice.State; }
    BleDeviceState AosState() const { return _aosDevice.State; }
    const DeviceState& AomDevice() const { return _aomDevice; }
    const DeviceState& AosDevice() const { return _aosDevice; }
    void SetDevicesState(BleDeviceState state);
    void SetDeviceState(AoDeviceType device, BleDeviceState state);

    platform::Task<Libraries::AOResult<bool>> Initialize(std::string deviceName, std::string serviceUUID,
                                                         std::string chracteristicUUID);
    platform::Task<bool> ScanStream(AddDeviceEvent& addDevice, StopScanEvent& stopScan);
    platform::Task<Libraries::AOResult<DeviceMap, BluetoothError>> Scan(platform::CancellationToken cancelScan);
    void StopScanStream();
    platform::Task<Libraries::AOResult<bool, BluetoothError>> Connect(AoDeviceType deviceType, std::string address,
                                                                      platform::CancellationToken cancelConnection = {});
    platform::Task<int> RequestMtu(std::string address, int mtu);
    platform::Task<bool> SubscribeToCurrentService(AoDeviceType type, std::string address);
    platform::Task<Libraries::AOResult<std::vector<uint8_t>>> SendCommandWithResponse(
        AoDeviceType deviceType, Command cmd, std::string address, NotificationHandler customHandler = {},
        std::optional<NotificationSource> tcs = std::nullopt, int timeoutMs = 5000,
        int replyLength = ANY_REPLY_LENGTH);
    // Whether a unit still owes the reply of a request that timed out.
    bool OwesLateReply(AoDeviceType deviceType) const { return Line(deviceType).Owed; }
    platform::Task<BluetoothConnectionQulaity> GetDeviceConnectionQuality(AoDeviceType deviceType);
    platform::Task<void> DisconnectAll();
    void SetManualDisconnection(unsigned devices) { _manuallyDisconnectedDevicesCount = devices; }

    // Read-only views for the connection flow and tests.
    bool IsInitialized() const { return _initialized; }
    unsigned ManuallyDisconnectedDevicesCount() const { return _manuallyDisconnectedDevicesCount; }
    const std::vector<std::string>& ReconnectingDevices() const { return _reconnectingDevices; }

    static BluetoothConnectionQulaity QualityFromRssi(int rssiDbm);
    // Whether a notification can be the reply of replyLength bytes that a request waits for.
    static bool IsReplyOfLength(const std::vector<uint8_t>& notification, int replyLength);

    // Waits timeout ms on the frame clock, then tries to complete tcs with result.
    template <class T>
    static platform::Task<void> CompleteOnTimeout(platform::TaskCompletionSource<T> tcs, int timeout, T result) {
        co_await platform::Delay(timeout);
        tcs.TrySetResult(std::move(result));
    }

private:
    platform::Task<bool> Subscribe(std::string address, std::string serviceUUID, std::string characteristic,
                                   IBleCentral::DataCallback handleResponse);
    platform::Task<BluetoothConnectionQulaity> GetConnectionQuality(std::string address);
    void SetDefaultParams();
    template <class T>
    platform::Task<Libraries::AOResult<T, BluetoothError>> CheckCancellation(
        platform::Task<Libraries::AOResult<T, BluetoothError>> mainTask, platform::CancellationToken cancelScan,
        std::shared_ptr<BluetoothError> errorToReturn);

    // What a unit's notifications are matched against: the reply it may still send to a request
    // that timed out.
    struct ReplyLine {
        bool Owed = false;
        // Bytes of the owed reply; ANY_REPLY_LENGTH when the request did not say.
        int OwedBytes = ANY_REPLY_LENGTH;
        // After this the owed reply counts as lost.
        int64_t OwedUntilMs = 0;
    };
    ReplyLine& Line(AoDeviceType deviceType) { return deviceType == AoDeviceType::Aom ? _aomLine : _aosLine; }
    const ReplyLine& Line(AoDeviceType deviceType) const {
        return deviceType == AoDeviceType::Aom ? _aomLine : _aosLine;
    }
    // Waits for a unit's late reply and drops it, so that it is not read as the next request's.
    platform::Task<void> DrainLateReply(AoDeviceType deviceType, std::string address, ResponseEvent& event);

    // The record an address stands for: AOM when it is the AOM unit's address, else AOS.
    DeviceState& RecordByAddress(const std::string& address);
    // The record of a callback's address, or none when it is neither unit's.
    DeviceState* KnownRecord(const std::string& address);
    void OnDisconnected(const std::string& address);
    bool NameMatches(const std::string& name) const;
    std::weak_ptr<int> Alive() const { return _alive; }

    // Requests waiting for the central's answer, by address. The central keeps only the callbacks
    // of its latest request, so an answer may come through another request's callback; it is
    // routed here by its address, and an answer for an address nobody waits for is dropped.
    template <class T>
    struct Pending {
        AoDeviceType Type;
        platform::TaskCompletionSource<T> Source;
    };
    template <class T>
    using PendingMap = std::map<std::string, std::vector<Pending<T>>>;
    template <class T>
    static void RemovePending(PendingMap<T>& map, const std::string& address, const platform::TaskCompletionSource<T>& source);

    void OnConnected(const std::string& address);
    void OnConnectFailed(const std::string& address, const std::string& text);
    void OnMtuChanged(const std::string& address, int mtu, bool failed);
    void OnRssi(const std::string& address, std::optional<int> rssi);

    std::shared_ptr<IBleCentral> _central;
    PendingMap<Libraries::AOResult<bool, BluetoothError>> _pendingConnects;
    PendingMap<int> _pendingMtu;
    PendingMap<BluetoothConnectionQulaity> _pendingRssi;
    DeviceMap _devices;
    bool _initialized = false;
    DeviceState _aomDevice{"", BleDeviceState::None};
    DeviceState _aosDevice{"", BleDeviceState::None};
    ReplyLine _aomLine;
    ReplyLine _aosLine;
    std::vector<std::string> _reconnectingDevices;
    unsigned _manuallyDisconnectedDevicesCount = 0;
    std::string _deviceName;
    std::string _serviceUUID;
    std::string _characteristicUUID;
    // Callbacks that the central keeps may come after this service is gone.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace DeviceLink
