#pragma once
// The element layer's box layout, a small flexbox, as a pass over plain boxes: nothing here knows
// a widget, so the rules are tested without one (the element layer in platform/qt feeds it its
// resolved styles and applies the boxes it gives back).
//
// What it does: one line of items along a row or a column (reversed order too), sizes in px, % or
// auto, margins and padding, grow and shrink, min and max, justify-content, align-items and
// align-self, relative offsets, and absolute items placed against the container's padding box. No
// wrapping: a line that does not fit shrinks what may shrink and otherwise overflows. A reversed
// line takes its items back to front from the start edge.
//
// The vocabulary types live here, under the element layer's namespace, so that both sides share
// them.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::ui {

enum class LengthUnit : uint8_t { Pixel, Percent, Auto };

struct Length {
    float Value = 0;
    LengthUnit Unit = LengthUnit::Pixel;

    static Length Px(float v) { return {v, LengthUnit::Pixel}; }
    static Length Percent(float v) { return {v, LengthUnit::Percent}; }
    static Length Auto() { return {0, LengthUnit::Auto}; }
    bool IsAuto() const { return Unit == LengthUnit::Auto; }
    // Pixels against a reference size (percent of it); auto gives the fallback.
    float Resolve(float reference, float autoValue = 0) const {
        switch (Unit) {
            case LengthUnit::Pixel: return Value;
            case LengthUnit::Percent: return Value * reference / 100.0f;
            case LengthUnit::Auto: return autoValue;
        }
        return autoValue;
    }
    bool operator==(const Length&) const = default;
};

enum class FlexDirection : uint8_t { Column, Row, ColumnReverse, RowReverse };
enum class Justify : uint8_t { FlexStart, Center, FlexEnd, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Align : uint8_t { Auto, FlexStart, Center, FlexEnd, Stretch };

struct FlexSize {
    float Width = 0;
    float Height = 0;
    bool operator==(const FlexSize&) const = default;
};

// A box in its container's coordinates. Double, like the widget geometry it becomes, so that the
// boxes come out as they did when the element layer computed them itself.
struct FlexRect {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    bool operator==(const FlexRect&) const = default;
};

// Lengths of the four sides (margins, padding, offsets).
struct FlexEdges {
    Length Left;
    Length Top;
    Length Right;
    Length Bottom;
};

// Border widths in px.
struct FlexBorders {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
};

// Whether a length gives a size: auto does not, nor a percentage of an unknown (infinite) size.
bool IsDefinite(const Length& l, float reference);
// v held within min and max (the definite ones; min wins over max), and never below 0.
float ClampSize(float v, const Length& min, const Length& max, float reference);

// What a box declares about its own size.
struct FlexBoxStyle {
    Length Width = Length::Auto();
    Length Height = Length::Auto();
    Length MinWidth = Length::Auto();
    Length MinHeight = Length::Auto();
    Length MaxWidth = Length::Auto();
    Length MaxHeight = Length::Auto();
    FlexEdges Padding;
    FlexBorders Border;
    FlexDirection Direction = FlexDirection::Column;
};

// One in-flow child as measured for the box's inner size, with its margins.
struct FlexMeasuredChild {
    FlexSize Size;
    FlexEdges Margin;
};

// The size of a box for an available size (infinite: unbounded). An auto side takes the larger of
// its content and its in-flow children laid along the box's direction, plus padding and borders.
// The content and the children are measured only when a side is auto, for the box's inner size
// (infinite where unbounded).
FlexSize MeasureFlexBox(const FlexBoxStyle& box, FlexSize available,
                        const std::function<FlexSize(float innerWidth, float innerHeight)>& measureContent,
                        const std::function<std::vector<FlexMeasuredChild>(FlexSize inner)>& measureChildren);

struct FlexContainer {
    FlexRect Content;     // inside borders and padding: where the line goes
    FlexRect PaddingBox;  // inside borders: what absolute items are placed against
    FlexDirection Direction = FlexDirection::Column;
    Justify JustifyContent = Justify::FlexStart;
    Align AlignItems = Align::Stretch;
};

struct FlexItem {
    // The item's own size: measured for the container's content size (in the line) or for its
    // padding box (absolute).
    FlexSize Measured;
    Length Width = Length::Auto();
    Length Height = Length::Auto();
    Length MinWidth = Length::Auto();
    Length MinHeight = Length::Auto();
    Length MaxWidth = Length::Auto();
    Length MaxHeight = Length::Auto();
    FlexEdges Margin;
    // left, top, right, bottom: a shift of an item in the line, the place of an absolute one.
    FlexEdges Offset{Length::Auto(), Length::Auto(), Length::Auto(), Length::Auto()};
    float Grow = 0;
    float Shrink = 0;
    Align AlignSelf = Align::Auto;
};

// The boxes of the in-flow items, one per item in the same order.
std::vector<FlexRect> LayoutFlexLine(const FlexContainer& container, const std::vector<FlexItem>& items);
// The box of an absolute item (out of the line, which it neither takes space from nor moves):
// placed by its offsets against the padding box, or where the line starts without them. Grow,
// shrink and alignment do not apply to it.
FlexRect PlaceAbsolute(const FlexContainer& container, const FlexItem& item);

}  // namespace platform::ui
