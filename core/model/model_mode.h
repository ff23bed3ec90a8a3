#pragma once

namespace Libraries {

// Normal: the persistent models read and write their files. Demo: they start from their defaults
// and touch no file, so the stored job comes back untouched when the demo ends.
enum class ModelMode { Normal = 0, Demo = 1 };

}  // namespace Libraries
