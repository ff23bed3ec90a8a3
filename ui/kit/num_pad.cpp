#include "ui/kit/num_pad.h"

#include "ui/kit/num_pad_controller.h"

NumPad::NumPad(NumPadController* controller, const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList(KeypadLayout::StyleKeypad);
    std::tie(InputLabel, UnitsLabel) = KeypadLayout::AddTextRow(this, "0", "mm");
    KeypadHandlers handlers;
    if (controller) {
        handlers = {[controller](const QString& k) { controller->OnInputButtonPressed(k); },
                    [controller] { controller->OnSignButtonPressed(); },
                    [controller] { controller->OnBackspaceButtonPressed(); },
                    [controller] { controller->OnCancelButtonPressed(); }, [controller] { controller->OnConfirmedClicked(); }};
    }
    KeypadLayout::AddKeyRows(this, handlers, false);
}
