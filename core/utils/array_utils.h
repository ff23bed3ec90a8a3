#pragma once
#include <vector>

namespace Libraries {

struct ArrayUtils {
    // Gives the array exactly size default elements when its length differs; otherwise leaves it
    // alone, so per-frame buffers are reused.
    template <class T>
    static void EnsureSize(std::vector<T>& array, int size) {
        if (static_cast<int>(array.size()) == size) return;
        array = std::vector<T>(static_cast<size_t>(size < 0 ? 0 : size));
    }
};

}  // namespace Libraries
