/*
 * Simulates a Bluetooth LE central on one frame loop: a call records its request at once, while
 * its answer is queued by Schedule and run by OnFrame in a later frame. A usual session scans,
 * connects, requests an MTU, subscribes and writes; the unit's answers to a write go through
 * SendNotifications to Deliver and on to the data callbacks. LinkFreeAtMs lines up writes and
 * notifications in one queue per peripheral, and LinkGeneration lets a queued step notice that its
 * link has gone. Subscriptions need a link and end with it; a write without one is only recorded.
 */
#include "tests/support/ble/emulated_ble_central.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/awaitables.h"

namespace BleEmulation {

namespace {
constexpr const char* NO_ADAPTER = "No Bluetooth adapter";

// Its only work is the tick it asks for.
platform::Task<void> TickAt(int64_t delayMs) { co_await platform::Delay(delayMs); }
}  // namespace

// Binds to the frame loop that is current at construction and keeps using it, whichever loop is
// current later.
EmulatedBleCentral::EmulatedBleCentral(CentralOptions options)
    : _options(options), _loop(&platform::FrameLoop::Current()) {
    // Runs on every tick, and asks for none: each delivery has a tick planned at its time, so an
    // app whose units are answering still sleeps between the connection events.
    _frameSubscription = _loop->OnFrame([this] { OnFrame(); }, nullptr);
}

EmulatedBleCentral::~EmulatedBleCentral() {
    // Ends the OnFrame calls before the members go. Events still queued are destroyed without
    // running, and the ticks already asked for hold no pointer to this object.
    if (_frameSubscription) _frameSubscription();
}

int64_t EmulatedBleCentral::Now() const { return _loop->NowMs(); }

// A negative delay counts as 0. The action outlives the caller, so it has to capture by value and
// look its peripheral up again by address instead of keeping a pointer.
void EmulatedBleCentral::Schedule(int delayMs, std::function<void()> action) {
    const int delay = std::max(0, delayMs);
    _events.push_back(Scheduled{Now() + delay, _seq++, _loop->FrameCount(), std::move(action)});
    // A delay never ends in the frame it started in, so a delivery due now still waits a frame.
    platform::FrameLoop* previous = platform::FrameLoop::SetCurrent(_loop);
    // The tick is asked for with this central's own loop as the current one, because a caller may
    // be running under another loop. It only wakes the loop; OnFrame finds the event by its due
    // time.
    platform::Forget(TickAt(delay), "emulated link event");
    platform::FrameLoop::SetCurrent(previous);
}

void EmulatedBleCentral::OnFrame() {
    const int64_t now = Now();
    const uint64_t frame = _loop->FrameCount();
    std::vector<Scheduled> due;
    std::vector<Scheduled> later;
    for (auto& e : _events) {
        // Both conditions are needed: an event queued in frame 7 with delay 0 is due at once by
        // the clock, but it waits for frame 8.
        if (e.DueMs <= now && e.Frame < frame) {
            due.push_back(std::move(e));
        } else {
            later.push_back(std::move(e));
        }
    }
    // The swap comes before any action runs, since actions call Schedule, which appends to
    // _events. What they add is left for a later frame.
    _events.swap(later);
    // After a long frame several events may be due together. They run in order of due time, and
    // Seq keeps those with equal times in the order they were queued, which std::sort alone does
    // not promise.
    std::sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) {
        return a.DueMs != b.DueMs ? a.DueMs < b.DueMs : a.Seq < b.Seq;
    });
    std::weak_ptr<int> alive = _alive;
    for (auto& e : due) {
        // An action may destroy this central. The local weak pointer shows that without touching a
        // member, and the remaining events are dropped.
        if (alive.expired()) return;
        e.Action();
    }
}

EmulatedBleCentral::Peripheral* EmulatedBleCentral::Find(const std::string& address) {
    auto it = _peripherals.find(address);
    return it == _peripherals.end() ? nullptr : &it->second;
}

const EmulatedBleCentral::Peripheral* EmulatedBleCentral::Find(const std::string& address) const {
    auto it = _peripherals.find(address);
    return it == _peripherals.end() ? nullptr : &it->second;
}

EmulatedBleCentral::Peripheral& EmulatedBleCentral::Get(const std::string& address) {
    auto* p = Find(address);
    if (!p) throw std::invalid_argument("no emulated peripheral " + address);
    return *p;
}

Emulator::UnitEmulator& EmulatedBleCentral::AddUnit(const std::string& address, const std::string& name,
                                                    Emulator::EmulatedUnitType type, int rssiDbm) {
    AddPeripheral(address, name, rssiDbm);
    auto& p = Get(address);
    p.Unit = std::make_unique<Emulator::UnitEmulator>(type);
    return *p.Unit;
}

void EmulatedBleCentral::AddPeripheral(const std::string& address, const std::string& name, int rssiDbm) {
    Peripheral p;
    p.Address = address;
    p.Name = name;
    p.RssiDbm = rssiDbm;
    _peripherals[address] = std::move(p);
    _order.push_back(address);
}

Emulator::UnitEmulator& EmulatedBleCentral::Unit(const std::string& address) {
    auto& p = Get(address);
    if (!p.Unit) throw std::invalid_argument(address + " is no unit");
    return *p.Unit;
}

void EmulatedBleCentral::SetConnectable(const std::string& address, bool connectable) { Get(address).Connectable = connectable; }
void EmulatedBleCentral::SetAnswersMtu(const std::string& address, bool answers) { Get(address).AnswersMtu = answers; }
void EmulatedBleCentral::SetAnswersRssi(const std::string& address, bool answers) { Get(address).AnswersRssi = answers; }
void EmulatedBleCentral::SetRssi(const std::string& address, int rssiDbm) { Get(address).RssiDbm = rssiDbm; }

// The reference shows the live log, so later writes appear in it. An unknown address gives a
// shared empty list instead of throwing.
const std::vector<EmulatedBleCentral::Write>& EmulatedBleCentral::Writes(const std::string& address) const {
    static const std::vector<Write> none;
    auto* p = Find(address);
    return p ? p->Writes : none;
}

bool EmulatedBleCentral::IsLinked(const std::string& address) const {
    auto* p = Find(address);
    return p && p->Linked;
}

// Turns true only when the enabling write has completed, two intervals after
// SubscribeCharacteristic, not when the call is made.
bool EmulatedBleCentral::IsSubscribed(const std::string& address) const {
    auto* p = Find(address);
    if (!p || !p->Linked) return false;
    return std::any_of(p->NotificationsOn.begin(), p->NotificationsOn.end(), [](const auto& e) { return e.second; });
}

int EmulatedBleCentral::NegotiatedMtu(const std::string& address) const {
    auto* p = Find(address);
    return p ? p->Mtu : 0;
}

// Raising the generation makes queued steps of this link give up, and clearing the maps means a
// new link has to subscribe again. With report false the caller schedules the disconnected
// callback itself; with true it is called right here, so use that only from a scheduled action.
void EmulatedBleCentral::Unlink(Peripheral& p, bool report) {
    if (!p.Linked) return;
    p.Linked = false;
    ++p.LinkGeneration;
    p.NotificationsOn.clear();
    p.DataCallbacks.clear();
    if (report && _disconnected) _disconnected(p.Address);
}

// IsLinked turns false at once, while the app hears of it an interval later through whichever
// disconnected callback is stored by then.
void EmulatedBleCentral::DropLink(const std::string& address) {
    auto& p = Get(address);
    if (!p.Linked) return;
    Unlink(p, false);
    Schedule(_options.ConnectionIntervalMs, [this, address] {
        if (_disconnected) _disconnected(address);
    });
}

// Ignores and leaves alone the Reported mark, so a device already found is reported again. Whether
// a scan is running is tested at delivery, not at the call.
void EmulatedBleCentral::Advertise(const std::string& address) {
    Schedule(0, [this, address] {
        auto* p = Find(address);
        if (_scanning && _found && p) _found(p->Address, p->Name);
    });
}

// Takes its turn behind traffic already queued on the link, so it can arrive later than one
// interval from now. Without a link it is queued as well, and Deliver drops it.
void EmulatedBleCentral::Notify(const std::string& address, const std::vector<uint8_t>& bytes) {
    auto& p = Get(address);
    SendNotifications(p, {bytes}, Now());
}

// Changes no link state and does not look the address up, so it need not belong to a known
// peripheral.
void EmulatedBleCentral::ReportDisconnection(const std::string& address) {
    Schedule(0, [this, address] {
        if (_disconnected) _disconnected(address);
    });
}

void EmulatedBleCentral::Initialize(ReadyCallback ready, ErrorCallback error) {
    ++_initializeCalls;
    if (!_options.AnswersInitialize) return;
    // The adapter option is read when the answer is delivered, so a change made through Options()
    // before then still counts.
    Schedule(0, [this, ready, error] {
        if (_options.AdapterPresent) {
            _initialized = true;
            if (ready) ready();
        } else if (error) {
            error(NO_ADAPTER);
        }
    });
}

void EmulatedBleCentral::ScanForPeripherals(FoundCallback found, bool clearReportedDevices) {
    if (!_options.AdapterPresent) return;
    _scanning = true;
    ++_scanStarts;
    // Stopping and restarting within the report delay leaves the first report queued while
    // _scanning is true again; the number lets only the latest scan report.
    int generation = ++_scanGeneration;
    _found = std::move(found);
    if (clearReportedDevices) {
        for (auto& [address, p] : _peripherals) p.Reported = false;
    }
    Schedule(_options.ScanReportDelayMs, [this, generation] {
        if (!_scanning || generation != _scanGeneration) return;
        for (const auto& address : _order) {
            auto& p = _peripherals[address];
            // Marks outlast a scan: a second scan without clearReportedDevices reports only
            // peripherals that have not been reported yet.
            if (p.Reported) continue;
            p.Reported = true;
            if (_found) _found(p.Address, p.Name);
        }
    });
}

void EmulatedBleCentral::StopScan() {
    _scanning = false;
    ++_stopScans;
}

void EmulatedBleCentral::ConnectToPeripheral(const std::string& address, AddressCallback connected,
                                             AddressCallback disconnected, FailedCallback failed) {
    ++_connectRequests;
    // Stored before any check, so even a request that never links replaces the callbacks used for
    // later reports of other devices.
    _connected = std::move(connected);
    _disconnected = std::move(disconnected);
    if (!_options.AdapterPresent) {
        Schedule(0, [failed, address] {
            if (failed) failed(address, NO_ADAPTER);
        });
        return;
    }
    auto* p = Find(address);
    // A device out of range or refusing: the stack simply never reports a link.
    if (!p || !p->Connectable) return;
    int generation = p->LinkGeneration;
    Schedule(_options.ConnectIntervals * _options.ConnectionIntervalMs, [this, address, generation] {
        auto& peripheral = Get(address);
        // Take a request made at generation 0. If DisconnectAll raises it to 1, the peripheral is
        // unlinked with another generation and the request is given up. If a second pending
        // request linked it first, the generation is also 1 but the link stands, so this one just
        // reports connected.
        if (peripheral.LinkGeneration != generation && !peripheral.Linked) return;  // dropped meanwhile
        if (!peripheral.Linked) {
            peripheral.Linked = true;
            ++peripheral.LinkGeneration;
            // A new link starts from the 23-byte default MTU of Bluetooth LE, whatever an earlier
            // link negotiated, and from an empty queue. A repeated connect on a standing link
            // skips this block and keeps both.
            peripheral.Mtu = 23;
            peripheral.LinkFreeAtMs = Now();
            if (peripheral.Unit) {
                peripheral.Unit->RestoreLink();
                peripheral.Unit->SetMtu(peripheral.Mtu);
            }
        }
        if (_connected) _connected(address);
    });
}

EmulatedBleCentral::Peripheral* EmulatedBleCentral::LinkedOrFail(const std::string& address,
                                                              const FailedCallback& failed) {
    auto* p = Find(address);
    if (_options.AdapterPresent && p && p->Linked) return p;
    // The reason is fixed now, so a link made before the next frame does not change what the
    // caller is told.
    std::string text = _options.AdapterPresent ? "not connected" : NO_ADAPTER;
    Schedule(0, [failed, address, text] {
        if (failed) failed(address, text);
    });
    return nullptr;
}

void EmulatedBleCentral::RequestMtu(const std::string& address, int mtu, MtuCallback changed, FailedCallback failed) {
    ++_mtuRequests;
    _mtuChanged = std::move(changed);
    auto* p = LinkedOrFail(address, failed);
    if (!p) return;
    if (!p->AnswersMtu) return;
    int generation = p->LinkGeneration;
    Schedule(2 * _options.ConnectionIntervalMs, [this, address, mtu, generation] {
        auto& peripheral = Get(address);
        if (!peripheral.Linked || peripheral.LinkGeneration != generation) return;
        // With the default limit of 247, a request for 517 gives 247 and a request for 100 gives
        // 100. The unit is told the same value as the app.
        peripheral.Mtu = std::min(mtu, _options.PeripheralMaxMtu);
        if (peripheral.Unit) peripheral.Unit->SetMtu(peripheral.Mtu);
        if (_mtuChanged) _mtuChanged(address, peripheral.Mtu);
    });
}

void EmulatedBleCentral::ReadRssi(const std::string& address, RssiCallback rssi, FailedCallback failed) {
    ++_rssiRequests;
    _rssi = std::move(rssi);
    auto* p = LinkedOrFail(address, failed);
    if (!p) return;
    if (!p->AnswersRssi) return;
    // The strength is read at delivery, so a SetRssi during the interval shows in the answer.
    Schedule(_options.ConnectionIntervalMs, [this, address] {
        auto* peripheral = Find(address);
        if (peripheral && peripheral->Linked && _rssi) _rssi(address, peripheral->RssiDbm);
    });
}

void EmulatedBleCentral::SubscribeCharacteristic(const std::string& address, const std::string& /*service*/,
                                                 const std::string& characteristic, DataCallback data) {
    ++_subscribeRequests;
    auto* p = Find(address);
    if (!p || !p->Linked) return;
    // The callback is in place at once, but Deliver skips it until the characteristic is switched
    // on below. Subscribing again to one that is already on swaps the callback without a gap.
    p->DataCallbacks[characteristic] = std::move(data);
    int generation = p->LinkGeneration;
    // Enabling notifications is a descriptor write: two intervals.
    Schedule(2 * _options.ConnectionIntervalMs, [this, address, characteristic, generation] {
        auto& peripheral = Get(address);
        if (!peripheral.Linked || peripheral.LinkGeneration != generation) return;
        peripheral.NotificationsOn[characteristic] = true;
    });
}

void EmulatedBleCentral::WriteCharacteristic(const std::string& address, const std::string& service,
                                             const std::string& characteristic, const std::vector<uint8_t>& bytes,
                                             bool withResponse) {
    auto* p = Find(address);
    if (!p) return;
    // Logged before the link is checked, so Writes also shows what was sent to an unlinked device
    // or to one that has no unit.
    p->Writes.push_back(Write{Now(), service, characteristic, bytes, withResponse});
    if (!p->Linked || !p->Unit) return;
    const int interval = _options.ConnectionIntervalMs;
    int64_t start = std::max(Now(), p->LinkFreeAtMs);
    // With 15 ms intervals and a free link, a write with response at 100 is read at 130. A write
    // without response at 110 waits for that and is read at 145.
    int64_t readAt = start + (withResponse ? 2 : 1) * interval;
    p->LinkFreeAtMs = readAt;
    int generation = p->LinkGeneration;
    Schedule(static_cast<int>(readAt - Now()), [this, address, bytes, generation, readAt] {
        auto& peripheral = Get(address);
        if (!peripheral.Linked || peripheral.LinkGeneration != generation) return;
        auto& unit = *peripheral.Unit;
        // Taken before OnWrite so that only a write that itself causes the loss schedules a drop,
        // and later writes do not schedule another.
        bool wasLost = unit.IsLinkLost();
        auto answer = unit.OnWrite(bytes);
        SendNotifications(peripheral, answer, readAt);
        auto late = unit.TakeLateNotifications();
        if (!late.empty()) {
            // The held-back answers join the link's queue only when the delay ends, so with the
            // defaults the first arrives at least 6015 ms after the write was handled.
            Schedule(_options.LateReplyDelayMs, [this, address, late] {
                auto* again = Find(address);
                if (again && again->Linked) SendNotifications(*again, late, Now());
            });
        }
        if (!wasLost && unit.IsLinkLost()) {
            // SendNotifications has already moved LinkFreeAtMs past the answers, so they arrive
            // before the link goes. Two answers to a write read at 130 come at 145 and 160, and
            // the drop follows at 175.
            int64_t dropAt = std::max(Now(), peripheral.LinkFreeAtMs) + _options.ConnectionIntervalMs;
            Schedule(static_cast<int>(dropAt - Now()), [this, address, generation] {
                auto& lost = Get(address);
                if (lost.LinkGeneration == generation) Unlink(lost, true);
            });
        }
    });
}

void EmulatedBleCentral::SendNotifications(Peripheral& p, const std::vector<std::vector<uint8_t>>& notifications,
                                           int64_t fromMs) {
    // Starts from the latest of the three times, so nothing overtakes queued traffic or is planned
    // in the past when a frame ran late.
    int64_t at = std::max({fromMs, p.LinkFreeAtMs, Now()});
    for (const auto& bytes : notifications) {
        at += _options.ConnectionIntervalMs;
        std::string address = p.Address;
        int generation = p.LinkGeneration;
        Schedule(static_cast<int>(at - Now()), [this, address, generation, bytes] { Deliver(address, generation, bytes); });
    }
    // Holds the time of the last notification, so the next write or notification starts after it.
    // An empty list never moves it back.
    p.LinkFreeAtMs = at;
}

void EmulatedBleCentral::Deliver(const std::string& address, int generation, const std::vector<uint8_t>& bytes) {
    auto* p = Find(address);
    if (!p || !p->Linked || p->LinkGeneration != generation) return;
    // Copy: a callback may subscribe again or drop the link.
    auto callbacks = p->DataCallbacks;
    auto on = p->NotificationsOn;
    for (auto& [characteristic, callback] : callbacks) {
        // A notification names no characteristic, so it goes to the callback of each one switched
        // on. Looking up a missing entry adds false to the local copy only.
        if (on[characteristic] && callback) callback(address, characteristic, bytes);
    }
}

void EmulatedBleCentral::DisconnectAll() {
    ++_disconnectAllCalls;
    for (const auto& address : _order) {
        auto& p = _peripherals[address];
        if (!p.Linked) {
            ++p.LinkGeneration;  // a pending connection is given up
            continue;
        }
        Unlink(p, false);
        // The links are already down here; the reports follow an interval later, one for each
        // device that was linked.
        Schedule(_options.ConnectionIntervalMs, [this, address] {
            if (_disconnected) _disconnected(address);
        });
    }
}

}  // namespace BleEmulation
