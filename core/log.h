#pragma once
// The system's log function; the sink lives in the platform layer so that tasks can log too.
#include "platform/core/log.h"

namespace Libraries {
using platform::Log;
using platform::LogLevel;
using platform::LogLine;
}  // namespace Libraries
