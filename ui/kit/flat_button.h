#pragma once
// The flat text button with an optional icon. It loads no sheet: whoever uses it attaches
// "FlatButton" (StyleResource) to itself.
#include <QString>
#include <functional>

#include "platform/qt/text_element.h"

class FlatButton : public platform::ui::Button {
public:
    enum class Color : int { Blue = 0, Green = 1, Gray = 2, Red = 3 };

    static constexpr const char* StyleResource = "FlatButton";
    static constexpr const char* StyleButton = "home-button";
    static constexpr const char* StyleIcon = "home-button__icon";
    static constexpr const char* StyleColorPrefix = "home-button--color-";

    static QString ColorName(Color color);

    FlatButton(platform::ui::Label* text, std::function<void()> onClick, bool enabled = true, Color color = Color::Blue,
               QString className = {}, QString icon = {});

    // The caption element given to the constructor (or none).
    platform::ui::Label* Text() const { return _text; }

private:
    platform::ui::Label* _text;
};
