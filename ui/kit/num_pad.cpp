/*
 * Fills the pad with a text row, first showing "0" and "mm", and the keys.
 */
#include "ui/kit/num_pad.h"

NumPad::NumPad(const KeypadHandlers& handlers, const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList(KeypadLayout::StyleKeypad);
    std::tie(InputLabel, UnitsLabel) = KeypadLayout::AddTextRow(this, "0", "mm");
    KeypadLayout::AddKeyRows(this, handlers, false);
}
