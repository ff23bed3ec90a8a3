#pragma once
// The top bar's pair of unit cards: the stationary unit "S", then the movable unit "M".
#include "platform/qt/element.h"
#include "ui/visuals/device_monitor.h"

class DeviceMonitors : public platform::ui::Element {
public:
    // Built from Devices::Instance(); without one the pair stays empty.
    DeviceMonitors();

    DeviceMonitor* S() const { return _s; }
    DeviceMonitor* M() const { return _m; }

    static void RegisterMarkup();

private:
    DeviceMonitor* _s = nullptr;
    DeviceMonitor* _m = nullptr;
};
