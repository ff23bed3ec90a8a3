/*
 * Makes the chart elements available to markup through a function-local static, whose initialiser
 * runs on the first call only.
 */
#include "ui/visuals/charts_markup.h"

#include "ui/visuals/chart.h"
#include "ui/visuals/histogram.h"
#include "ui/visuals/sine_graph_element.h"

void RegisterChartsMarkup() {
    static const bool registered = [] {
        Chart::RegisterMarkup();
        Histogram::RegisterMarkup();
        SineGraphElement::RegisterMarkup();
        return true;
    }();
    (void)registered;
}
