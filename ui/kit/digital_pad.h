#pragma once
// A self-contained numeric keypad: it keeps the text in its own label and hands the confirmed
// number to a callback. Its owners show and hide it with classes ("keypad-enabled", "active").
#include <QString>
#include <functional>

#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/kit/keypad_layout.h"

class DigitalPad : public platform::ui::Element {
public:
    static constexpr int MaxInputLength = 5;

    explicit DigitalPad(std::function<void(float)> onValueChanged, const QString& styleRes = KeypadLayout::StyleResource);
    // For markup: the confirmed value goes to the log.
    DigitalPad();

    void SetValue(const QString& text);
    void SetValue(float value);

    platform::ui::Label* InputLabel = nullptr;
    platform::ui::Label* UnitsLabel = nullptr;

private:
    void OnInput(const QString& key);
    void OnSign();
    void OnBackspace();
    void OnCancel();
    void OnConfirm();

    std::function<void(float)> _onValueChanged;
};
