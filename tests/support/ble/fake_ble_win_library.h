#pragma once
// A stand-in for the Windows polling Bluetooth LE library: found devices and received records are
// queued by the test (or by a responder that answers each sent record) and handed out one per poll.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/link/transport/i_ble_win_library.h"

namespace BleEmulation {

class FakeBleWinLibrary : public DeviceLink::IBleWinLibrary {
public:
    // Answers one sent record with the records the device sends back.
    using Responder = std::function<std::vector<std::vector<uint8_t>>(const std::vector<uint8_t>& sent)>;

    struct Subscription {
        std::string DeviceId, ServiceId, CharacteristicId;
        bool Block;
    };
    struct Sent {
        std::string DeviceId;
        std::vector<uint8_t> Bytes;
        bool Block;
    };

    void QueueDevice(DeviceLink::BleWinDeviceUpdate device) { _devices.push_back(std::move(device)); }
    // A record of deviceId, waiting in the library's single data stream.
    void QueueData(const std::string& deviceId, const std::vector<uint8_t>& bytes);
    void SetResponder(const std::string& deviceId, Responder responder) { _responders[deviceId] = std::move(responder); }
    size_t WaitingData() const { return _data.size(); }

    bool Scanning = false;
    int ScanStarts = 0;
    int DevicePolls = 0;
    int DataPolls = 0;
    int QuitCalls = 0;
    bool LogEnabled = true;
    std::string LogPath = "C:\\Users\\unit\\AppData\\ble.log";
    std::vector<Subscription> Subscriptions;
    std::vector<Sent> SentRecords;

    void StartDeviceScan() override;
    DeviceLink::BleWinScanStatus PollDevice(DeviceLink::BleWinDeviceUpdate& device, bool block) override;
    void StopDeviceScan() override { Scanning = false; }
    bool SubscribeCharacteristic(const std::string& deviceId, const std::string& serviceId,
                                 const std::string& characteristicId, bool block) override;
    bool PollData(DeviceLink::BleWinData& data, bool block) override;
    bool SendData(const DeviceLink::BleWinData& data, bool block) override;
    void Quit() override { ++QuitCalls; }
    void GetLogPath(char* buffer, size_t size) override;
    void SetLogEnabled(bool enabled) override { LogEnabled = enabled; }
    bool GetLogEnabled() override { return LogEnabled; }

private:
    std::deque<DeviceLink::BleWinDeviceUpdate> _devices;
    std::deque<DeviceLink::BleWinData> _data;
    std::map<std::string, Responder> _responders;
};

}  // namespace BleEmulation
