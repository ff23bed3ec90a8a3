#pragma once
// The smaller transport for desktop Windows, on a Bluetooth LE library that is polled once per
// frame for found devices and for received data. It keeps no unit states and has no MTU request
// or signal-strength probe; a write to a unit is dropped while that unit's previous write has had
// no answer (for at most RESPONSE_TIMEOUT_MS).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/link/transport/i_ble_win_library.h"
#include "platform/core/task.h"

namespace DeviceLink {

class BluetoothWin {
public:
    using HandleScannedDevices = std::function<void(const std::string& address, const std::string& name)>;
    using HandleConnection = std::function<void(const std::string& address)>;
    using HandleDisconnection = std::function<void(const std::string& address)>;
    using HandleResponse = std::function<void(const std::string& address, const std::string& characteristicId,
                                              const std::vector<uint8_t>& bytes)>;

    // A unit whose answer has not come by then takes writes again (the command set's time-out).
    static constexpr int RESPONSE_TIMEOUT_MS = 5000;
    static constexpr size_t LOG_PATH_CAPACITY = 260;

    explicit BluetoothWin(IBleWinLibrary& library) : _library(library) {}

    bool Initialize(const std::string& serviceId, const std::string& characteristicId);
    // Scans until StopScan.
    platform::Task<void> ScanForPeripherial(HandleScannedDevices handleDevices);
    void StopScan();
    void ClearScanBuffer() { _scannedDict.clear(); }
    // deviceId is a unit key as the scan hands it on (the address without colons, upper case).
    void Connect(const std::string& deviceId, HandleConnection connectionHandler, HandleDisconnection disconnectionHandler);
    // Passes on the unit's received data until DisconnectAll.
    platform::Task<void> Subscribe(const std::string& deviceId, HandleResponse responseHandler);
    void Write(const std::string& deviceId, const std::vector<uint8_t>& bytes, bool block);
    void DisconnectAll();
    std::string GetLogPath();
    void SetLogEnabled(bool enabled) { _library.SetLogEnabled(enabled); }
    bool GetLogEnabled() { return _library.GetLogEnabled(); }
    BleWinData CreateBLEData(const std::string& deviceRealId) const;

    // The normalised key of an address: its last 17 characters without colons, in upper case.
    static std::string UnitKey(const std::string& address);

    bool IsScanning() const { return _shouldScan; }
    int SubscribedCount() const { return _subscribedCount; }

private:
    // The one poller of the library's single data stream: it hands each record to the unit it
    // belongs to, so that two subscribed units do not take each other's replies.
    platform::Task<void> PollReceivedData();
    const std::string* KeyOfDevice(const std::string& libraryDeviceId) const;

    IBleWinLibrary& _library;
    std::string _serviceId;
    std::string _characteristicId;
    bool _shouldScan = false;
    std::map<std::string, BleWinDeviceUpdate> _scannedDict;
    std::map<std::string, BleWinDeviceUpdate> _connectedDict;
    uint8_t _subscribedCount = 0;
    std::string _lastError;
    std::map<std::string, BleWinData> _devicesData;
    std::map<std::string, bool> _waitingForResponse;
    std::map<std::string, int64_t> _waitingSinceMs;
    std::map<std::string, HandleResponse> _responseHandlers;
    bool _polling = false;
};

}  // namespace DeviceLink
