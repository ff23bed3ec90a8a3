#pragma once
// A larger unit card with fixed values (status, unit type, firmware, address, battery) set from
// markup or code; it follows no model.
#include <QString>

#include "device/vocab/ao_device_type.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/visuals/battery_icon.h"
#include "ui/visuals/device_status.h"
#include "ui/visuals/triangle.h"

class ExtendedDeviceMonitor : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "DeviceMonitor";
    static constexpr const char* ExtendedStyleResource = "ExtendedDeviceMonitor";

    ExtendedDeviceMonitor() : ExtendedDeviceMonitor(DeviceStatus::OK, AoDeviceType::Aos, {}, {}, 1.0f, true) {}
    ExtendedDeviceMonitor(DeviceStatus status, AoDeviceType deviceType, const QString& firmwareVersion,
                          const QString& address, float batteryChargeRate, bool preloadStyles);

    DeviceStatus Status() const { return _status; }
    // A status outside the enumeration shows as ok.
    void SetStatus(DeviceStatus status);
    AoDeviceType DeviceType() const { return _deviceType; }
    void SetDeviceType(AoDeviceType type);
    const QString& FirmwareVersion() const { return _firmwareVersion; }
    void SetFirmwareVersion(const QString& version);
    const QString& Address() const { return _address; }
    void SetAddress(const QString& address);
    float BatteryChargeRate() const { return _batteryChargeRate; }
    // Clamped to [0, 1]; a value equal within rounding noise is ignored.
    void SetBatteryChargeRate(float rate);

    // The member name in upper case (AOS, AOM, BOTH); another value gives its number.
    static QString FormatDeviceTypeName(AoDeviceType type);

    ::Triangle* NameIcon() const { return _nameIcon; }
    platform::ui::Label* NameLabel() const { return _nameLabel; }
    platform::ui::Label* FirmwareLabel() const { return _firmwareLabel; }
    platform::ui::Label* AddressLabel() const { return _addressLabel; }
    BatteryIcon* Battery() const { return _batteryIcon; }

    static void RegisterMarkup();

private:
    void ApplyStatusClass();
    void ApplyDeviceType();

    DeviceStatus _status = DeviceStatus::OK;
    AoDeviceType _deviceType = AoDeviceType::Aos;
    QString _firmwareVersion;
    QString _address;
    float _batteryChargeRate = 1;
    ::Triangle* _nameIcon = nullptr;
    platform::ui::Label* _nameLabel = nullptr;
    platform::ui::Label* _firmwareLabel = nullptr;
    platform::ui::Label* _addressLabel = nullptr;
    BatteryIcon* _batteryIcon = nullptr;
};
