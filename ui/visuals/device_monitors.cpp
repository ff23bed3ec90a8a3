/*
 * Loads the card style sheet once for the pair and binds one card to each unit model found at
 * construction.
 */
#include "ui/visuals/device_monitors.h"

#include "device/units/devices.h"
#include "platform/core/log.h"
#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"

using namespace platform::ui;

DeviceMonitors::DeviceMonitors() {
    AddStyleSheet(StyleSheet::Load(DeviceMonitor::StyleResource));
    AddToClassList("device-monitors");
    Devices* devices = Devices::Instance();
    if (!devices) {
        platform::Log::Warning("ui.visuals.monitors", "no unit models yet: the unit cards stay empty");
        return;
    }
    // Passing false keeps the cards from loading the sheet again, since this parent already
    // carries it.
    _s = new DeviceMonitor(DeviceStatus::OK, "S", devices->AOS(), false);
    _m = new DeviceMonitor(DeviceStatus::OK, "M", devices->AOM(), false);
    Add(_s);
    Add(_m);
}

void DeviceMonitors::RegisterMarkup() { Markup::Register<DeviceMonitors>("DeviceMonitors"); }
