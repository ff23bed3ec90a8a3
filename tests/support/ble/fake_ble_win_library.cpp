/*
 * Keeps two queues, one of found devices and one of received records, and hands out one entry per
 * poll without waiting, whatever the block argument says. SendData runs the device's responder on
 * the spot, so its replies are already queued when the call returns.
 */
#include "tests/support/ble/fake_ble_win_library.h"

#include <algorithm>
#include <cstring>

namespace BleEmulation {

void FakeBleWinLibrary::QueueData(const std::string& deviceId, const std::vector<uint8_t>& bytes) {
    DeviceLink::BleWinData record;
    // A record holds CAPACITY bytes at most; what goes beyond is cut off.
    size_t size = std::min(bytes.size(), DeviceLink::BleWinData::CAPACITY);
    std::copy_n(bytes.begin(), size, record.Buffer.begin());
    record.Size = static_cast<uint16_t>(size);
    record.DeviceId = deviceId;
    _data.push_back(record);
}

void FakeBleWinLibrary::StartDeviceScan() {
    Scanning = true;
    ++ScanStarts;
}

DeviceLink::BleWinScanStatus FakeBleWinLibrary::PollDevice(DeviceLink::BleWinDeviceUpdate& device, bool) {
    ++DevicePolls;
    // Without a scan the answer is Finished even if devices are queued; they stay for the next
    // scan.
    if (!Scanning) return DeviceLink::BleWinScanStatus::Finished;
    if (_devices.empty()) return DeviceLink::BleWinScanStatus::Processing;
    device = _devices.front();
    _devices.pop_front();
    return DeviceLink::BleWinScanStatus::Available;
}

bool FakeBleWinLibrary::SubscribeCharacteristic(const std::string& deviceId, const std::string& serviceId,
                                                const std::string& characteristicId, bool block) {
    Subscriptions.push_back(Subscription{deviceId, serviceId, characteristicId, block});
    return true;
}

bool FakeBleWinLibrary::PollData(DeviceLink::BleWinData& data, bool) {
    ++DataPolls;
    if (_data.empty()) return false;
    data = _data.front();
    _data.pop_front();
    return true;
}

bool FakeBleWinLibrary::SendData(const DeviceLink::BleWinData& data, bool block) {
    std::vector<uint8_t> bytes(data.Buffer.begin(), data.Buffer.begin() + data.Size);
    SentRecords.push_back(Sent{data.DeviceId, bytes, block});
    auto responder = _responders.find(data.DeviceId);
    // A responder may be set but empty, and calling an empty std::function throws.
    if (responder != _responders.end() && responder->second) {
        for (auto& reply : responder->second(bytes)) QueueData(data.DeviceId, reply);
    }
    return true;
}

void FakeBleWinLibrary::GetLogPath(char* buffer, size_t size) {
    if (size == 0) return;
    // One byte is kept for the terminator: a buffer of 4 takes three characters.
    size_t n = std::min(LogPath.size(), size - 1);
    std::memcpy(buffer, LogPath.data(), n);
    buffer[n] = '\0';
}

}  // namespace BleEmulation
