#pragma once
// Registers the chart, the histogram and the sine graph with the markup loader (once; later calls
// do nothing).
void RegisterChartsMarkup();
