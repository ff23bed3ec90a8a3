/*
 * Makes the ring and gauge elements creatable from markup by running their registrations once,
 * however often callers ask.
 */
#include "ui/visuals/rings_markup.h"

#include "platform/qt/markup.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/progress_rings.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/radial_tick_sweep.h"
#include "ui/visuals/unit_widgets_markup.h"

void RegisterRingsMarkup() {
    // The initialiser of a local static runs at the first call only, even when threads race, so
    // later calls register nothing again.
    static const bool registered = [] {
        RegisterUnitWidgetsMarkup();
        RadialTickSegmented::RegisterMarkup();
        RadialSector::RegisterMarkup();
        RadialTickSweep::RegisterMarkup();
        RadialTicks::RegisterMarkup();
        RadialProgress::RegisterMarkup();
        SemiCircularProgressBar::RegisterMarkup();
        platform::ui::Markup::Register<MeasuringInformationUI>("MeasuringInformationUI");
        return true;
    }();
    (void)registered;
}
