#pragma once
// The editing rules shared by every numeric keypad of the app. Each rule answers the new text, or
// nothing when the key leaves the text as it is.
#include <QString>
#include <optional>

namespace KeypadText {

// Digit and point keys: a key is appended only while the text has at most `limit` characters.
std::optional<QString> Input(const QString& text, const QString& key, int limit);
// Sign key: a leading "-" goes, a leading "+" becomes "-", otherwise "-" is put in front; an
// empty text stays empty.
std::optional<QString> Sign(const QString& text);
// Removes the last character; nothing on an empty text.
std::optional<QString> Backspace(const QString& text);
// What confirm shows: "" becomes "0.0", a trailing "." gets a "0".
QString Normalise(const QString& text);
// An invariant-culture number: optional sign, digits with at most one point. Nothing otherwise.
std::optional<float> Parse(const QString& text);

}  // namespace KeypadText
