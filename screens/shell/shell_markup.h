#pragma once
// Registers the shell's controls (top bar and steps, settings rows, connection-lost modal) with
// the markup loader.
void RegisterShellMarkup();
