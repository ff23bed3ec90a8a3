#pragma once
// The keypad beside the custom-tolerance dialog: the value being typed shows in the selected card,
// so its text row is hidden. Keys are plain elements; without a controller they are inert.
#include <QString>

#include "ui/kit/custom_element.h"
#include "ui/kit/keypad_layout.h"

class ToleranceInputDialogController;

class ToleranceNumPad : public CustomElement {
public:
    explicit ToleranceNumPad(ToleranceInputDialogController* controller = nullptr,
                             const QString& styleRes = KeypadLayout::StyleResource);
};
