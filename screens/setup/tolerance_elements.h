#pragma once
// What the standard cards and the GOST table build their trees with: a child of a class and a
// text of a class, each added to its parent's tree (the parent owns them), and the speed caption
// both headers show.
#include <QString>

#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

namespace ToleranceElements {

platform::ui::Element* Make(const char* cls, platform::ui::Element* parent);
platform::ui::Label* MakeLabel(const QString& text, const char* cls, platform::ui::Element* parent);

// A number as the tolerances show it: invariant, up to seven significant digits.
QString General(double value);
// The speed in bold, then the speed unit (rich text).
QString SpeedCaption(const QString& speed);

}  // namespace ToleranceElements
