#pragma once
// The keypad beside the custom-tolerance dialog: the value being typed shows in the selected card,
// so its text row is hidden. Keys are plain elements; without handlers they are inert.
#include <QString>

#include "ui/kit/custom_element.h"
#include "ui/kit/keypad_layout.h"

class ToleranceNumPad : public CustomElement {
public:
    explicit ToleranceNumPad(const KeypadHandlers& handlers = {}, const QString& styleRes = KeypadLayout::StyleResource);
};
