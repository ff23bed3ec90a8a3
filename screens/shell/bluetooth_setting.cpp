/*
 * Builds a captioned list with one row per unit and keeps it current. BluetoothSetting turns the
 * two units into row data, and DeviceList throws its rows away and builds new ones on each update.
 * The constructor first shows the units as disconnected; a reaction then supplies the live
 * identity and connection state. A row label fetched earlier must not be kept across an update.
 */
#include "screens/shell/bluetooth_setting.h"

#include "ui/kit/plain_text.h"

#include "core/l10n/i18n.h"
#include "core/log.h"
#include "device/units/device.h"
#include "device/units/devices.h"

using platform::ui::Element;
using platform::ui::Label;

DeviceList::DeviceList(const QString& name, const std::vector<Device>& devices, bool disableConnectionStatus,
                       const QString& styleRes)
    : CustomElement(styleRes) {
    AddToClassList(StyleDeviceList);
    _caption = new Label(name);
    _caption->AddToClassList(StyleDeviceListCaption);
    HierarchyAdd(_caption);
    _list = new Element();
    HierarchyAdd(_list);
    UpdateList(devices, disableConnectionStatus);
}

void DeviceList::UpdateList(const std::vector<Device>& devices, bool disableConnectionStatus) {
    _list->Clear();
    const QString disconnected =
        QString::fromStdString(Internationalization::I18n::Current().settings.bluetooth.StatusDisconnected);
    for (const auto& device : devices) {
        auto* row = new Element();
        row->AddToClassList(StyleDevice);
        // What a unit reports about itself is shown as plain text.
        auto* name = new Label();
        PlainText::Show(name, device.Name);
        row->HierarchyAdd(name);
        auto* address = new Label();
        PlainText::Show(address, device.Address);
        address->AddToClassList(StyleDeviceAddress);
        row->HierarchyAdd(address);
        // A connected unit without a firmware version gets an empty status text, not the
        // disconnected one.
        auto* status = new Label(device.Connected ? device.FirmwareVersion.value_or(QString()) : disconnected);
        status->AddToClassList(StyleDeviceStatus);
        status->EnableInClassList(StyleDeviceStatusConnected, device.Connected);
        // Hidden but keeping its place.
        if (disableConnectionStatus) status->Style().SetOpacity(0);
        // The order of adding is name, address, status, which puts the status at index 2, where
        // StatusOf looks for it.
        row->HierarchyAdd(status);
        _list->Add(row);
    }
}

Label* DeviceList::StatusOf(int row) const {
    if (row < 0 || row >= _list->ChildCount()) return nullptr;
    auto* element = _list->ChildAt(row);
    return element->ChildCount() > 2 ? dynamic_cast<Label*>(element->ChildAt(2)) : nullptr;
}

namespace {
QString ToQ(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

BluetoothSetting::BluetoothSetting(const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList(StyleBluetoothSetting);
    auto* devices = ::Devices::Instance();
    std::vector<DeviceList::Device> rows;
    if (devices) {
        // The reaction below lists the units in this same order, so row 0 stays AOM and row 1
        // stays AOS.
        for (auto* unit : {&devices->AOM(), &devices->AOS()}) {
            rows.push_back({ToQ(unit->FormattedType()), ToQ(unit->FormattedAddress()), false, std::nullopt});
        }
    } else {
        Libraries::Log::Warning("screens.shell.settings", "The units list is built without the unit model");
    }
    _myDevices = new DeviceList(ToQ(Internationalization::I18n::Current().settings.bluetooth.MyDevicesLbl), rows, false,
                                StyleResource);
    HierarchyAdd(_myDevices);
    // Without the unit model there is nothing to observe: the caption stays above an empty list
    // and no reaction is set.
    if (!devices) return;
    // The units are read inside the lambda so that the reaction depends on them and runs again
    // when they change.
    _reaction = platform::Autorun(devices->Lifetime(), [this, devices] {
        std::vector<DeviceList::Device> current;
        for (auto* unit : {&devices->AOM(), &devices->AOS()}) {
            // Identity and firmware share the address column here, so the version field stays
            // empty and a connected row differs by its blank status and its connected class.
            current.push_back({ToQ(unit->FormattedType()), ToQ(unit->FormattedIDAndFirmware()), unit->IsConnected(), std::nullopt});
        }
        _myDevices->UpdateList(current, false);
    });
}

BluetoothSetting::~BluetoothSetting() {
    // The lambda captures this, so it has to be stopped before the widget goes.
    if (_reaction) _reaction();
}
