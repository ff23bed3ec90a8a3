/*
 * Swaps replace the column's whole hierarchy, while hiding only shifts it 130 px left.
 */
#include "ui/kit/action_buttons_container.h"

using platform::ui::Length;

ActionButtonsContainer::ActionButtonsContainer(const std::vector<ActionButton*>& buttons, platform::ui::Element* topElement)
    : _topElement(topElement) {
    AddToClassList(StyleButtonsList);
    ChangeButtons(buttons);
}

void ActionButtonsContainer::ChangeButtons(const std::vector<ActionButton*>& buttons) {
    // Copied first, because removing children while walking the live list would disturb the loop.
    // The top element goes too, so it is added back ahead of the buttons.
    const auto current = HierarchyChildren();
    for (auto* child : current) child->RemoveFromHierarchy();
    if (_topElement) HierarchyAdd(_topElement);
    for (auto* b : buttons) HierarchyAdd(b);
}

void ActionButtonsContainer::Hide() { Style().SetTranslate({Length::Px(-130), Length::Px(0)}); }

void ActionButtonsContainer::Show() { Style().SetTranslate({Length::Px(0), Length::Px(0)}); }
