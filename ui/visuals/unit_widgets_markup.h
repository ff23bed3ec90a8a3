#pragma once
// Registers the unit widgets (indicators, icons, monitors, laser positions, the unit data panel)
// with the markup loader (once; later calls do nothing).
void RegisterUnitWidgetsMarkup();
