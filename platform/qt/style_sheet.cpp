/*
 * Translates the project's style sheets into Qt style sheet text. Load and FromText hand the
 * source to Translate, which strips comments, cuts the text into rules and rewrites selectors and
 * declarations separately. What Qt draws stays a plain declaration, while what the element layer
 * needs becomes a quoted qproperty line for a property with the prefix "ao"; some declarations,
 * such as borders, go out both ways. Rules for native Qt widgets keep their declarations as
 * written. The helpers share no state, and a finished sheet is handed out as const.
 */
#include "platform/qt/style_sheet.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/qt/resources.h"
#include "platform/qt/style_types.h"

namespace platform::ui {

namespace {

QString StripComments(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            qsizetype end = text.indexOf("*/", i + 2);
            // A comment that is never closed swallows the rest of the text.
            if (end < 0) break;
            // Stops on the closing slash; the loop's increment then steps past it.
            i = end + 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Splits at sep outside quotes, brackets and parentheses.
QStringList SplitTopLevel(const QString& text, QChar sep) {
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (QChar c : text) {
        // Inside quotes only the same quote character ends the string, so an apostrophe between
        // double quotes, or a separator, is plain text.
        if (!quote.isNull()) {
            current += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (c == sep && depth == 0) {
            // Empty parts are kept, as is the one after a last separator, so callers skip blanks
            // themselves. At commas, "opacity 1s cubic-bezier(0,0,1,1), color 2s" gives two parts,
            // since the inner commas are at depth 1.
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == '-' || c == '_'; }

// `.a.b > #n .c:active` -> `[class~="a"][class~="b"] > #n [class~="c"][aoPressed="true"]`
QString TranslateSelector(const QString& selector, bool native) {
    QString out;
    const QString s = selector.trimmed();
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        // An attribute test is copied whole, so that a dot or colon inside its value is not taken
        // for a class or pseudo-state. Without a closing bracket the rest of the selector is
        // copied.
        if (c == '[') {
            qsizetype end = s.indexOf(']', i);
            if (end < 0) end = s.size() - 1;
            out += s.mid(i, end - i + 1);
            i = end + 1;
        } else if (c == '.') {
            qsizetype j = i + 1;
            while (j < s.size() && IsIdentChar(s[j])) ++j;
            // In Qt a leading dot means a C++ class name, so style classes are matched as words of
            // the "class" property instead.
            out += "[class~=\"" + s.mid(i + 1, j - i - 1) + "\"]";
            i = j;
        } else if (c == ':' && !native && !(i + 1 < s.size() && s[i + 1] == ':')) {
            qsizetype j = i + 1;
            while (j < s.size() && IsIdentChar(s[j])) ++j;
            const QString pseudo = s.mid(i + 1, j - i - 1);
            if (pseudo == "active" || pseudo == "pressed") {
                out += "[aoPressed=\"true\"]";
            } else if (pseudo == "disabled") {
                // Qt reads our own properties only when it polishes; the disabled state is a
                // property that re-polishes the element when it changes.
                out += "[aoDisabled=\"true\"]";
            } else if (pseudo == "enabled") {
                out += "[aoDisabled=\"false\"]";
            } else {
                // Others, such as :hover, are left to Qt.
                out += s.mid(i, j - i);
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Whether the last compound of the selector names a Qt type (its subject is not one of ours).
bool HasNativeSubject(const QString& selector) {
    QString s = selector.trimmed();
    // Holds the position of the last combinator outside brackets; -1 means there is none and the
    // whole selector is the subject. ".a QScrollBar::handle" has a native subject because its last
    // part starts with a letter, while "QLabel .a" has not.
    qsizetype cut = -1;
    int depth = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '[') ++depth;
        else if (s[i] == ']') --depth;
        else if (depth == 0 && (s[i] == ' ' || s[i] == '>' || s[i] == '+' || s[i] == '~')) cut = i;
    }
    const QString last = s.mid(cut + 1).trimmed();
    return !last.isEmpty() && last[0].isLetter();
}

QString Quote(QString value) {
    // Backslashes are doubled for Qt's parser, and inner double quotes become single ones because
    // the whole value is wrapped in double quotes: url("a") becomes "url('a')".
    value.replace('\\', "\\\\").replace('"', '\'');
    return "\"" + value + "\"";
}

void Emit(QStringList& out, const QString& prop, const QString& value) {
    // Both texts go into one arg call; with chained calls a %1 or %2 inside the first text could
    // be replaced by the second.
    out << QString("qproperty-%1: %2").arg(QString::fromLatin1(StyleSheet::QtPropertyName(prop)), Quote(value));
}

// CSS box shorthand (1 to 4 values: top right bottom left).
QStringList ExpandBox(const QString& value) {
    QStringList v = value.simplified().split(' ', Qt::SkipEmptyParts);
    // An empty value gives an empty list, so the callers' loops emit nothing. "4px 8px" gives 4px,
    // 8px, 4px, 8px, and values after the fourth are dropped.
    if (v.isEmpty()) return {};
    if (v.size() == 1) return {v[0], v[0], v[0], v[0]};
    if (v.size() == 2) return {v[0], v[1], v[0], v[1]};
    if (v.size() == 3) return {v[0], v[1], v[2], v[1]};
    return {v[0], v[1], v[2], v[3]};
}

bool LooksLikeLength(const QString& w) {
    // Accepts a plain number or one in px, with an optional minus; this tells the width in "2px
    // solid red" from the style and the colour.
    static const QRegularExpression re(R"(^-?[\d.]+(px)?$)");
    return re.match(w).hasMatch();
}

void TranslateTransition(QStringList& out, const QString& value) {
    // Four parallel lists: the same position in each describes one transition, so every item adds
    // to all four, with defaults for what it leaves out. "opacity 200ms 50ms, color 1s" gives
    // durations "200ms, 1s" and delays "50ms, 0s".
    QStringList props, durations, easings, delays;
    for (const QString& item : SplitTopLevel(value, ',')) {
        const QStringList words = item.simplified().split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        QString prop = "all", duration = "0s", easing = "ease", delay = "0s";
        bool haveDuration = false;
        for (const QString& w : words) {
            // The first time is the duration and a later one the delay. A number without a unit
            // counts as a time only when it is 0.
            if (ParseTimeMs(w) && (w.endsWith("s") || w == "0")) {
                if (!haveDuration) {
                    duration = w;
                    haveDuration = true;
                } else {
                    delay = w;
                }
            } else if (ParseEasing(w)) {
                easing = w;
            } else {
                prop = w;
            }
        }
        props << prop;
        durations << duration;
        easings << easing;
        delays << delay;
    }
    Emit(out, "transition-property", props.join(", "));
    Emit(out, "transition-duration", durations.join(", "));
    Emit(out, "transition-timing-function", easings.join(", "));
    Emit(out, "transition-delay", delays.join(", "));
}

// Translates one declaration of a rule whose subject is one of our elements.
void TranslateDeclaration(QStringList& out, QString name, QString value) {
    name = name.trimmed().toLower();
    value = value.trimmed();
    // The marker is 10 characters long; it is cut off because the value would otherwise carry it
    // into the property text.
    if (value.endsWith("!important")) value = value.chopped(10).trimmed();
    static const QStringList sides = {"top", "right", "bottom", "left"};
    static const QStringList corners = {"top-left", "top-right", "bottom-right", "bottom-left"};

    // Renamed before the tests below, so that the new names take the same path as any other
    // declaration.
    if (name == "-unity-text-align") name = "text-align";
    if (name == "-unity-background-image-tint-color") name = "background-image-tint";

    if (name == "margin" || name == "padding") {
        // ExpandBox returns the values in the order of sides, so one index serves both. Qt gets no
        // margin or padding line of its own here; the values go only to the element's properties.
        const QStringList box = ExpandBox(value);
        for (int i = 0; i < box.size(); ++i) Emit(out, name + "-" + sides[i], box[i]);
        return;
    }
    if (name == "border-radius") {
        out << name + ": " + value;
        // The part after a slash holds the vertical radii; only the horizontal ones are passed on
        // as properties. The four values follow the order of corners.
        const QStringList box = ExpandBox(value.section('/', 0, 0));
        for (int i = 0; i < box.size(); ++i) Emit(out, "border-" + corners[i] + "-radius", box[i]);
        return;
    }
    if (name.startsWith("border-") && name.endsWith("-radius")) {
        out << name + ": " + value;
        // A corner given as "8px 4px" passes on 8px.
        Emit(out, name, value.simplified().section(' ', 0, 0));
        return;
    }
    if (name == "border" || name == "border-width") {
        out << name + ": " + value;
        QString width;
        if (name == "border-width") {
            const QStringList box = ExpandBox(value);
            for (int i = 0; i < box.size(); ++i) Emit(out, "border-" + sides[i] + "-width", box[i]);
            return;
        }
        // "2px solid red" gives width 2px on all four sides. Without a length no width is emitted,
        // except that "none" means 0.
        for (const QString& w : value.simplified().split(' ', Qt::SkipEmptyParts)) {
            if (LooksLikeLength(w)) width = w;
        }
        if (value.trimmed() == "none" || value.trimmed() == "0") width = "0";
        if (!width.isEmpty()) {
            for (const QString& side : sides) Emit(out, "border-" + side + "-width", width);
        }
        return;
    }
    for (const QString& side : sides) {
        if (name == "border-" + side) {
            out << name + ": " + value;
            for (const QString& w : value.simplified().split(' ', Qt::SkipEmptyParts)) {
                if (LooksLikeLength(w)) Emit(out, "border-" + side + "-width", w);
            }
            return;
        }
        if (name == "border-" + side + "-width") {
            out << name + ": " + value;
            Emit(out, name, value);
            return;
        }
    }
    if (name == "transition") {
        TranslateTransition(out, value);
        return;
    }
    if (name == "flex") {
        const QStringList words = value.simplified().split(' ', Qt::SkipEmptyParts);
        // "1 0" gives grow 1 and shrink 0; a single word leaves shrink unset.
        if (!words.isEmpty()) Emit(out, "flex-grow", words[0]);
        if (words.size() > 1) Emit(out, "flex-shrink", words[1]);
        return;
    }
    if (name == "font-size" || name == "color") {
        // Qt applies these (and they reach the children); the element layer reads inline ones.
        out << name + ": " + value;
        return;
    }
    if (name == "background-color") {
        // Painted by the element inside its border with the border's inner radius (Qt's
        // background-clip loses the radius), and animatable.
        Emit(out, name, value);
        return;
    }
    // Names the element layer knows become properties only; anything else falls through to Qt as
    // written. This comes after the special cases above, which need other treatment.
    if (auto prop = StylePropFromName(name)) {
        Emit(out, name, value);
        return;
    }
    out << name + ": " + value;
}

}  // namespace

// Drops the hyphens and capitalises what follows them: "background-color" becomes
// "aoBackgroundColor". Whatever reads the values has to use the same names.
QByteArray StyleSheet::QtPropertyName(const QString& styleName) {
    QByteArray out = "ao";
    bool upper = true;
    for (QChar c : styleName) {
        if (c == '-') {
            upper = true;
            continue;
        }
        out += upper ? c.toUpper().toLatin1() : c.toLatin1();
        upper = false;
    }
    return out;
}

QString StyleSheet::Translate(const QString& text) {
    const QString src = StripComments(text);
    QString out;
    qsizetype pos = 0;
    while (pos < src.size()) {
        qsizetype open = src.indexOf('{', pos);
        // A rule without an opening or closing brace ends the translation; the rules before it are
        // kept.
        if (open < 0) break;
        qsizetype close = src.indexOf('}', open);
        if (close < 0) break;
        const QString selectorText = src.mid(pos, open - pos).trimmed();
        const QString body = src.mid(open + 1, close - open - 1);
        pos = close + 1;
        // At-rules and blocks without a selector are skipped.
        if (selectorText.isEmpty() || selectorText.startsWith('@')) continue;

        QStringList selectors;
        bool native = false;
        for (const QString& sel : SplitTopLevel(selectorText, ',')) {
            if (sel.trimmed().isEmpty()) continue;
            const bool nativeSubject = HasNativeSubject(sel);
            // One native subject makes the whole rule native: in ".a, QLabel { margin: 2px }" the
            // margin goes to Qt unchanged for both selectors, though each selector is still
            // translated by its own subject.
            native = native || nativeSubject;
            // Qt widgets keep Qt's own pseudo-states.
            selectors << TranslateSelector(sel, nativeSubject);
        }
        if (selectors.isEmpty()) continue;

        QStringList decls;
        // Custom properties ("--name: value") have no Qt property each: a rule's ones travel
        // together as one list that the element reads back (a later rule's list replaces it).
        QStringList customs;
        for (const QString& d : SplitTopLevel(body, ';')) {
            // Only the first colon divides name from value, so a colon inside a url stays in the
            // value. Parts without a name, such as the blank after the last semicolon, are
            // skipped.
            const qsizetype colon = d.indexOf(':');
            if (colon <= 0) continue;
            const QString name = d.left(colon);
            const QString value = d.mid(colon + 1);
            if (native) {
                decls << name.trimmed() + ": " + value.trimmed();
            } else if (name.trimmed().startsWith("--")) {
                QString v = value.trimmed();
                // Semicolons and equals signs separate the entries of the joined list, so a value
                // may not contain them. "--gap: 4px; --Accent: red" becomes
                // "--gap=4px;--accent=red".
                v.remove(';').remove('=').remove('\n');
                customs << name.trimmed().toLower() + "=" + v;
            } else {
                TranslateDeclaration(decls, name, value);
            }
        }
        if (!customs.isEmpty()) decls << "qproperty-aoCustomProperties: " + Quote(customs.join(';'));
        out += selectors.join(", ") + " {\n";
        for (const QString& d : decls) out += "    " + d + ";\n";
        out += "}\n";
    }
    return out;
}

std::shared_ptr<const StyleSheet> StyleSheet::FromText(const QString& text, QString name) {
    auto sheet = std::make_shared<StyleSheet>();
    sheet->_name = std::move(name);
    sheet->_source = text;
    // Translated once here, so the source and its translation stay in step for the sheet's
    // lifetime.
    sheet->_qss = Translate(text);
    return sheet;
}

std::shared_ptr<const StyleSheet> StyleSheet::Load(const QString& name) {
    auto text = Resources::LoadStyleSheetText(name);
    // An unknown name gives null rather than an empty sheet, so callers must check the result.
    if (!text) return nullptr;
    return FromText(*text, name);
}

}  // namespace platform::ui
