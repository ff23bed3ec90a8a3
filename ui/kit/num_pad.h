#pragma once
// The keypad shared by the dimensions, speed and coupling screens. It keeps no text of its own:
// its keys go to the owner's handlers (a pad without them has inert keys).
#include <QString>

#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/keypad_layout.h"

class NumPad : public CustomElement {
public:
    explicit NumPad(const KeypadHandlers& handlers = {}, const QString& styleRes = KeypadLayout::StyleResource);

    platform::ui::Label* InputLabel = nullptr;
    platform::ui::Label* UnitsLabel = nullptr;
};
