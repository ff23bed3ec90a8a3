/*
 * Keeps one process-wide switch that is off until set.
 */
#include "screens/flow/express_flag.h"

namespace ExpressFlag {
namespace {
bool enabledFlag = false;
}

bool IsEnabled() { return enabledFlag; }
void SetEnabled(bool enabled) { enabledFlag = enabled; }

}  // namespace ExpressFlag
