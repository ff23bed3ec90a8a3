#pragma once
// The facade through which the rest of the app reaches the radio: it fixes the units' link
// profile, keeps whether units can be used and whether a working connection exists, and runs the
// discovery of units for the home screen. Everything else goes to the transport unchanged.
#include <functional>
#include <optional>
#include <string>

#include "core/ao_result.h"
#include "device/link/i_connection_service.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/i_home_ui.h"
#include "platform/core/event.h"
#include "platform/core/task.h"

namespace DeviceLink {

enum class ConnectionType : int32_t { BluetoothMobile = 0, Serial = 1 };

class ConnectionService : public IConnectionService {
public:
    // The units' link profile.
    static constexpr const char* DEVICE_NAME_FILTER = "AO";
    static constexpr const char* SERVICE_UUID = "2456e1b9-26e2-8f83-e744-f34f01e9d701";
    static constexpr const char* CHARACTERISTIC_UUID = "2456e1b9-26e2-8f83-e744-f34f01e9d703";

    // The link probe of the connection flow (a status request through the command loop): true when
    // the unit answers. The unit layer installs it.
    using SubscriptionCheck = std::function<platform::Task<bool>()>;

    ConnectionService() = default;
    ConnectionService(const ConnectionService&) = delete;
    ConnectionService& operator=(const ConnectionService&) = delete;
    ~ConnectionService() override;

    // The process-wide service; on first access it becomes the command set's connection service
    // unless another one is installed. Tests may put their own in its place.
    static ConnectionService& Instance();
    static ConnectionService* SetInstance(ConnectionService* service);

    ConnectionType Type() const { return ConnectionType::BluetoothMobile; }
    bool IsBluetooth() const { return true; }
    // Both units subscribed.
    bool IsOk() const;

    bool HasConnection() const { return _hasConnection; }
    void HasConnection(bool value) { _hasConnection = value; }
    bool UseUnits() const { return _useUnits; }
    void DoNotUseUnits() {
        _hasConnection = false;
        _useUnits = false;
    }
    void SetSubscriptionCheck(SubscriptionCheck check) { _subscriptionCheck = std::move(check); }

    platform::Task<bool> Initialize();
    // An error text for the home screen to show; there is none.
    platform::Task<std::optional<std::string>> InitializeConnection(bool checkSunscription);
    platform::Task<void> StartScan(IHomeUI& homeUI);
    void StopScan();
    platform::Task<bool> ScanStream(BluetoothService::AddDeviceEvent& addDevice, BluetoothService::StopScanEvent& stopScan);
    platform::Task<Libraries::AOResult<BluetoothService::DeviceMap, BluetoothError>> Scan(platform::CancellationToken cancelScan);
    platform::Task<Libraries::AOResult<bool>> Connect(std::string address, AoDeviceType deviceType,
                                                      platform::CancellationToken cancelConnection = {});
    platform::Task<bool> SubscribeToCurrentService(AoDeviceType type, std::string address);
    platform::Task<BluetoothConnectionQulaity> GetDeviceConnectionQuality(AoDeviceType deviceType);
    platform::Task<void> DisconnectAll();
    void SetManualDisconnection(unsigned devices);
    void SetDevicesState(BleDeviceState state);
    void SetDeviceState(AoDeviceType device, BleDeviceState state);

    platform::Task<Libraries::AOResult<std::vector<uint8_t>>> SendCommandWithResponse(
        AoDeviceType deviceType, Command cmd, std::string address, int responseLength, NotificationHandler handler,
        std::optional<NotificationSource> tcs, bool block, int timeoutMs) override;

private:
    // The transport Initialize has taken; the process-wide one until then.
    BluetoothService& Transport() const { return _transport ? *_transport : BluetoothService::Instance(); }

    BluetoothService* _transport = nullptr;
    bool _hasConnection = false;
    bool _useUnits = false;
    BluetoothService::StopScanEvent _stopScan;
    SubscriptionCheck _subscriptionCheck;
};

}  // namespace DeviceLink
