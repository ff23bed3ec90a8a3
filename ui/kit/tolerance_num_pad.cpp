#include "ui/kit/tolerance_num_pad.h"

#include "ui/kit/tolerance_input_dialog_controller.h"

ToleranceNumPad::ToleranceNumPad(ToleranceInputDialogController* controller, const QString& styleRes)
    : CustomElement(styleRes) {
    AddToClassList(KeypadLayout::StyleKeypad);
    AddToClassList("keypad-tolerance");
    auto* textRow = new platform::ui::Element();
    textRow->SetName("TextRow");
    textRow->AddToClassList("numpad-text-row");
    textRow->Style().SetDisplay(platform::ui::Display::None);
    HierarchyAdd(textRow);
    KeypadHandlers handlers;
    if (controller) {
        handlers = {[controller](const QString& k) { controller->OnInputButtonPressed(k); },
                    [controller] { controller->OnSignButtonPressed(); },
                    [controller] { controller->OnBackspaceButtonPressed(); },
                    [controller] { controller->OnCancelButtonPressed(); },
                    [controller] { controller->OnConfirmedButtonPressed(); }};
    }
    KeypadLayout::AddKeyRows(this, handlers, true);
}
