#pragma once
// Registers the kit's controls with the markup loader (once; later calls do nothing).
void RegisterKitMarkup();
