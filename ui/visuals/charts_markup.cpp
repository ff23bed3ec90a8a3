#include "ui/visuals/charts_markup.h"

#include "ui/visuals/chart.h"
#include "ui/visuals/histogram.h"

void RegisterChartsMarkup() {
    static const bool registered = [] {
        Chart::RegisterMarkup();
        Histogram::RegisterMarkup();
        return true;
    }();
    (void)registered;
}
