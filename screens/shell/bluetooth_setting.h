#pragma once
// The units list of the settings modal: one row per unit with its name, its identity and its
// connection state, rebuilt whenever the unit model changes.
#include <QString>
#include <optional>
#include <vector>

#include "platform/core/reactive.h"
#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"

class DeviceList : public CustomElement {
public:
    static constexpr const char* StyleDeviceList = "bluetooth-setting-device-list";
    static constexpr const char* StyleDeviceListCaption = "bluetooth-setting-device-list__caption";
    static constexpr const char* StyleDevice = "bluetooth-setting-device";
    static constexpr const char* StyleDeviceAddress = "bluetooth-setting-device__address";
    static constexpr const char* StyleDeviceStatus = "bluetooth-setting-device__status";
    static constexpr const char* StyleDeviceStatusConnected = "bluetooth-setting-device__status--connected";

    // One row of the list.
    struct Device {
        QString Name;
        QString Address;
        bool Connected = false;
        std::optional<QString> FirmwareVersion;
    };

    DeviceList(const QString& name, const std::vector<Device>& devices, bool disableConnectionStatus,
               const QString& styleRes);

    void UpdateList(const std::vector<Device>& devices, bool disableConnectionStatus);

    platform::ui::Label* Caption() const { return _caption; }
    platform::ui::Element* List() const { return _list; }
    // The status label of a row (its third label).
    platform::ui::Label* StatusOf(int row) const;

private:
    platform::ui::Label* _caption;
    platform::ui::Element* _list;
};

class BluetoothSetting : public CustomElement {
public:
    static constexpr const char* StyleResource = "BluetoothSetting";
    static constexpr const char* StyleBluetoothSetting = "bluetooth-setting";

    explicit BluetoothSetting(const QString& styleRes = StyleResource);
    ~BluetoothSetting() override;

    DeviceList* MyDevices() const { return _myDevices; }

private:
    DeviceList* _myDevices;
    platform::Unsubscribe _reaction;
};
