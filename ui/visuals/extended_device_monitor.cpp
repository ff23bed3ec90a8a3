/*
 * Shows a unit's status, type, address, firmware version and battery from values handed in by the
 * owner, with no unit model or reaction behind it. The constructor stores the values, builds the
 * elements and applies status and type through the same helpers the setters use. Each setter skips
 * an unchanged value, otherwise stores it and updates the element that shows it. Markup attributes
 * go through those setters too.
 */
#include "ui/visuals/extended_device_monitor.h"

#include <algorithm>

#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/unit_visuals_math.h"

using namespace platform::ui;

namespace {
// ApplyStatusClass clears old classes by walking this list, so a new status must be added here as
// well, or its class would stay on the card after a change.
constexpr DeviceStatus ALL_STATUSES[] = {DeviceStatus::OK, DeviceStatus::WARNING, DeviceStatus::ERROR,
                                         DeviceStatus::UNCONNECTED};
}

ExtendedDeviceMonitor::ExtendedDeviceMonitor(DeviceStatus status, AoDeviceType deviceType,
                                             const QString& firmwareVersion, const QString& address,
                                             float batteryChargeRate, bool preloadStyles)
    : _status(status),
      _deviceType(deviceType),
      _firmwareVersion(firmwareVersion),
      _address(address),
      _batteryChargeRate(std::clamp(batteryChargeRate, 0.0f, 1.0f)) {
    if (preloadStyles) {
        AddStyleSheet(StyleSheet::Load(StyleResource));
        AddStyleSheet(StyleSheet::Load(ExtendedStyleResource));
    }
    _nameIcon = new ::Triangle(13, 13);
    _nameIcon->AddToClassList("device-monitor-status-name__icon");
    _nameLabel = new Label();
    _nameLabel->AddToClassList("device-monitor__name");
    _addressLabel = new Label(_address);
    _addressLabel->AddToClassList("device-monitor__address");
    _firmwareLabel = new Label(_firmwareVersion);
    _firmwareLabel->AddToClassList("device-monitor__firmware");
    _batteryIcon = new BatteryIcon(_batteryChargeRate, BatteryIcon::StyleResource);
    _batteryIcon->AddToClassList("device-monitor__battery");
    Add(_nameIcon);
    Add(_nameLabel);
    Add(_addressLabel);
    Add(_firmwareLabel);
    Add(_batteryIcon);
    AddToClassList("device-monitor");
    AddToClassList("device-monitor--angle-disabled");
    // Both helpers read the stored fields; ApplyDeviceType also needs the icon and name label to
    // exist, so it cannot move above their creation.
    ApplyStatusClass();
    ApplyDeviceType();
}

// Removes every status class before adding one, so the caller need not know the previous status
// and two looks never mix. A value outside the enumeration gets the ok look here, whereas
// DeviceMonitor throws for it.
void ExtendedDeviceMonitor::ApplyStatusClass() {
    for (auto s : ALL_STATUSES) RemoveFromClassList(DeviceStatusClass(s));
    const char* cls = DeviceStatusClass(_status);
    AddToClassList(cls ? cls : DeviceStatusClass(DeviceStatus::OK));
}

// Only Aos gets the S colour; Both and any other value take the M colour, so for them the name
// text is what tells the types apart.
void ExtendedDeviceMonitor::ApplyDeviceType() {
    _nameIcon->SetFill(_deviceType == AoDeviceType::Aos ? DeviceIndicatorCircular::COLOR_S
                                                        : DeviceIndicatorCircular::COLOR_M);
    _nameLabel->SetText(FormatDeviceTypeName(_deviceType));
}

void ExtendedDeviceMonitor::SetStatus(DeviceStatus status) {
    if (status == _status) return;
    _status = status;
    ApplyStatusClass();
}

void ExtendedDeviceMonitor::SetDeviceType(AoDeviceType type) {
    if (type == _deviceType) return;
    _deviceType = type;
    ApplyDeviceType();
}

void ExtendedDeviceMonitor::SetFirmwareVersion(const QString& version) {
    if (version == _firmwareVersion) return;
    _firmwareVersion = version;
    _firmwareLabel->SetText(version);
}

void ExtendedDeviceMonitor::SetAddress(const QString& address) {
    if (address == _address) return;
    _address = address;
    _addressLabel->SetText(address);
}

void ExtendedDeviceMonitor::SetBatteryChargeRate(float rate) {
    // Compared with the last stored rate, so a slow drift made of tiny steps is still shown once
    // it adds up to a visible difference.
    if (Visuals::ApproximatelyEqual(_batteryChargeRate, rate)) return;
    // The clamp keeps the stored rate within 0 to 1: 1.5 is stored and shown as 1.0, -0.2 as 0.
    _batteryChargeRate = std::clamp(rate, 0.0f, 1.0f);
    _batteryIcon->SetChargeRate(_batteryChargeRate);
}

QString ExtendedDeviceMonitor::FormatDeviceTypeName(AoDeviceType type) {
    switch (type) {
        case AoDeviceType::Aom:
        case AoDeviceType::Aos:
        case AoDeviceType::Both: return QString::fromLatin1(AoDeviceTypeName(type)).toUpper();
    }
    // A number outside the named types is shown as itself, so a value of 7 gives "7".
    return QString::number(static_cast<int32_t>(type));
}

void ExtendedDeviceMonitor::RegisterMarkup() {
    // The attributes are applied to a card that is already built. One that yields no value leaves
    // the card's current setting alone, and the battery rate is clamped by its setter.
    Markup::Register<ExtendedDeviceMonitor>(
        "ExtendedDeviceMonitor", [](ExtendedDeviceMonitor& m, const MarkupAttributes& a) {
            if (auto v = a.Enum<DeviceStatus>("status", {{"OK", DeviceStatus::OK},
                                                         {"WARNING", DeviceStatus::WARNING},
                                                         {"ERROR", DeviceStatus::ERROR},
                                                         {"UNCONNECTED", DeviceStatus::UNCONNECTED}})) {
                m.SetStatus(*v);
            }
            if (auto v = a.Enum<AoDeviceType>(
                    "device-type",
                    {{"Aom", AoDeviceType::Aom}, {"Aos", AoDeviceType::Aos}, {"Both", AoDeviceType::Both}})) {
                m.SetDeviceType(*v);
            }
            if (auto v = a.String("firmware-version")) m.SetFirmwareVersion(*v);
            if (auto v = a.String("address")) m.SetAddress(*v);
            if (auto v = a.Float("battery")) m.SetBatteryChargeRate(*v);
        });
}
