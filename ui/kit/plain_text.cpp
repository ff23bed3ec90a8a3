/*
 * Drops control characters from a text and shows the rest without markup.
 */
#include "ui/kit/plain_text.h"

#include "platform/qt/text_element.h"

namespace PlainText {

QString Printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Tabs and line breaks belong to this category too, so a multi-line text becomes one line.
        if (c.category() == QChar::Other_Control) continue;
        out.append(c);
    }
    return out;
}

void Show(platform::ui::TextElement* element, const QString& text) {
    if (!element) return;
    // Turned off before the new text is set, so its tags are not parsed.
    element->SetEnableRichText(false);
    element->SetText(Printable(text));
}

}  // namespace PlainText
