/*
 * Edits and reads a keypad's text as pure functions: no state is kept, so the caller stores each
 * answer and passes it back with the next key.
 */
#include "ui/kit/keypad_text.h"

#include <QLocale>

namespace KeypadText {

std::optional<QString> Input(const QString& text, const QString& key, int limit) {
    if (text.isEmpty() && key == "0") return QString("0.");
    // A lone zero is replaced, so 0 then 5 gives 5 and not 05.
    if (text == "0" && key != ".") return key;
    if (key == "." && text.contains('.')) return std::nullopt;
    // The check precedes the append, so with a limit of 5 the text can grow to 6 characters.
    if (text.size() > limit) return std::nullopt;
    return text + key;
}

std::optional<QString> Sign(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    if (text.startsWith('-')) return text.mid(1);
    // A text prepared by an owner may carry an explicit plus ("+2.00").
    if (text.startsWith('+')) return "-" + text.mid(1);
    return "-" + text;
}

std::optional<QString> Backspace(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.left(text.size() - 1);
}

QString Normalise(const QString& text) {
    QString t = text.isEmpty() ? QString("0.0") : text;
    if (t.endsWith('.')) t += "0";
    return t;
}

std::optional<float> Parse(const QString& text) {
    // This scan is stricter than toFloat, which would also take an exponent such as 1e5.
    int i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Rejects a lone sign or point; "5." and ".5" each have a digit and pass.
    if (digits == 0) return std::nullopt;
    bool ok = false;
    const float value = QLocale::c().toFloat(text, &ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace KeypadText
