#pragma once
// Whether the shortened express job runs: the express screens set it, the entry screens read it.
namespace ExpressService {

bool IsEnabled();
void SetEnabled(bool enabled);

}  // namespace ExpressService
