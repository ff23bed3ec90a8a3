/*
 * Turns a polled Bluetooth library into callbacks and frame-driven tasks. A unit passes from the
 * scan results to the connected units and then to a subscription, so scanning, Connect and
 * Subscribe must run in that order, after Initialize has set the ids. Outside the library a unit
 * goes by a key cut from its address, while library calls use the library's own device id, and the
 * maps here translate between the two. One shared poller hands incoming data to the units'
 * handlers, and the subscription count keeps both it and the Subscribe tasks alive until
 * DisconnectAll.
 */
#include "device/link/transport/bluetooth_win.h"

#include <algorithm>
#include <cctype>

#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"

namespace DeviceLink {

using platform::Task;

namespace {

constexpr const char* LOG_CATEGORY = "device.link.transport.win";
// Six two-digit groups and five colons: 6 * 2 + 5 = 17 characters.
constexpr size_t ADDRESS_KEY_LENGTH = 17;

const char* BoolText(bool value) { return value ? "True" : "False"; }

void Info(const std::string& text) { Libraries::Log::Info(LOG_CATEGORY, text); }

}  // namespace

// Takes the last 17 characters, drops the colons and upper-cases the rest, so an address ending in
// "aa:bb:cc:dd:ee:0f" gives "AABBCCDDEE0F". The address must have at least 17 characters, or
// substr throws; the scan checks this first.
std::string BluetoothWin::UnitKey(const std::string& address) {
    std::string tail = address.substr(address.size() - ADDRESS_KEY_LENGTH);
    std::string key;
    for (char c : tail) {
        if (c != ':') key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return key;
}

bool BluetoothWin::Initialize(const std::string& serviceId, const std::string& characteristicId) {
    _library.SetLogEnabled(false);
    // Subscribing and writing both pass the ids in this braced form, so "abc" is kept as "{abc}".
    _serviceId = "{" + serviceId + "}";
    _characteristicId = "{" + characteristicId + "}";
    return true;
}

// Takes at most one update per frame and runs until StopScan clears the flag, which the loop sees
// when it next resumes.
Task<void> BluetoothWin::ScanForPeripherial(HandleScannedDevices handleDevices) {
    ClearScanBuffer();
    _shouldScan = true;
    _library.StartDeviceScan();
    while (_shouldScan) {
        BleWinDeviceUpdate device;
        if (_library.PollDevice(device, false) == BleWinScanStatus::Available) {
            Info(device.Name + " presentUpdated=" + BoolText(device.IsPresentUpdated) + " present=" +
                 BoolText(device.IsPresent) + " connectableUpdated=" + BoolText(device.IsConnectableUpdated) +
                 " connectable=" + BoolText(device.IsConnectable));
            // Presence counts only when this update carries it, hence the test of both flags.
            if (device.IsPresentUpdated && device.IsPresent) {
                Info(device.Name + " id=" + device.Id + " address=" + device.Address);
                if (device.Address.size() >= ADDRESS_KEY_LENGTH && device.Name.find("AO") != std::string::npos) {
                    std::string key = UnitKey(device.Address);
                    bool found = std::any_of(_scannedDict.begin(), _scannedDict.end(),
                                             [&](const auto& entry) { return entry.second.Id == device.Id; });
                    Info(key + ":" + device.Id + " already added: " + BoolText(found));
                    // A unit is reported only if neither its library id nor its key is already
                    // listed, so repeated updates do not call the handler again.
                    if (!found && _scannedDict.emplace(key, device).second) {
                        Info("ADDED" + device.Name + ": " + key + "(" + device.Address + ")");
                        if (handleDevices) handleDevices(key, device.Name);
                    }
                }
            }
        }
        co_await platform::NextFrame();
    }
}

void BluetoothWin::StopScan() {
    _shouldScan = false;
    _library.StopDeviceScan();
}

void BluetoothWin::Connect(const std::string& deviceId, HandleConnection connectionHandler,
                           HandleDisconnection /*disconnectionHandler*/) {
    auto it = _scannedDict.find(deviceId);
    if (it == _scannedDict.end()) return;
    BleWinDeviceUpdate device = it->second;
    // The entry leaves the scan results, so connecting to this key again needs a new sighting by a
    // scan.
    _scannedDict.erase(it);
    if (!connectionHandler) return;
    // The library links on its own when it subscribes; a connection is only bookkeeping here.
    Info(deviceId + ": connecting to " + device.Name + "...");
    connectionHandler(deviceId);
    _connectedDict[deviceId] = device;
}

// For a connected unit the task does not end once subscribed: it stays suspended until the
// subscription count returns to zero.
Task<void> BluetoothWin::Subscribe(const std::string& deviceId, HandleResponse responseHandler) {
    auto it = _connectedDict.find(deviceId);
    if (it == _connectedDict.end()) {
        Info(deviceId + ": did not conneted to");
        co_return;
    }
    _library.SubscribeCharacteristic(it->second.Id, _serviceId, _characteristicId, false);
    _responseHandlers[deviceId] = std::move(responseHandler);
    // Raised before the poller starts, because the poller's loop ends at once on a zero count.
    ++_subscribedCount;
    if (!_polling) platform::Forget(PollReceivedData(), "BluetoothWin data poller");
    auto subscribed = [this] { return _subscribedCount != 0; };
    if (subscribed()) co_await platform::WaitUntil([subscribed] { return !subscribed(); });
}

// Searches by value, since received data names the library's id and not the unit's key. The
// pointer refers to the key inside the map and lasts only as long as that entry.
const std::string* BluetoothWin::KeyOfDevice(const std::string& libraryDeviceId) const {
    for (const auto& [key, device] : _connectedDict) {
        if (device.Id == libraryDeviceId) return &key;
    }
    return nullptr;
}

Task<void> BluetoothWin::PollReceivedData() {
    _polling = true;
    while (_subscribedCount != 0) {
        // As many polls per frame as there are subscriptions, as one loop per unit would make.
        for (int i = 0; i < _subscribedCount; ++i) {
            BleWinData data;
            // An empty queue ends this frame's round early; with two subscriptions at most two
            // packets are taken per frame.
            if (!_library.PollData(data, false)) break;
            const std::string* key = KeyOfDevice(data.DeviceId);
            if (!key) continue;
            // Copied so that the key does not depend on the map entry while the handler runs.
            std::string unit = *key;
            auto handler = _responseHandlers.find(unit);
            if (handler == _responseHandlers.end() || !handler->second) continue;
            size_t size = std::min<size_t>(data.Size, BleWinData::CAPACITY);
            std::vector<uint8_t> bytes(data.Buffer.begin(), data.Buffer.begin() + static_cast<std::ptrdiff_t>(size));
            // Cleared before the handler runs, so the handler may write the next command straight
            // away. Any data from the unit clears it, not just a matching reply.
            _waitingForResponse[unit] = false;
            handler->second(unit, _characteristicId, bytes);
        }
        co_await platform::NextFrame();
    }
    _polling = false;
}

// Allows one outstanding write per unit. A write made while an answer is awaited is dropped and
// only logged, so the caller gets no sign of it.
void BluetoothWin::Write(const std::string& deviceId, const std::vector<uint8_t>& bytes, bool block) {
    auto it = _connectedDict.find(deviceId);
    if (it == _connectedDict.end()) {
        Info(deviceId + ": did not conneted to");
        return;
    }
    int64_t now = platform::FrameLoop::Current().NowMs();
    auto waiting = _waitingForResponse.find(deviceId);
    if (waiting != _waitingForResponse.end() && waiting->second) {
        // The time runs from the last write that was let through; refused ones do not extend the
        // wait.
        if (now - _waitingSinceMs[deviceId] < RESPONSE_TIMEOUT_MS) {
            Info(deviceId + ": is waiting for response");
            return;
        }
        // An answer that never came must not lock the unit out for good.
        Info(deviceId + ": no response within " + std::to_string(RESPONSE_TIMEOUT_MS) + " ms, writing again");
    }
    _waitingForResponse[deviceId] = true;
    _waitingSinceMs[deviceId] = now;

    auto data = _devicesData.find(deviceId);
    // The packet is built on the unit's first write and reused afterwards, with only its buffer
    // and size replaced.
    if (data == _devicesData.end()) data = _devicesData.emplace(deviceId, CreateBLEData(it->second.Id)).first;
    // Longer input is cut to the buffer's capacity. After a shorter write, older bytes remain
    // beyond Size.
    size_t size = std::min(bytes.size(), BleWinData::CAPACITY);
    std::copy_n(bytes.begin(), size, data->second.Buffer.begin());
    data->second.Size = static_cast<uint16_t>(size);
    _library.SendData(data->second, block);
}

void BluetoothWin::DisconnectAll() {
    _library.Quit();
    // A zero count ends the poller's loop and releases every waiting Subscribe task.
    _subscribedCount = 0;
}

std::string BluetoothWin::GetLogPath() {
    char buffer[LOG_PATH_CAPACITY] = {};
    _library.GetLogPath(buffer, LOG_PATH_CAPACITY);
    // Guarantees an end to the string even if the library fills the whole buffer; at most
    // LOG_PATH_CAPACITY - 1 characters are kept.
    buffer[LOG_PATH_CAPACITY - 1] = '\0';
    return std::string(buffer);
}

BleWinData BluetoothWin::CreateBLEData(const std::string& deviceRealId) const {
    BleWinData data;
    data.Size = 0;
    data.DeviceId = deviceRealId;
    data.ServiceUuid = _serviceId;
    data.CharacteristicUuid = _characteristicId;
    return data;
}

}  // namespace DeviceLink
