#pragma once
// What the element layer's own sources (element*.cpp) share; not for users of Element.
#include <cstddef>

#include "platform/qt/style_types.h"

namespace platform::ui::element_internal {

// The slot of a property in the per-property arrays.
inline size_t Ix(StyleProp p) { return static_cast<size_t>(p); }

}  // namespace platform::ui::element_internal
