#pragma once
// Registers the shell's controls (side bar, top bar and steps, settings rows, connection-lost
// modal) with the markup loader; RegisterKitMarkup calls it.
void RegisterShellMarkup();
