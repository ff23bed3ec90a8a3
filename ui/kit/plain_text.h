#pragma once
// Text that comes from outside (a unit's name or identifier, a name the user typed) as the UI
// shows it: never taken as markup, and without control characters.
#include <QString>

namespace platform::ui {
class TextElement;
}

namespace PlainText {

// The text without control characters (NUL, ESC, DEL and the rest of C0 and C1).
QString Printable(const QString& text);
// Sets the printable text on the element as plain text: "<b>" shows as typed.
void Show(platform::ui::TextElement* element, const QString& text);

}  // namespace PlainText
