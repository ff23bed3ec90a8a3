/*
 * Assembles a button from an optional icon followed by an optional caption, then turns the colour
 * into a style class such as home-button--color-Green.
 */
#include "ui/kit/flat_button.h"

#include "platform/qt/resources.h"

using platform::ui::Length;

QString FlatButton::ColorName(Color color) {
    switch (color) {
        case Color::Blue: return "Blue";
        case Color::Green: return "Green";
        case Color::Gray: return "Gray";
        case Color::Red: return "Red";
    }
    // Reached only by a value cast from outside the enum; it falls back to blue.
    return "Blue";
}

FlatButton::FlatButton(platform::ui::Label* text, std::function<void()> onClick, bool enabled, Color color,
                       QString className, QString icon)
    : Button(std::move(onClick)), _text(text) {
    AddToClassList(StyleButton);
    if (!icon.isEmpty()) {
        auto* iconElement = new platform::ui::Element();
        iconElement->AddToClassList(StyleIcon);
        iconElement->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(icon));
        HierarchyAdd(iconElement);
        Style().SetFlexDirection(platform::ui::FlexDirection::Row);
        // With no caption beside it the icon needs no gap, and the inline zero overrides the
        // sheet's margin.
        if (!text) iconElement->Style().SetMarginRight(Length::Px(0));
    }
    if (text) HierarchyAdd(text);
    if (!enabled) SetEnabled(false);
    if (!className.isEmpty()) AddToClassList(className);
    AddToClassList(StyleColorPrefix + ColorName(color));
}
