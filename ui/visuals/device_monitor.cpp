/*
 * Builds a unit's card once and then lets a reaction on the unit model update its battery, link
 * bars and, for some cards, its status class. Both constructors settle which model the card reads
 * and then go through Build, which ends by binding. The status given at construction is never
 * changed; it decides whether the reaction may switch classes.
 */
#include "ui/visuals/device_monitor.h"

#include <stdexcept>
#include <tuple>

#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"
#include "ui/visuals/device_indicator_circular.h"

using namespace platform::ui;

const char* DeviceStatusClass(DeviceStatus status) {
    switch (status) {
        case DeviceStatus::OK: return "device-monitor--ok";
        case DeviceStatus::WARNING: return "device-monitor--warning";
        case DeviceStatus::ERROR: return "device-monitor--error";
        case DeviceStatus::UNCONNECTED: return "device-monitor--unconnected";
    }
    // Reached only by a number cast to the enumeration; the DeviceMonitor constructor uses this
    // null to reject such a status.
    return nullptr;
}

DeviceMonitor::DeviceMonitor()
    : _status(DeviceStatus::OK),
      _device(nullptr),
      _ownDevice(std::make_unique<Models::Device>(nullptr, AoDeviceType::Aos)) {
    // Set in the body because _device is declared, and so initialised, before _ownDevice.
    _device = _ownDevice.get();
    Build("S", true);
}

DeviceMonitor::DeviceMonitor(DeviceStatus status, const QString& name, Models::Device& device, bool preloadStyles)
    : _status(status), _device(&device) {
    // Checked before Build, which passes the class name on without testing it for null.
    if (DeviceStatusClass(status) == nullptr) throw std::out_of_range("status");
    Build(name, preloadStyles);
}

DeviceMonitor::~DeviceMonitor() { UnBindModel(); }

void DeviceMonitor::Build(const QString& name, bool preloadStyles) {
    if (preloadStyles) AddStyleSheet(StyleSheet::Load(StyleResource));
    AddToClassList("device-monitor");
    AddToClassList(name);
    AddToClassList(DeviceStatusClass(_status));
    AddToClassList("device-monitor--angle-disabled");

    _icon = new ::Triangle(13, 13);
    _icon->AddToClassList("device-monitor-status-name__icon");
    _icon->SetFill(_device->Type() == AoDeviceType::Aos ? DeviceIndicatorCircular::COLOR_S
                                                        : DeviceIndicatorCircular::COLOR_M);
    _name = new Label(name);
    _name->AddToClassList("device-monitor__name");
    _quality = new QualityConnection();
    _quality->AddToClassList("device-monitor-status-name__quality");
    _quality->SetLevel(_status == DeviceStatus::UNCONNECTED ? 0 : 4);
    // Untracked, so that a reaction which happens to build this card does not start to depend on
    // the battery value.
    _battery = new BatteryIcon(platform::Untracked([&] { return _device->Battery(); }), BatteryIcon::StyleResource);
    Add(_icon);
    Add(_name);
    Add(_quality);
    Add(_battery);
    // Bound last, as the effect writes to the battery and quality elements made above.
    BindModel();
}

void DeviceMonitor::BindModel() {
    using Observed = std::tuple<float, DeviceLink::BluetoothConnectionQulaity, bool>;
    platform::Lifetime& lifetime = _device->Lifetime() ? *_device->Lifetime() : _ownLifetime;
    Models::Device* device = _device;
    _unBind = platform::Reaction<Observed>(
        lifetime,
        [device] {
            return Observed{device->Battery(), device->ConnectionQuality(), device->IsConnected()};
        },
        [this](const Observed& v) {
            const auto& [battery, quality, connected] = v;
            _battery->SetChargeRate(battery);
            _quality->SetLevel(static_cast<unsigned>(quality));
            // _status is the status the card was built with, not the current one, so only cards
            // built as UNCONNECTED go on to switch their look.
            if (_status != DeviceStatus::UNCONNECTED) return;
            if (connected) {
                RemoveFromClassList("device-monitor--unconnected");
                AddToClassList("device-monitor--ok");
                _battery->SetEnabled(true);
            } else {
                RemoveFromClassList("device-monitor--ok");
                AddToClassList("device-monitor--unconnected");
                _battery->SetEnabled(true);
                // Overrides the rate set at the top of the effect: a unit last reporting 0.7 shows
                // 0 while disconnected, and 0.7 again when the effect runs after it reconnects.
                _battery->SetChargeRate(0);
            }
        });
}

void DeviceMonitor::UnBindModel() {
    if (!_unBind) return;
    auto unBind = std::move(_unBind);
    _unBind = nullptr;
    unBind();
}

void DeviceMonitor::RegisterMarkup() { Markup::Register<DeviceMonitor>("DeviceMonitor"); }
