#pragma once
// The polling Bluetooth LE library of desktop Windows, as the Windows transport variant uses it.
// Nothing waits inside it: the variant polls it once per frame for found devices and for data.
#include <array>
#include <cstdint>
#include <string>

namespace DeviceLink {

struct BleWinDeviceUpdate {
    std::string Id;
    std::string Address;
    bool IsConnectable = false;
    bool IsConnectableUpdated = false;
    bool IsPresent = false;
    bool IsPresentUpdated = false;
    std::string Name;
    bool NameUpdated = false;
};

struct BleWinData {
    static constexpr size_t CAPACITY = 512;
    std::array<uint8_t, CAPACITY> Buffer{};
    uint16_t Size = 0;
    std::string DeviceId;
    std::string ServiceUuid;
    std::string CharacteristicUuid;
};

enum class BleWinScanStatus { Processing, Available, Finished };

class IBleWinLibrary {
public:
    virtual ~IBleWinLibrary() = default;

    virtual void StartDeviceScan() = 0;
    // One device update, without blocking when block is false.
    virtual BleWinScanStatus PollDevice(BleWinDeviceUpdate& device, bool block) = 0;
    virtual void StopDeviceScan() = 0;
    virtual bool SubscribeCharacteristic(const std::string& deviceId, const std::string& serviceId,
                                         const std::string& characteristicId, bool block) = 0;
    // One received record of any subscribed device; false when none is waiting.
    virtual bool PollData(BleWinData& data, bool block) = 0;
    virtual bool SendData(const BleWinData& data, bool block) = 0;
    virtual void Quit() = 0;
    // Writes at most size - 1 characters and a terminating zero.
    virtual void GetLogPath(char* buffer, size_t size) = 0;
    virtual void SetLogEnabled(bool enabled) = 0;
    virtual bool GetLogEnabled() = 0;
};

}  // namespace DeviceLink
