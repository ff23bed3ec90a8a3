#include "ui/visuals/unit_widgets_markup.h"

#include "ui/visuals/battery_icon.h"
#include "ui/visuals/bubble_track.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/degree_icon.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "ui/visuals/device_monitor.h"
#include "ui/visuals/device_monitors.h"
#include "ui/visuals/extended_device_monitor.h"
#include "ui/visuals/laser_position.h"
#include "ui/visuals/quality_connection.h"
#include "ui/visuals/triangle.h"

void RegisterUnitWidgetsMarkup() {
    static const bool registered = [] {
        DeviceIndicatorCircular::RegisterMarkup();
        Triangle::RegisterMarkup();
        CrosshairIcon::RegisterMarkup();
        DegreeIcon::RegisterMarkup();
        BatteryIcon::RegisterMarkup();
        QualityConnection::RegisterMarkup();
        DeviceMonitor::RegisterMarkup();
        DeviceMonitors::RegisterMarkup();
        ExtendedDeviceMonitor::RegisterMarkup();
        LaserPosition::RegisterMarkup();
        Lasers::RegisterMarkup();
        BubbleTrack::RegisterMarkup();
        DeviceMeasurementDataUI::RegisterMarkup();
        return true;
    }();
    (void)registered;
}
