/*
 * Puts the shared key rows under a text row that stays in the tree but is taken out of the layout.
 */
#include "ui/kit/tolerance_num_pad.h"

ToleranceNumPad::ToleranceNumPad(const KeypadHandlers& handlers, const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList(KeypadLayout::StyleKeypad);
    AddToClassList("keypad-tolerance");
    auto* textRow = new platform::ui::Element();
    textRow->SetName("TextRow");
    textRow->AddToClassList("numpad-text-row");
    textRow->Style().SetDisplay(platform::ui::Display::None);
    HierarchyAdd(textRow);
    KeypadLayout::AddKeyRows(this, handlers, true);
}
