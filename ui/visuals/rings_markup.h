#pragma once
// Markup forms of the rings, the progress gauges and the measuring-information template (with
// the unit widgets the template holds). Safe to call more than once.
void RegisterRingsMarkup();
