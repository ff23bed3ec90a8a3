#pragma once
// The Bluetooth LE central that the transport drives, shaped like the phone plugin it was written
// against. Every callback arrives on the main loop, never inside another thread.
//
// Like that plugin, a backend keeps one connected and one disconnected callback (those of the
// latest connect request), one MTU and one signal-strength callback (those of the latest request),
// and one data callback per device address and characteristic. The failed callbacks are ours: a
// backend that knows at once that an operation cannot succeed (no adapter, unknown device) says so
// instead of leaving the transport to its time-out.
#include <functional>
#include <string>
#include <vector>

namespace DeviceLink {

class IBleCentral {
public:
    using ReadyCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string& text)>;
    using FoundCallback = std::function<void(const std::string& address, const std::string& name)>;
    using AddressCallback = std::function<void(const std::string& address)>;
    using FailedCallback = std::function<void(const std::string& address, const std::string& text)>;
    using MtuCallback = std::function<void(const std::string& address, int mtu)>;
    using RssiCallback = std::function<void(const std::string& address, int rssiDbm)>;
    using DataCallback =
        std::function<void(const std::string& address, const std::string& characteristic, const std::vector<uint8_t>& bytes)>;

    virtual ~IBleCentral() = default;

    // As central only; ready once the central can be used, error when it cannot.
    virtual void Initialize(ReadyCallback ready, ErrorCallback error) = 0;
    // All devices, no service filter; found for each device found during the scan. With
    // clearReportedDevices a device reported by an earlier scan is reported again.
    virtual void ScanForPeripherals(FoundCallback found, bool clearReportedDevices) = 0;
    virtual void StopScan() = 0;
    // connected once linked; disconnected whenever a linked device drops or is disconnected.
    virtual void ConnectToPeripheral(const std::string& address, AddressCallback connected, AddressCallback disconnected,
                                     FailedCallback failed) = 0;
    virtual void RequestMtu(const std::string& address, int mtu, MtuCallback changed, FailedCallback failed) = 0;
    virtual void ReadRssi(const std::string& address, RssiCallback rssi, FailedCallback failed) = 0;
    // Enables notifications of one characteristic of one device; data for each notification.
    virtual void SubscribeCharacteristic(const std::string& address, const std::string& service,
                                         const std::string& characteristic, DataCallback data) = 0;
    virtual void WriteCharacteristic(const std::string& address, const std::string& service,
                                     const std::string& characteristic, const std::vector<uint8_t>& bytes,
                                     bool withResponse) = 0;
    // A disconnected callback follows for each linked device.
    virtual void DisconnectAll() = 0;
};

}  // namespace DeviceLink
