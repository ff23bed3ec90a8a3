/*
 * Turns the text of single style declarations into typed StyleValue objects and interpolates
 * between two such values for transitions. ParseStyleValue lets the property decide which
 * alternative of StyleValue is filled, and BlendStyleValues later branches on that alternative, so
 * a change to one usually needs a matching change to the other. The four transition lists are
 * parsed separately and keep easing names as text; CombineTransitions then merges them into one
 * spec per property and resolves the names. Parsers report unusable text as nullopt and leave the
 * fallback to the caller. The functions share no mutable state, only constant tables and compiled
 * patterns.
 */
#include "platform/qt/style_types.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/qt/resources.h"

namespace platform::ui {

namespace {

struct PropInfo {
    StyleProp Prop;
    const char* Name;
};

// Rows must stand in the order of the StyleProp enum, because StylePropName uses the enum value as
// an index while StylePropFromName searches by text. A row out of place would make the two
// directions disagree. Too many rows fail to compile, but a forgotten one only leaves a zeroed
// entry with a null Name at the end.
constexpr std::array<PropInfo, STYLE_PROP_COUNT> PROPS{{
    {StyleProp::Width, "width"},
    {StyleProp::Height, "height"},
    {StyleProp::MinWidth, "min-width"},
    {StyleProp::MinHeight, "min-height"},
    {StyleProp::MaxWidth, "max-width"},
    {StyleProp::MaxHeight, "max-height"},
    {StyleProp::Left, "left"},
    {StyleProp::Top, "top"},
    {StyleProp::Right, "right"},
    {StyleProp::Bottom, "bottom"},
    {StyleProp::Position, "position"},
    {StyleProp::MarginLeft, "margin-left"},
    {StyleProp::MarginTop, "margin-top"},
    {StyleProp::MarginRight, "margin-right"},
    {StyleProp::MarginBottom, "margin-bottom"},
    {StyleProp::PaddingLeft, "padding-left"},
    {StyleProp::PaddingTop, "padding-top"},
    {StyleProp::PaddingRight, "padding-right"},
    {StyleProp::PaddingBottom, "padding-bottom"},
    {StyleProp::Display, "display"},
    {StyleProp::FlexDirection, "flex-direction"},
    {StyleProp::JustifyContent, "justify-content"},
    {StyleProp::AlignItems, "align-items"},
    {StyleProp::AlignSelf, "align-self"},
    {StyleProp::FlexGrow, "flex-grow"},
    {StyleProp::FlexShrink, "flex-shrink"},
    {StyleProp::Opacity, "opacity"},
    {StyleProp::Translate, "translate"},
    {StyleProp::Rotate, "rotate"},
    {StyleProp::Scale, "scale"},
    {StyleProp::BackgroundColor, "background-color"},
    {StyleProp::Color, "color"},
    {StyleProp::BackgroundImage, "background-image"},
    {StyleProp::BackgroundImageTint, "background-image-tint"},
    {StyleProp::FontSize, "font-size"},
    {StyleProp::BorderTopLeftRadius, "border-top-left-radius"},
    {StyleProp::BorderTopRightRadius, "border-top-right-radius"},
    {StyleProp::BorderBottomRightRadius, "border-bottom-right-radius"},
    {StyleProp::BorderBottomLeftRadius, "border-bottom-left-radius"},
    {StyleProp::BorderLeftWidth, "border-left-width"},
    {StyleProp::BorderTopWidth, "border-top-width"},
    {StyleProp::BorderRightWidth, "border-right-width"},
    {StyleProp::BorderBottomWidth, "border-bottom-width"},
    {StyleProp::TextAlign, "text-align"},
    {StyleProp::WhiteSpace, "white-space"},
    {StyleProp::Overflow, "overflow"},
    {StyleProp::TransitionProperty, "transition-property"},
    {StyleProp::TransitionDuration, "transition-duration"},
    {StyleProp::TransitionTimingFunction, "transition-timing-function"},
    {StyleProp::TransitionDelay, "transition-delay"},
}};

// These properties keep their unit, so percentages and auto survive parsing and can be resolved
// later against a reference size. Border widths and radii are left out on purpose of the unit:
// they go through IsFloatPxProp and end up as bare floats.
bool IsLengthProp(StyleProp p) {
    switch (p) {
        case StyleProp::Width: case StyleProp::Height: case StyleProp::MinWidth: case StyleProp::MinHeight:
        case StyleProp::MaxWidth: case StyleProp::MaxHeight: case StyleProp::Left: case StyleProp::Top:
        case StyleProp::Right: case StyleProp::Bottom: case StyleProp::MarginLeft: case StyleProp::MarginTop:
        case StyleProp::MarginRight: case StyleProp::MarginBottom: case StyleProp::PaddingLeft:
        case StyleProp::PaddingTop: case StyleProp::PaddingRight: case StyleProp::PaddingBottom:
            return true;
        default: return false;
    }
}

// Properties stored as a plain float in pixels. Since the unit is dropped, ParseStyleValue has to
// refuse a percentage here: "4px" and "4" both give 4, while "50%" gives nullopt.
bool IsFloatPxProp(StyleProp p) {
    switch (p) {
        case StyleProp::BorderTopLeftRadius: case StyleProp::BorderTopRightRadius:
        case StyleProp::BorderBottomRightRadius: case StyleProp::BorderBottomLeftRadius:
        case StyleProp::BorderLeftWidth: case StyleProp::BorderTopWidth: case StyleProp::BorderRightWidth:
        case StyleProp::BorderBottomWidth: case StyleProp::FontSize:
            return true;
        default: return false;
    }
}

QStringList SplitWords(const QString& text) {
    return text.simplified().split(' ', Qt::SkipEmptyParts);
}

// Empty entries are kept, so positions in parallel lists stay aligned: "a,,b" gives three parts,
// the middle one empty. The split ignores parentheses, so an entry must not contain a comma
// itself.
QStringList SplitList(const QString& text) {
    QStringList out;
    for (const auto& part : text.split(',')) out << part.trimmed();
    return out;
}

// The whole text has to be a number; trailing characters such as an unknown unit make it fail.
// Outer blanks are trimmed here, which is why callers can cut off a unit and pass on the rest, as
// with "12 px".
std::optional<float> ParseNumber(QString text) {
    text = text.trimmed();
    bool ok = false;
    float v = text.toFloat(&ok);
    // toFloat accepts words such as "inf" and "nan", which would spread through later layout and
    // blending arithmetic.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Converts to degrees; a number without a unit is taken as degrees already. "0.5turn" gives 180,
// and "90 deg" works because ParseNumber trims.
std::optional<float> ParseAngleDeg(QString text) {
    text = text.trimmed().toLower();
    if (text.endsWith("deg")) return ParseNumber(text.chopped(3));
    // "grad" also ends in "rad", but is not misread as radians: "100grad" leaves "100g", which
    // ParseNumber refuses.
    if (text.endsWith("rad")) {
        auto v = ParseNumber(text.chopped(3));
        if (!v) return std::nullopt;
        return *v * 180.0f / 3.14159265358979f;
    }
    if (text.endsWith("turn")) {
        auto v = ParseNumber(text.chopped(4));
        if (!v) return std::nullopt;
        return *v * 360.0f;
    }
    return ParseNumber(text);
}

// Matches the whole trimmed text without regard to case. The enum value is returned as an int, so
// keyword properties of different enum types share one representation in StyleValue; whoever reads
// it must cast back to the enum that belongs to the property.
template <class E>
std::optional<int> Keyword(const QString& text, std::initializer_list<std::pair<const char*, E>> table) {
    const QString t = text.trimmed().toLower();
    for (const auto& [name, value] : table) {
        if (t == QLatin1String(name)) return static_cast<int>(value);
    }
    return std::nullopt;
}

// At t = 1 rounding can miss b slightly, which is one reason BlendStyleValues returns the target
// itself at the end.
float LerpF(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// Returns an empty string rather than null for a value outside the enum, so the result can be used
// as a C string without a check.
const char* StylePropName(StyleProp prop) {
    const int i = static_cast<int>(prop);
    if (i < 0 || i >= STYLE_PROP_COUNT) return "";
    return PROPS[static_cast<size_t>(i)].Name;
}

// Linear search over the table after trimming and lowercasing. Only full names listed there match,
// so shorthands such as "margin" and custom properties give nullopt.
std::optional<StyleProp> StylePropFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    for (const auto& info : PROPS) {
        if (n == QLatin1String(info.Name)) return info.Prop;
    }
    return std::nullopt;
}

// New properties are not animatable until listed here. Being listed is not enough for a smooth
// change: the value must also be of a kind that BlendStyleValues can interpolate, otherwise it
// switches at the halfway point.
bool IsAnimatable(StyleProp prop) {
    switch (prop) {
        case StyleProp::Width: case StyleProp::Height: case StyleProp::Left: case StyleProp::Top:
        case StyleProp::Right: case StyleProp::Bottom: case StyleProp::MarginLeft: case StyleProp::MarginTop:
        case StyleProp::MarginRight: case StyleProp::MarginBottom: case StyleProp::Opacity:
        case StyleProp::Translate: case StyleProp::Rotate: case StyleProp::Scale: case StyleProp::BackgroundColor:
        case StyleProp::Color: case StyleProp::BackgroundImageTint:
            return true;
        default: return false;
    }
}

// The default is true, so a newly added property costs a layout pass rather than leaving a stale
// one. Border widths, font size and Translate fall under that default, whereas Rotate, Scale and
// the radii are listed as not affecting layout.
bool AffectsLayout(StyleProp prop) {
    switch (prop) {
        case StyleProp::Opacity: case StyleProp::Rotate: case StyleProp::Scale: case StyleProp::BackgroundColor:
        case StyleProp::Color: case StyleProp::BackgroundImage: case StyleProp::BackgroundImageTint:
        case StyleProp::BorderTopLeftRadius: case StyleProp::BorderTopRightRadius:
        case StyleProp::BorderBottomRightRadius: case StyleProp::BorderBottomLeftRadius:
        case StyleProp::TransitionProperty: case StyleProp::TransitionDuration:
        case StyleProp::TransitionTimingFunction: case StyleProp::TransitionDelay: case StyleProp::Overflow:
            return false;
        default: return true;
    }
}

// Chooses the axis for percentages in BlendStyleValues: the properties listed use the reference
// height, others the width. Vertical margins and padding therefore follow the height here, whereas
// CSS resolves them against the width.
bool IsVerticalLength(StyleProp prop) {
    switch (prop) {
        case StyleProp::Height: case StyleProp::MinHeight: case StyleProp::MaxHeight: case StyleProp::Top:
        case StyleProp::Bottom: case StyleProp::MarginTop: case StyleProp::MarginBottom: case StyleProp::PaddingTop:
        case StyleProp::PaddingBottom:
            return true;
        default: return false;
    }
}

// Accepts pixels with or without the suffix, percentages and the auto words; other units such as
// "em" fail in ParseNumber. A percentage keeps its written number, so "50%" is stored as 50, not
// 0.5.
std::optional<Length> ParseLength(const QString& input) {
    QString text = input.trimmed().toLower();
    // "none" is what max-width and max-height use for no limit, and it shares the auto value with
    // "initial".
    if (text == "auto" || text == "initial" || text == "none") return Length::Auto();
    if (text.endsWith("%")) {
        auto v = ParseNumber(text.chopped(1));
        if (!v) return std::nullopt;
        return Length::Percent(*v);
    }
    if (text.endsWith("px")) text.chop(2);
    auto v = ParseNumber(text);
    if (!v) return std::nullopt;
    return Length::Px(*v);
}

// Yields milliseconds; a bare number counts as milliseconds too. "0.3s" gives 300. Negative times
// are passed through.
std::optional<float> ParseTimeMs(const QString& input) {
    QString text = input.trimmed().toLower();
    // Must come before the test for "s", since "200ms" ends in "s" as well and would leave "200m",
    // which is not a number.
    if (text.endsWith("ms")) return ParseNumber(text.chopped(2));
    if (text.endsWith("s")) {
        auto v = ParseNumber(text.chopped(1));
        if (!v) return std::nullopt;
        return *v * 1000.0f;
    }
    return ParseNumber(text);
}

// Plain "ease" shares its curve with "ease-in-out". Unknown names give nullopt, which
// CombineTransitions treats as keeping the default easing of the spec.
std::optional<QEasingCurve::Type> ParseEasing(const QString& input) {
    static const std::initializer_list<std::pair<const char*, QEasingCurve::Type>> table = {
        {"linear", QEasingCurve::Linear},
        {"ease", QEasingCurve::InOutCubic},
        {"ease-in", QEasingCurve::InCubic},
        {"ease-out", QEasingCurve::OutCubic},
        {"ease-in-out", QEasingCurve::InOutCubic},
        {"ease-in-sine", QEasingCurve::InSine},
        {"ease-out-sine", QEasingCurve::OutSine},
        {"ease-in-out-sine", QEasingCurve::InOutSine},
        {"ease-in-quad", QEasingCurve::InQuad},
        {"ease-out-quad", QEasingCurve::OutQuad},
        {"ease-in-out-quad", QEasingCurve::InOutQuad},
        {"ease-in-cubic", QEasingCurve::InCubic},
        {"ease-out-cubic", QEasingCurve::OutCubic},
        {"ease-in-out-cubic", QEasingCurve::InOutCubic},
        {"ease-in-back", QEasingCurve::InBack},
        {"ease-out-back", QEasingCurve::OutBack},
        {"ease-in-out-back", QEasingCurve::InOutBack},
        {"ease-out-bounce", QEasingCurve::OutBounce},
        {"ease-in-elastic", QEasingCurve::InElastic},
        {"ease-out-elastic", QEasingCurve::OutElastic},
    };
    // A second notation gives the curve by its QEasingCurve number, for example "#1" for InQuad.
    // The range check keeps the cast within the enum. This test needs text without leading blanks,
    // which SplitList provides for transition lists.
    if (input.startsWith('#')) {
        bool ok = false;
        const int type = input.mid(1).toInt(&ok);
        if (!ok || type < 0 || type >= QEasingCurve::NCurveTypes) return std::nullopt;
        return static_cast<QEasingCurve::Type>(type);
    }
    auto v = Keyword<QEasingCurve::Type>(input, table);
    if (!v) return std::nullopt;
    return static_cast<QEasingCurve::Type>(*v);
}

// Length and float properties are handled first, by group; the switch covers the rest, each with
// its own grammar. A given property always produces the same alternative of StyleValue, which lets
// BlendStyleValues compare alternatives to see whether two values can be mixed.
std::optional<StyleValue> ParseStyleValue(StyleProp prop, const QString& input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (IsLengthProp(prop)) {
        auto v = ParseLength(text);
        if (!v) return std::nullopt;
        return StyleValue(*v);
    }
    if (IsFloatPxProp(prop)) {
        auto v = ParseLength(text);
        // The unit is lost in the next step, so only a pixel length may pass.
        if (!v || v->Unit != LengthUnit::Pixel) return std::nullopt;
        return StyleValue(v->Value);
    }
    switch (prop) {
        case StyleProp::Position: {
            auto v = Keyword<Position>(text, {{"relative", Position::Relative}, {"absolute", Position::Absolute}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::Display: {
            auto v = Keyword<Display>(text, {{"flex", Display::Flex}, {"none", Display::None}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::FlexDirection: {
            auto v = Keyword<FlexDirection>(text, {{"column", FlexDirection::Column},
                                                   {"row", FlexDirection::Row},
                                                   {"column-reverse", FlexDirection::ColumnReverse},
                                                   {"row-reverse", FlexDirection::RowReverse}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::JustifyContent: {
            auto v = Keyword<Justify>(text, {{"flex-start", Justify::FlexStart},
                                             {"start", Justify::FlexStart},
                                             {"center", Justify::Center},
                                             {"flex-end", Justify::FlexEnd},
                                             {"end", Justify::FlexEnd},
                                             {"space-between", Justify::SpaceBetween},
                                             {"space-around", Justify::SpaceAround},
                                             {"space-evenly", Justify::SpaceEvenly}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::AlignItems:
        case StyleProp::AlignSelf: {
            auto v = Keyword<Align>(text, {{"auto", Align::Auto},
                                           {"flex-start", Align::FlexStart},
                                           {"start", Align::FlexStart},
                                           {"center", Align::Center},
                                           {"flex-end", Align::FlexEnd},
                                           {"end", Align::FlexEnd},
                                           {"stretch", Align::Stretch}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::WhiteSpace: {
            auto v = Keyword<WhiteSpace>(text, {{"nowrap", WhiteSpace::NoWrap}, {"normal", WhiteSpace::Normal}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::Overflow: {
            auto v = Keyword<Overflow>(text, {{"visible", Overflow::Visible}, {"hidden", Overflow::Hidden}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        // The nine names combine vertical and horizontal position. The short CSS words set only
        // the horizontal side and are centred vertically, so "left" equals "middle-left".
        case StyleProp::TextAlign: {
            auto v = Keyword<TextAlign>(text, {{"upper-left", TextAlign::UpperLeft},
                                               {"upper-center", TextAlign::UpperCenter},
                                               {"upper-right", TextAlign::UpperRight},
                                               {"middle-left", TextAlign::MiddleLeft},
                                               {"middle-center", TextAlign::MiddleCenter},
                                               {"middle-right", TextAlign::MiddleRight},
                                               {"lower-left", TextAlign::LowerLeft},
                                               {"lower-center", TextAlign::LowerCenter},
                                               {"lower-right", TextAlign::LowerRight},
                                               {"left", TextAlign::MiddleLeft},
                                               {"center", TextAlign::MiddleCenter},
                                               {"right", TextAlign::MiddleRight}});
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::FlexGrow:
        case StyleProp::FlexShrink: {
            auto v = ParseNumber(text);
            // A negative factor is refused as a whole, unlike opacity below, where "1.5" is
            // accepted and clamped to 1.
            if (!v || *v < 0) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::Opacity: {
            auto v = ParseNumber(text);
            if (!v) return std::nullopt;
            return StyleValue(std::clamp(*v, 0.0f, 1.0f));
        }
        case StyleProp::Rotate: {
            auto v = ParseAngleDeg(text);
            if (!v) return std::nullopt;
            return StyleValue(*v);
        }
        case StyleProp::Translate: {
            const auto words = SplitWords(text);
            if (words.isEmpty() || words.size() > 2) return std::nullopt;
            auto x = ParseLength(words[0]);
            // A single word moves along x only: "10px" gives (10px, 0), and "10px 50%" gives both
            // axes in their own units.
            auto y = words.size() > 1 ? ParseLength(words[1]) : std::optional<Length>(Length::Px(0));
            // An offset needs a definite amount, so auto is refused on either axis, and with it
            // words such as "none" that ParseLength maps to auto.
            if (!x || !y || x->IsAuto() || y->IsAuto()) return std::nullopt;
            return StyleValue(Translate{*x, *y});
        }
        case StyleProp::Scale: {
            const auto words = SplitWords(text);
            if (words.isEmpty() || words.size() > 2) return std::nullopt;
            auto x = ParseNumber(words[0]);
            // A missing second factor repeats the first, so "2" scales both axes by 2, unlike
            // translate, where the missing axis is 0.
            auto y = words.size() > 1 ? ParseNumber(words[1]) : x;
            if (!x || !y) return std::nullopt;
            return StyleValue(Scale{*x, *y});
        }
        case StyleProp::BackgroundColor:
        case StyleProp::Color:
        case StyleProp::BackgroundImageTint: {
            // Handles colour names and hex forms. Eight hex digits are read in Qt's order with
            // alpha first: "#80FF0000" is half-transparent red, not the CSS order with alpha last.
            // The functional rgb() and rgba() forms are not understood by QColor and fall to the
            // pattern below.
            QColor c = QColor::fromString(text);
            if (!c.isValid()) {
                static const QRegularExpression rgba(
                    R"(^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+%?)\s*)?\)$)");
                auto m = rgba.match(text);
                if (!m.hasMatch()) return std::nullopt;
                c = QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
                if (!m.captured(4).isEmpty()) {
                    QString a = m.captured(4);
                    // "50%" and "0.5" both give 0.5, and "128" becomes 128/255, about 0.502.
                    // Exactly 1 counts as opaque, because only values above 1 are divided.
                    float alpha = a.endsWith('%') ? a.chopped(1).toFloat() / 100.0f : a.toFloat();
                    // Qt writes alpha as 0..255; CSS as 0..1.
                    if (!a.endsWith('%') && alpha > 1.0f) alpha /= 255.0f;
                    c.setAlphaF(std::clamp(alpha, 0.0f, 1.0f));
                }
            }
            return StyleValue(c);
        }
        case StyleProp::BackgroundImage: {
            QString path = text;
            // An empty texture is a real value, not a parse failure, so a rule can use it to
            // override an image set by another rule.
            if (path == "none") return StyleValue(TexturePtr{});
            // Strips url(...) or resource(...) and optional quotes, so url("icons/a") yields
            // icons/a. Text that does not match is used as the path unchanged, and its letter case
            // is kept.
            static const QRegularExpression url(R"(^(?:url|resource)\(\s*["']?([^"')]*)["']?\s*\)$)");
            auto m = url.match(path);
            if (m.hasMatch()) path = m.captured(1);
            return StyleValue(Resources::LoadTexture(path));
        }
        // Names are only lowercased here, not checked, so an unknown property or easing name does
        // not make the declaration fail.
        case StyleProp::TransitionProperty:
        case StyleProp::TransitionTimingFunction: {
            std::vector<QString> names;
            for (const auto& part : SplitList(text)) names.push_back(part.toLower());
            return StyleValue(std::move(names));
        }
        case StyleProp::TransitionDuration:
        case StyleProp::TransitionDelay: {
            std::vector<float> times;
            for (const auto& part : SplitList(text)) {
                auto v = ParseTimeMs(part);
                // One unreadable entry rejects the whole list, because dropping just that entry
                // would shift later times onto the wrong properties.
                if (!v) return std::nullopt;
                times.push_back(*v);
            }
            return StyleValue(std::move(times));
        }
        default: return std::nullopt;
    }
}

// The property list sets how many specs come out. Shorter lists are repeated from the start and
// surplus entries ignored: three properties with durations {200, 100} get 200, 100 and 200.
std::vector<TransitionSpec> CombineTransitions(const std::vector<QString>& properties, const std::vector<float>& durations,
                                               const std::vector<QString>& easings, const std::vector<float>& delays) {
    std::vector<TransitionSpec> out;
    // Without a property list CSS animates "all"; without durations nothing animates.
    std::vector<QString> props = properties.empty() ? std::vector<QString>{"all"} : properties;
    // Besides ending early, this keeps the modulo by the list size below from dividing by zero;
    // the delay and easing lists have their own checks for the same reason.
    if (durations.empty()) return out;
    for (size_t i = 0; i < props.size(); ++i) {
        TransitionSpec spec;
        spec.Property = props[i];
        // The cast drops fractions of a millisecond, so 16.7 becomes 16.
        spec.DurationMs = static_cast<int>(durations[i % durations.size()]);
        if (!delays.empty()) spec.DelayMs = static_cast<int>(delays[i % delays.size()]);
        if (!easings.empty()) {
            if (auto e = ParseEasing(easings[i % easings.size()])) spec.Easing = *e;
        }
        out.push_back(spec);
    }
    return out;
}

// Returns the value at progress t between two values of the same property. The reference is the
// size that percentages refer to; it matters only when the two lengths have different units.
StyleValue BlendStyleValues(StyleProp prop, const StyleValue& from, const StyleValue& to, float t, QSizeF reference) {
    // Gives back the exact target in its own unit, so a mixed-unit transition does not end frozen
    // as a pixel length.
    if (t >= 1.0f) return to;
    // After this check both sides hold the same alternative, so the std::get calls below cannot
    // throw.
    if (from.index() != to.index()) return t < 0.5f ? from : to;
    const float refLen = static_cast<float>(IsVerticalLength(prop) ? reference.height() : reference.width());
    auto blendLength = [&](const Length& a, const Length& b, float ref) {
        // Auto has no number to interpolate, so the value jumps from one side to the other at the
        // halfway point.
        if (a.IsAuto() || b.IsAuto()) return t < 0.5f ? a : b;
        if (a.Unit == b.Unit) return Length{LerpF(a.Value, b.Value, t), a.Unit};
        // Zero is zero in any unit: blend in the other value's unit.
        if (a.Value == 0) return Length{LerpF(0, b.Value, t), b.Unit};
        if (b.Value == 0) return Length{LerpF(a.Value, 0, t), a.Unit};
        // Truly mixed units meet in pixels: if 50% resolves to 200px, halfway to 100px is 150px.
        // With a zero end, handled above, no reference is needed: 0px to 50% is 25% halfway.
        return Length::Px(LerpF(a.Resolve(ref), b.Resolve(ref), t));
    };
    if (auto* a = std::get_if<Length>(&from)) return blendLength(*a, std::get<Length>(to), refLen);
    if (auto* a = std::get_if<float>(&from)) return LerpF(*a, std::get<float>(to), t);
    if (auto* a = std::get_if<Translate>(&from)) {
        const auto& b = std::get<Translate>(to);
        // Each axis takes its own reference here, because refLen holds the width for Translate and
        // would be wrong for y.
        return Translate{blendLength(a->X, b.X, static_cast<float>(reference.width())),
                         blendLength(a->Y, b.Y, static_cast<float>(reference.height()))};
    }
    if (auto* a = std::get_if<Scale>(&from)) {
        const auto& b = std::get<Scale>(to);
        return Scale{LerpF(a->X, b.X, t), LerpF(a->Y, b.Y, t)};
    }
    // Channels are mixed without premultiplying by alpha: fading from transparent black to opaque
    // red passes through a half-transparent dark red at the midpoint.
    if (auto* a = std::get_if<QColor>(&from)) {
        const auto& b = std::get<QColor>(to);
        return QColor::fromRgbF(LerpF(a->redF(), b.redF(), t), LerpF(a->greenF(), b.greenF(), t),
                                LerpF(a->blueF(), b.blueF(), t), LerpF(a->alphaF(), b.alphaF(), t));
    }
    // Keywords, textures and lists have no intermediate values and switch at the halfway point.
    return t < 0.5f ? from : to;
}

}  // namespace platform::ui
