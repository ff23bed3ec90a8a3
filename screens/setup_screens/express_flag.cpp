/*
 * Keeps one process-wide switch, off at start, behind a getter and a setter.
 */
#include "screens/setup_screens/express_flag.h"

namespace ExpressService {
namespace {
bool enabledFlag = false;
}

bool IsEnabled() { return enabledFlag; }
void SetEnabled(bool enabled) { enabledFlag = enabled; }

}  // namespace ExpressService
