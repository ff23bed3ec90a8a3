/*
 * Drives QtBluetooth as a Bluetooth LE central: a scan fills _seen, a connection adds a Link to
 * _links, and the Link holds its controller, service objects and subscriptions. Qt signals look
 * their Link up by address, change it, and pass results to the caller's callbacks through Deliver.
 * A link moves in a fixed order: connected, services discovered, details of a service discovered,
 * notification descriptor written. EnableSubscriptions runs again as these steps complete and
 * takes each subscription as far as the link's state allows.
 */
#include "platform/qt/ble/qt_ble_central.h"

#include <QBluetoothLocalDevice>
#include <QByteArray>
#include <QCoreApplication>

#include "device/link/transport/bluetooth_service.h"
#include "platform/core/frame_loop.h"
#include "platform/core/log.h"

namespace platform::ble {

namespace {

constexpr const char* LOG_CATEGORY = "platform.qt.ble";

void Warn(const std::string& text) { platform::Log::Warning(LOG_CATEGORY, text); }
void Info(const std::string& text) { platform::Log::Info(LOG_CATEGORY, text); }

}  // namespace

QtBleCentral::QtBleCentral(QObject* parent) : QObject(parent) {}

QtBleCentral::~QtBleCentral() {
    // Callbacks already queued on the frame loop hold only a weak reference to _alive. Letting go
    // of it first turns them into no-ops, since many of them capture this.
    _alive.reset();
    // Our members go before QObject deletes its children: cut the children off first.
    for (auto& [address, link] : _links) {
        // The QPointers read null for objects that Qt has already deleted, so nothing is deleted
        // twice. The signals are disconnected before each delete because their lambdas would use
        // _links while it is being torn down.
        for (auto& [key, service] : link->Services) {
            if (service) {
                QObject::disconnect(service, nullptr, this, nullptr);
                delete service;
            }
        }
        if (link->Controller) {
            QObject::disconnect(link->Controller, nullptr, this, nullptr);
            delete link->Controller;
        }
    }
    if (_agent) {
        QObject::disconnect(_agent, nullptr, this, nullptr);
        delete _agent;
    }
}

// The first obstacle found decides the text, from no adapter at all to one that is present but
// switched off. An empty string means the adapter can be used, and Initialize relies on that.
std::string QtBleCentral::AdapterProblem() {
    if (QBluetoothLocalDevice::allDevices().isEmpty()) return "No Bluetooth adapter found";
    QBluetoothLocalDevice local;
    if (!local.isValid()) return "The Bluetooth adapter cannot be used";
    if (local.hostMode() == QBluetoothLocalDevice::HostPoweredOff) return "The Bluetooth adapter is switched off";
    return {};
}

// The value inside _alive is never read, only whether its owner still exists. If a callback is
// queued and the central is destroyed before the next frame, expired() is true there and fn is
// skipped. With no current frame loop fn runs inside this call, so callers must have finished
// changing their own state first.
void QtBleCentral::Deliver(std::function<void()> fn) {
    std::weak_ptr<int> alive = _alive;
    auto guarded = [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    };
    if (auto* loop = platform::FrameLoop::TryCurrent()) {
        loop->Post(std::move(guarded));
    } else {
        guarded();
    }
}

// One spelling for each UUID, lower case and without braces. The map of services is filled and
// searched with this key, so a UUID parsed from the caller's text meets the one Qt discovered
// whatever its letter case.
QString QtBleCentral::KeyOf(const QBluetoothUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toLower(); }

std::string QtBleCentral::AddressOf(const QBluetoothDeviceInfo& info) {
    // Some platforms hide the address and give a device identifier instead.
    if (!info.address().isNull()) return info.address().toString().toStdString();
    // This identifier then serves as the address throughout: it is the key of _seen,
    // _advertisedRssi and _links, and the text the caller hands back to connect.
    return info.deviceUuid().toString(QUuid::WithoutBraces).toStdString();
}

// The pointer is valid only until DropLink erases the entry. That is why the signal lambdas
// capture the address and search again instead of keeping a Link pointer.
QtBleCentral::Link* QtBleCentral::FindLink(const std::string& address) {
    auto it = _links.find(address);
    return it == _links.end() ? nullptr : it->second.get();
}

void QtBleCentral::DropLink(const std::string& address) {
    auto it = _links.find(address);
    if (it == _links.end()) return;
    // The link leaves the map before its Qt objects are let go, so a signal that still arrives
    // finds no link and returns early.
    auto link = std::move(it->second);
    _links.erase(it);
    for (auto& [key, service] : link->Services) {
        // This runs inside signals of the controller itself, such as disconnected, where deleting
        // the sender at once would pull it from under its own call. deleteLater waits for the
        // event loop.
        if (service) service->deleteLater();
    }
    if (link->Controller) link->Controller->deleteLater();
}

void QtBleCentral::Initialize(ReadyCallback ready, ErrorCallback error) {
    // The adapter is examined now but the outcome is reported through Deliver, so with a frame
    // loop neither callback runs before Initialize has returned.
    std::string problem = AdapterProblem();
    Deliver([problem, ready, error] {
        if (problem.empty()) {
            if (ready) ready();
        } else if (error) {
            error(problem);
        }
    });
}

void QtBleCentral::ScanForPeripherals(FoundCallback found, bool clearReportedDevices) {
    // The queued reports read _found when they run, so a report still waiting from an earlier scan
    // goes to the newest callback.
    _found = std::move(found);
    // Clears only the device descriptions; the signal strengths in _advertisedRssi stay, and
    // ReadRssi can still answer from them.
    if (clearReportedDevices) _seen.clear();
    // The agent is made once and kept, so its signals are connected a single time. Connecting them
    // on each scan would report every device several times.
    if (!_agent) {
        _agent = new QBluetoothDeviceDiscoveryAgent(this);
        // Zero means no time limit: the scan goes on until StopScan or the next ScanForPeripherals
        // stops it.
        _agent->setLowEnergyDiscoveryTimeout(0);
        connect(_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, [this](const QBluetoothDeviceInfo& info) {
            std::string address = AddressOf(info);
            // Keeps the whole description, not just the address, because ConnectToPeripheral
            // builds its controller from it.
            _seen[address] = info;
            // A strength of 0 counts as no reading and must not overwrite a real one: after -60
            // and then 0, the map still holds -60.
            if (info.rssi() != 0) _advertisedRssi[address] = info.rssi();
            std::string name = info.name().toStdString();
            Deliver([this, address, name] {
                if (_found) _found(address, name);
            });
        });
        connect(_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields fields) {
                    if (fields.testFlag(QBluetoothDeviceInfo::Field::RSSI) && info.rssi() != 0) {
                        _advertisedRssi[AddressOf(info)] = info.rssi();
                    }
                });
        connect(_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                [this](QBluetoothDeviceDiscoveryAgent::Error) {
                    Warn("Bluetooth LE scan failed: " + _agent->errorString().toStdString());
                });
    }
    // A running scan is stopped and started afresh, so that devices found earlier can be reported
    // again to the new callback.
    if (_agent->isActive()) _agent->stop();
    _agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void QtBleCentral::StopScan() {
    if (_agent && _agent->isActive()) _agent->stop();
}

void QtBleCentral::ConnectToPeripheral(const std::string& address, AddressCallback connected,
                                       AddressCallback disconnected, FailedCallback failed) {
    // These two callbacks are shared by all links: connecting to a second unit replaces them for
    // the first one too, and the address argument tells the units apart. The failure callback is
    // kept per link.
    _connected = std::move(connected);
    _disconnected = std::move(disconnected);
    // One link per address. A repeated request makes no second controller; it takes over the
    // failure callback, and if the link already stands it reports connected again.
    if (auto* existing = FindLink(address)) {
        existing->Failed = failed;
        if (existing->Linked) {
            Deliver([this, address] {
                if (_connected) _connected(address);
            });
        }
        return;  // a connection under way reports when it is linked
    }

    QBluetoothDeviceInfo info;
    auto seen = _seen.find(address);
    if (seen != _seen.end()) {
        info = seen->second;
    } else {
        // For an address not seen in a scan, for example one remembered by the caller, a minimal
        // description is built from the text. It has to be marked as low energy, as a scan result
        // would be.
        info = QBluetoothDeviceInfo(QBluetoothAddress(QString::fromStdString(address)), QString(), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    auto link = std::make_unique<Link>();
    link->Address = address;
    link->Failed = failed;
    QLowEnergyController* controller = QLowEnergyController::createCentral(info, this);
    link->Controller = controller;
    // The link must be in the map before connectToDevice, because each signal handler looks it up
    // there and ignores signals for an address it cannot find.
    _links[address] = std::move(link);

    // Every signal is connected before connectToDevice: without an adapter the error comes at once,
    // from inside connectToDevice.
    connect(controller, &QLowEnergyController::connected, this, [this, address] {
        auto* l = FindLink(address);
        if (!l) return;
        l->Linked = true;
        // The caller learns of the link before its services are known. It may subscribe straight
        // away: EnableSubscriptions holds such requests back until discoveryFinished has set
        // ServicesDiscovered.
        Deliver([this, address] {
            if (_connected) _connected(address);
        });
        l->Controller->discoverServices();
    });
    connect(controller, &QLowEnergyController::discoveryFinished, this, [this, address] {
        auto* l = FindLink(address);
        if (!l) return;
        l->ServicesDiscovered = true;
        EnableSubscriptions(*l);
    });
    connect(controller, &QLowEnergyController::disconnected, this, [this, address] {
        auto* l = FindLink(address);
        if (!l) return;
        // Both values are copied out first, since DropLink destroys the Link. Whether it was ever
        // linked decides the report: a disconnection if so, a failed connection if not.
        bool wasLinked = l->Linked;
        FailedCallback onFailed = l->Failed;
        DropLink(address);
        if (wasLinked) {
            Deliver([this, address] {
                if (_disconnected) _disconnected(address);
            });
        } else {
            Deliver([onFailed, address] {
                if (onFailed) onFailed(address, "The link could not be established");
            });
        }
    });
    connect(controller, &QLowEnergyController::errorOccurred, this, [this, address](QLowEnergyController::Error) {
        auto* l = FindLink(address);
        if (!l) return;
        std::string text = l->Controller ? l->Controller->errorString().toStdString() : std::string("unknown error");
        if (l->Linked) {
            Warn("Link to " + address + ": " + text);  // the disconnection follows
            return;
        }
        FailedCallback onFailed = l->Failed;
        // With the link gone, a disconnected signal that follows this error finds nothing, so the
        // failure is reported once and not twice.
        DropLink(address);
        Deliver([onFailed, address, text] {
            if (onFailed) onFailed(address, text);
        });
    });
    connect(controller, &QLowEnergyController::mtuChanged, this,
            [address](int mtu) { Info("MTU of " + address + " is now " + std::to_string(mtu)); });
    controller->connectToDevice();
}

void QtBleCentral::RequestMtu(const std::string& address, int mtu, MtuCallback changed, FailedCallback failed) {
    auto* link = FindLink(address);
    if (!link || !link->Linked || !link->Controller) {
        Deliver([failed, address] {
            if (failed) failed(address, "not connected");
        });
        return;
    }
    // Qt 6.4 negotiates the MTU itself and offers no request: answer with what it negotiated.
    int negotiated = link->Controller->mtu();
    Info("MTU " + std::to_string(mtu) + " asked of " + address + "; the stack negotiated " + std::to_string(negotiated));
    Deliver([changed, address, negotiated] {
        if (changed) changed(address, negotiated);
    });
}

void QtBleCentral::ReadRssi(const std::string& address, RssiCallback rssi, FailedCallback failed) {
    // Qt 6.4 cannot read the signal strength of a linked device: the last advertised one stands in.
    auto known = _advertisedRssi.find(address);
    if (known == _advertisedRssi.end()) {
        Deliver([failed, address] {
            if (failed) failed(address, "no signal strength known");
        });
        return;
    }
    int value = known->second;
    Deliver([rssi, address, value] {
        if (rssi) rssi(address, value);
    });
}

QLowEnergyService* QtBleCentral::ServiceOf(Link& link, const QBluetoothUuid& uuid) {
    QString key = KeyOf(uuid);
    auto it = link.Services.find(key);
    // An entry whose QPointer has turned null counts as missing, and a new service object is made
    // for it.
    if (it != link.Services.end() && it->second) return it->second;
    // Only meaningful after service discovery: before that the controller's list is incomplete,
    // and null would wrongly read as a service the unit does not offer. EnableSubscriptions checks
    // ServicesDiscovered for this reason.
    if (!link.Controller || !link.Controller->services().contains(uuid)) return nullptr;
    QLowEnergyService* service = link.Controller->createServiceObject(uuid, this);
    if (!service) return nullptr;
    link.Services[key] = service;
    std::string address = link.Address;
    connect(service, &QLowEnergyService::stateChanged, this, [this, address, service](QLowEnergyService::ServiceState state) {
        if (state == QLowEnergyService::RemoteServiceDiscovered) OnServiceReady(address, service);
    });
    connect(service, &QLowEnergyService::characteristicChanged, this,
            [this, address](const QLowEnergyCharacteristic& characteristic, const QByteArray& value) {
                auto* l = FindLink(address);
                if (!l) return;
                // Copied because the QByteArray belongs to the signal, while the callback runs on
                // a later frame.
                std::vector<uint8_t> bytes(value.begin(), value.end());
                for (const auto& s : l->Subscriptions) {
                    if (s.Characteristic != characteristic.uuid() || !s.Data) continue;
                    // The callback itself is copied too, so a queued notification stays
                    // deliverable when the subscription is replaced or the link dropped in the
                    // meantime.
                    DataCallback data = s.Data;
                    std::string text = s.CharacteristicText;
                    Deliver([data, address, text, bytes] { data(address, text, bytes); });
                }
            });
    connect(service, &QLowEnergyService::errorOccurred, this, [address](QLowEnergyService::ServiceError error) {
        Warn("Service of " + address + " reported error " + std::to_string(static_cast<int>(error)));
    });
    // Starts the second stage of discovery. The caller gets the service before its characteristics
    // are known; stateChanged, connected above, brings control back through OnServiceReady.
    service->discoverDetails();
    return service;
}

void QtBleCentral::OnServiceReady(const std::string& address, QLowEnergyService*) {
    if (auto* link = FindLink(address)) EnableSubscriptions(*link);
}

// Safe to repeat, as finished entries are skipped. For a first subscription, one pass creates the
// service object and leaves the entry open, and the pass from OnServiceReady finds the details and
// writes the descriptor.
void QtBleCentral::EnableSubscriptions(Link& link) {
    if (!link.ServicesDiscovered) return;
    for (auto& s : link.Subscriptions) {
        if (s.Enabled) continue;
        QLowEnergyService* service = ServiceOf(link, s.Service);
        if (!service) {
            Warn(link.Address + " does not offer the service " + KeyOf(s.Service).toStdString());
            s.Enabled = true;  // nothing to wait for
            continue;
        }
        if (service->state() != QLowEnergyService::RemoteServiceDiscovered) continue;  // details still coming
        QLowEnergyCharacteristic characteristic = service->characteristic(s.Characteristic);
        // Enabled means dealt with, not that notifications flow: it is also set when the
        // characteristic is missing or cannot notify, so that later passes do not repeat the
        // warning.
        s.Enabled = true;
        if (!characteristic.isValid()) {
            Warn(link.Address + " has no characteristic " + s.CharacteristicText);
            continue;
        }
        QLowEnergyDescriptor configuration = characteristic.clientCharacteristicConfiguration();
        if (!configuration.isValid()) {
            Warn("Characteristic " + s.CharacteristicText + " of " + link.Address + " cannot notify");
            continue;
        }
        // Notifications start only once the peer has this value in the client configuration
        // descriptor; listening to characteristicChanged alone brings nothing.
        service->writeDescriptor(configuration, QLowEnergyCharacteristic::CCCDEnableNotification);
    }
}

void QtBleCentral::SubscribeCharacteristic(const std::string& address, const std::string& service,
                                           const std::string& characteristic, DataCallback data) {
    auto* link = FindLink(address);
    if (!link || !link->Linked) {
        Warn("Cannot subscribe to " + address + ": not connected");
        return;
    }
    Subscription s;
    s.Service = QBluetoothUuid(QString::fromStdString(service));
    s.Characteristic = QBluetoothUuid(QString::fromStdString(characteristic));
    s.CharacteristicText = characteristic;
    s.Data = std::move(data);
    // One data callback per device and characteristic: a new one replaces the old.
    std::erase_if(link->Subscriptions, [&](const Subscription& old) { return old.Characteristic == s.Characteristic; });
    // The new entry starts with Enabled false, so the descriptor is written again even when it
    // replaces an older subscription.
    link->Subscriptions.push_back(std::move(s));
    EnableSubscriptions(*link);
}

void QtBleCentral::WriteCharacteristic(const std::string& address, const std::string& service,
                                       const std::string& characteristic, const std::vector<uint8_t>& bytes,
                                       bool withResponse) {
    auto* link = FindLink(address);
    if (!link || !link->Linked) {
        Warn("Cannot write to " + address + ": not connected");
        return;
    }
    // Service objects are created only on behalf of subscriptions, so a write needs an earlier
    // subscription in the same service whose details have arrived. Otherwise it is dropped with a
    // warning, and no callback tells the caller.
    auto it = link->Services.find(KeyOf(QBluetoothUuid(QString::fromStdString(service))));
    QLowEnergyService* svc = it == link->Services.end() ? nullptr : it->second.data();
    if (!svc || svc->state() != QLowEnergyService::RemoteServiceDiscovered) {
        Warn("Cannot write to " + address + ": its service is not discovered yet");
        return;
    }
    QLowEnergyCharacteristic ch = svc->characteristic(QBluetoothUuid(QString::fromStdString(characteristic)));
    if (!ch.isValid()) {
        Warn("Cannot write to " + address + ": no characteristic " + characteristic);
        return;
    }
    // This constructor copies the bytes, so the caller's vector may go as soon as the call
    // returns.
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    svc->writeCharacteristic(ch, data,
                             withResponse ? QLowEnergyService::WriteWithResponse : QLowEnergyService::WriteWithoutResponse);
}

void QtBleCentral::DisconnectAll() {
    // The addresses are copied first because disconnecting can lead to DropLink, which erases from
    // _links and would break a loop running over it.
    std::vector<std::string> addresses;
    for (auto& [address, link] : _links) addresses.push_back(address);
    for (const auto& address : addresses) {
        auto* link = FindLink(address);
        if (!link) continue;
        // Read before disconnectFromDevice, after which the Link may already be gone. Established
        // links stay in the map until their disconnected signal removes them and reports it.
        bool linked = link->Linked;
        if (link->Controller) link->Controller->disconnectFromDevice();
        // A connection still under way is given up: Qt ends it without a disconnected signal, and
        // a link left behind would make every later connect to that unit wait for it forever.
        if (!linked) DropLink(address);
    }
}

namespace {
// Qt objects must go while the application object still exists, not with the process-wide service.
void ReleaseQtBleCentral() { DeviceLink::BluetoothService::Instance().SetCentral(nullptr); }
}  // namespace

void InstallQtBleCentral() {
    DeviceLink::BluetoothService::Instance().SetCentral(std::make_shared<QtBleCentral>());
    // Qt runs this routine while the application object is being destroyed, which is the last
    // moment to let the central go.
    qAddPostRoutine(ReleaseQtBleCentral);
}

}  // namespace platform::ble
