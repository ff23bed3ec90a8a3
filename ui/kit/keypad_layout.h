#pragma once
// The key rows shared by the numeric keypads: names and classes are what NumPadStyle styles.
//
//   Row1: 1 2 3 C     Row2: 4 5 6 +/-     Row3: 7 8 9 .     Row4: backspace 0 confirm
#include <QString>
#include <functional>

#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

struct KeypadHandlers {
    // Digit and point keys, with the key's caption.
    std::function<void(const QString&)> Input;
    std::function<void()> Sign;
    std::function<void()> Backspace;
    std::function<void()> Cancel;
    std::function<void()> Confirm;
};

class KeypadLayout {
public:
    static constexpr const char* StyleResource = "styles/NumPadStyle";
    static constexpr const char* StyleKeypad = "keypad";
    static constexpr const char* StyleEnabled = "keypad-enabled";

    // The text row "TextField" with the labels "Text" and "Units"; answers them.
    static std::pair<platform::ui::Label*, platform::ui::Label*> AddTextRow(platform::ui::Element* pad, const QString& text,
                                                                          const QString& units);
    // The four key rows. Keys are buttons, or plain elements when plainKeys is set; a handler
    // left empty leaves its keys inert.
    static void AddKeyRows(platform::ui::Element* pad, const KeypadHandlers& handlers, bool plainKeys);
    // Marks the text row of a pad whose text confirm refused (a lone "-"); the next key clears it.
    static constexpr const char* StyleTextError = "numpad-text-field--error";
    static void SetTextError(platform::ui::Element* pad, bool error);
    // The caption of a pressed key: the first label in the clicked element or below it.
    static QString KeyCaption(platform::ui::Element* clicked);
};
