#pragma once
// Values of the style properties that the element layer handles itself (layout, transforms,
// opacity, transitions, background images). Qt's style sheets paint colours, borders and fonts;
// everything here is what QSS lacks.
#include <QColor>
#include <QEasingCurve>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/core/flex_layout.h"  // Length and the flex enums

namespace platform::ui {

struct Translate {
    Length X;
    Length Y;
    bool operator==(const Translate&) const = default;
};

struct Scale {
    float X = 1;
    float Y = 1;
    bool operator==(const Scale&) const = default;
};

enum class Position : uint8_t { Relative, Absolute };
enum class Display : uint8_t { Flex, None };
enum class WhiteSpace : uint8_t { NoWrap, Normal };
enum class Overflow : uint8_t { Visible, Hidden };
// Horizontal and vertical placement of text inside its box.
enum class TextAlign : uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// A picture used as a background image: an SVG or bitmap loaded from the resources.
class Texture;
using TexturePtr = std::shared_ptr<const Texture>;

struct TransitionSpec {
    QString Property;  // a style property name ("opacity", "translate", ...) or "all"
    int DurationMs = 0;
    int DelayMs = 0;
    QEasingCurve::Type Easing = QEasingCurve::OutCubic;
    bool operator==(const TransitionSpec&) const = default;
};

// The style properties of the element layer. The text names are those used in our style sheets.
enum class StyleProp : uint8_t {
    Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight,
    Left, Top, Right, Bottom, Position,
    MarginLeft, MarginTop, MarginRight, MarginBottom,
    PaddingLeft, PaddingTop, PaddingRight, PaddingBottom,
    Display, FlexDirection, JustifyContent, AlignItems, AlignSelf, FlexGrow, FlexShrink,
    Opacity, Translate, Rotate, Scale,
    BackgroundColor, Color, BackgroundImage, BackgroundImageTint, FontSize,
    BorderTopLeftRadius, BorderTopRightRadius, BorderBottomRightRadius, BorderBottomLeftRadius,
    BorderLeftWidth, BorderTopWidth, BorderRightWidth, BorderBottomWidth,
    TextAlign, WhiteSpace, Overflow,
    TransitionProperty, TransitionDuration, TransitionTimingFunction, TransitionDelay,
    Count
};
constexpr int STYLE_PROP_COUNT = static_cast<int>(StyleProp::Count);

using StyleValue = std::variant<std::monostate, Length, float, int, QColor, Translate, Scale, TexturePtr,
                                std::vector<QString>, std::vector<float>>;

// The style-sheet name of a property ("width", "border-top-left-radius"), and back.
const char* StylePropName(StyleProp prop);
std::optional<StyleProp> StylePropFromName(const QString& name);
// Whether a transition can animate the property.
bool IsAnimatable(StyleProp prop);
// Whether a change of the property moves or resizes the element or its children.
bool AffectsLayout(StyleProp prop);

// Parses a style-sheet value for the property; nothing when the text does not fit it.
std::optional<StyleValue> ParseStyleValue(StyleProp prop, const QString& text);
// Parses "0.3s", "300ms" into milliseconds.
std::optional<float> ParseTimeMs(const QString& text);
std::optional<Length> ParseLength(const QString& text);
std::optional<QEasingCurve::Type> ParseEasing(const QString& text);
// The transitions declared by the four longhands, paired as CSS pairs them (lists repeat).
std::vector<TransitionSpec> CombineTransitions(const std::vector<QString>& properties, const std::vector<float>& durations,
                                               const std::vector<QString>& easings, const std::vector<float>& delays);

// Linear blend of two values of the same kind at t in [0, 1]. Lengths of different units are
// blended in pixels: horizontal ones against reference.width(), vertical ones against its height.
StyleValue BlendStyleValues(StyleProp prop, const StyleValue& from, const StyleValue& to, float t, QSizeF reference);
// Whether a length property is measured against a height (top, height, margin-top ...).
bool IsVerticalLength(StyleProp prop);

}  // namespace platform::ui
