#pragma once
// The app's Bluetooth LE central on QtBluetooth: device discovery, one QLowEnergyController per
// unit, service and characteristic discovery, notifications through the client configuration
// descriptor, writes with response. Callbacks reach the transport from the frame loop (posted
// to its next frame), so that no transport code runs inside a Qt signal.
//
// What Qt 6.4 cannot do is answered with what it has: an MTU request is answered with the MTU
// the stack negotiated on its own, and the signal strength of a linked unit with the last one
// it advertised (none once it is unknown).
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/link/transport/i_ble_central.h"

namespace platform::ble {

class QtBleCentral : public QObject, public DeviceLink::IBleCentral {
    Q_OBJECT
public:
    explicit QtBleCentral(QObject* parent = nullptr);
    ~QtBleCentral() override;

    void Initialize(ReadyCallback ready, ErrorCallback error) override;
    void ScanForPeripherals(FoundCallback found, bool clearReportedDevices) override;
    void StopScan() override;
    void ConnectToPeripheral(const std::string& address, AddressCallback connected, AddressCallback disconnected,
                             FailedCallback failed) override;
    void RequestMtu(const std::string& address, int mtu, MtuCallback changed, FailedCallback failed) override;
    void ReadRssi(const std::string& address, RssiCallback rssi, FailedCallback failed) override;
    void SubscribeCharacteristic(const std::string& address, const std::string& service, const std::string& characteristic,
                                 DataCallback data) override;
    void WriteCharacteristic(const std::string& address, const std::string& service, const std::string& characteristic,
                             const std::vector<uint8_t>& bytes, bool withResponse) override;
    void DisconnectAll() override;

    // Why the central cannot be used, or empty when it can.
    static std::string AdapterProblem();

private:
    struct Subscription {
        QBluetoothUuid Service;
        QBluetoothUuid Characteristic;
        std::string CharacteristicText;
        DataCallback Data;
        bool Enabled = false;
    };
    struct Link {
        std::string Address;
        QPointer<QLowEnergyController> Controller;
        bool Linked = false;
        bool ServicesDiscovered = false;
        std::map<QString, QPointer<QLowEnergyService>> Services;
        std::vector<Subscription> Subscriptions;
        FailedCallback Failed;
    };

    // Runs fn on the frame loop's next frame, or at once when there is no frame loop.
    void Deliver(std::function<void()> fn);
    Link* FindLink(const std::string& address);
    void DropLink(const std::string& address);
    QLowEnergyService* ServiceOf(Link& link, const QBluetoothUuid& service);
    void EnableSubscriptions(Link& link);
    void OnServiceReady(const std::string& address, QLowEnergyService* service);
    static QString KeyOf(const QBluetoothUuid& uuid);
    static std::string AddressOf(const QBluetoothDeviceInfo& info);

    QPointer<QBluetoothDeviceDiscoveryAgent> _agent;
    FoundCallback _found;
    std::map<std::string, QBluetoothDeviceInfo> _seen;
    std::map<std::string, int> _advertisedRssi;
    std::map<std::string, std::unique_ptr<Link>> _links;
    AddressCallback _connected;
    AddressCallback _disconnected;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// Makes a Qt central the transport's central (the app calls it once the application object exists).
void InstallQtBleCentral();

}  // namespace platform::ble
