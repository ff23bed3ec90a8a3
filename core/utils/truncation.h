#pragma once
#include <cstdint>

namespace Libraries {

// Truncation toward zero that stays defined for every double: not-a-number gives 0, values past
// the int range give its ends. The raw pairs and wire values it takes are integers in range, so
// this only guards bad input.
inline int32_t TruncateToInt32(double v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

}  // namespace Libraries
