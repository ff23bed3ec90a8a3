#pragma once
// The column of a screen's buttons in the side bar: slides out of view and back, swaps its
// buttons. The buttons belong to the screens that made them; a swap only takes them out.
#include <vector>

#include "platform/qt/element.h"
#include "ui/kit/action_button.h"

class ActionButtonsContainer : public platform::ui::Element {
public:
    static constexpr const char* StyleButtonsList = "buttons-list";

    explicit ActionButtonsContainer(const std::vector<ActionButton*>& buttons = {}, platform::ui::Element* topElement = nullptr);

    void ChangeButtons(const std::vector<ActionButton*>& buttons);
    void Hide();
    void Show();

private:
    platform::ui::Element* _topElement;
};
