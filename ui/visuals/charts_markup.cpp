#include "ui/visuals/charts_markup.h"

#include "ui/visuals/chart.h"

void RegisterChartsMarkup() {
    static const bool registered = [] {
        Chart::RegisterMarkup();
        return true;
    }();
    (void)registered;
}
