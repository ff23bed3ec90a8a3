#pragma once
// An in-process Bluetooth LE central whose peripherals are emulated units. It keeps the link's
// timing on the frame clock as a phone does: a write with response costs two connection
// intervals before the unit reads it, and each notification one more interval. Callbacks are
// delivered from the frame loop, never in the frame in which their cause happened.
//
// Like the phone plugin it stands in for, it keeps one connected and one disconnected callback
// (those of the latest connect request), one MTU and one signal-strength callback (the latest),
// and one data callback per device and characteristic.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/link/transport/i_ble_central.h"
#include "platform/core/frame_loop.h"
#include "tests/support/emulator/unit_emulator.h"

namespace BleEmulation {

struct CentralOptions {
    int ConnectionIntervalMs = 15;
    bool AdapterPresent = true;
    // A stack that never answers its initialisation.
    bool AnswersInitialize = true;
    // From the start of a scan until the advertisements of every peripheral are seen.
    int ScanReportDelayMs = 100;
    // Connection set-up: this many intervals after the request.
    int ConnectIntervals = 2;
    // When the answers that a unit holds back (its LateReply fault) arrive after their write.
    int LateReplyDelayMs = 6000;
    // The largest MTU the peripherals accept.
    int PeripheralMaxMtu = 247;
};

class EmulatedBleCentral : public DeviceLink::IBleCentral {
public:
    // A write as the central sent it.
    struct Write {
        int64_t AtMs;
        std::string Service;
        std::string Characteristic;
        std::vector<uint8_t> Bytes;
        bool WithResponse;
    };

    explicit EmulatedBleCentral(CentralOptions options = {});
    ~EmulatedBleCentral() override;
    EmulatedBleCentral(const EmulatedBleCentral&) = delete;
    EmulatedBleCentral& operator=(const EmulatedBleCentral&) = delete;

    // A measuring unit that advertises under name.
    Emulator::UnitEmulator& AddUnit(const std::string& address, const std::string& name, Emulator::EmulatedUnitType type,
                                    int rssiDbm = -60);
    // A device that advertises and links but is no unit: nothing answers its writes.
    void AddPeripheral(const std::string& address, const std::string& name, int rssiDbm = -60);
    Emulator::UnitEmulator& Unit(const std::string& address);

    // Faults of the link itself (the unit's own faults are the emulator's).
    void SetConnectable(const std::string& address, bool connectable);
    void SetAnswersMtu(const std::string& address, bool answers);
    void SetAnswersRssi(const std::string& address, bool answers);
    void SetRssi(const std::string& address, int rssiDbm);
    // The link drops now, as out of range; reported one interval later.
    void DropLink(const std::string& address);
    // The device is seen advertising again during the running scan (next frame).
    void Advertise(const std::string& address);
    // A notification the unit sends on its own, delivered one interval from now.
    void Notify(const std::string& address, const std::vector<uint8_t>& bytes);
    // A disconnection report for any address, as a stack may give for a device it linked itself.
    void ReportDisconnection(const std::string& address);

    void SetConnectionInterval(int ms) { _options.ConnectionIntervalMs = ms; }
    CentralOptions& Options() { return _options; }

    // Observation.
    const std::vector<Write>& Writes(const std::string& address) const;
    bool IsLinked(const std::string& address) const;
    bool IsSubscribed(const std::string& address) const;
    bool IsScanning() const { return _scanning; }
    int ScanStarts() const { return _scanStarts; }
    int InitializeCalls() const { return _initializeCalls; }
    int StopScans() const { return _stopScans; }
    int ConnectRequests() const { return _connectRequests; }
    int DisconnectAllCalls() const { return _disconnectAllCalls; }
    int MtuRequests() const { return _mtuRequests; }
    int RssiRequests() const { return _rssiRequests; }
    int SubscribeRequests() const { return _subscribeRequests; }
    int NegotiatedMtu(const std::string& address) const;
    size_t PendingDeliveries() const { return _events.size(); }

    // IBleCentral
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

private:
    struct Peripheral {
        std::string Address;
        std::string Name;
        int RssiDbm = -60;
        std::unique_ptr<Emulator::UnitEmulator> Unit;
        bool Connectable = true;
        bool AnswersMtu = true;
        bool AnswersRssi = true;
        bool Linked = false;
        // Bumped by every link and every drop, so that deliveries of an older link are dropped.
        int LinkGeneration = 0;
        int Mtu = 23;
        std::map<std::string, DataCallback> DataCallbacks;
        std::map<std::string, bool> NotificationsOn;
        std::vector<Write> Writes;
        // The link carries one thing per connection event: writes and notifications queue up.
        int64_t LinkFreeAtMs = 0;
        bool Reported = false;
    };
    struct Scheduled {
        int64_t DueMs;
        uint64_t Seq;
        uint64_t Frame;
        std::function<void()> Action;
    };

    Peripheral* Find(const std::string& address);
    const Peripheral* Find(const std::string& address) const;
    Peripheral& Get(const std::string& address);
    // The linked peripheral at address; without one, `failed` hears why on the next frame.
    Peripheral* LinkedOrFail(const std::string& address, const FailedCallback& failed);
    // Runs action on the first frame after this one at or after now + delayMs.
    void Schedule(int delayMs, std::function<void()> action);
    void OnFrame();
    int64_t Now() const;
    void Unlink(Peripheral& p, bool report);
    // Queues notifications on the link, one interval each, from the link's next free event on.
    void SendNotifications(Peripheral& p, const std::vector<std::vector<uint8_t>>& notifications, int64_t fromMs);
    void Deliver(const std::string& address, int generation, const std::vector<uint8_t>& bytes);

    CentralOptions _options;
    platform::FrameLoop* _loop;
    platform::FrameLoop::Unsubscribe _frameSubscription;
    std::map<std::string, Peripheral> _peripherals;
    std::vector<std::string> _order;
    std::vector<Scheduled> _events;
    uint64_t _seq = 0;

    bool _initialized = false;
    bool _scanning = false;
    int _scanGeneration = 0;
    FoundCallback _found;
    AddressCallback _connected;
    AddressCallback _disconnected;
    MtuCallback _mtuChanged;
    RssiCallback _rssi;

    int _scanStarts = 0;
    int _initializeCalls = 0;
    int _stopScans = 0;
    int _connectRequests = 0;
    int _disconnectAllCalls = 0;
    int _mtuRequests = 0;
    int _rssiRequests = 0;
    int _subscribeRequests = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace BleEmulation
