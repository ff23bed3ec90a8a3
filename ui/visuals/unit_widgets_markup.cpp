/*
 * Runs the widgets' own RegisterMarkup functions from the initialiser of a function-local static,
 * which C++ executes once even if several threads make the first call.
 */
#include "ui/visuals/unit_widgets_markup.h"

#include "ui/visuals/battery_icon.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/degree_icon.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/quality_connection.h"
#include "ui/visuals/triangle.h"

void RegisterUnitWidgetsMarkup() {
    // The returned true only gives the static a value to hold.
    static const bool registered = [] {
        DeviceIndicatorCircular::RegisterMarkup();
        Triangle::RegisterMarkup();
        CrosshairIcon::RegisterMarkup();
        DegreeIcon::RegisterMarkup();
        BatteryIcon::RegisterMarkup();
        QualityConnection::RegisterMarkup();
        return true;
    }();
    (void)registered;
}
