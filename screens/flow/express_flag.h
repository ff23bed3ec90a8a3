#pragma once
// Whether the shortened express job runs: express mode sets it, the entry screens read it (they
// sit below express mode's own library).
namespace ExpressFlag {

bool IsEnabled();
void SetEnabled(bool enabled);

}  // namespace ExpressFlag
