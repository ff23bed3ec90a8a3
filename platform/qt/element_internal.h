#pragma once
// What the element layer's own sources (element*.cpp) share; not for users of Element.
#include <cstddef>
#include <functional>

#include "platform/qt/style_types.h"

class QWidget;

namespace platform::ui {
class Element;
}

namespace platform::ui::element_internal {

// The slot of a property in the per-property arrays.
inline size_t Ix(StyleProp p) { return static_cast<size_t>(p); }

// Calls fn for the first elements below w, looking through widgets that are not elements.
void ForEachElementBelow(QWidget* w, const std::function<void(Element*)>& fn);

}  // namespace platform::ui::element_internal
