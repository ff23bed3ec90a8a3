#pragma once
// The level track of the unit data panel: five filled segments (red, orange, green, orange, red)
// with rounded outer ends, scaled from a 208 px design width to the content box.
#include <QColor>
#include <array>

#include "platform/qt/element.h"
#include "platform/qt/painter2d.h"

class BubbleTrack : public platform::ui::Element {
public:
    enum class RoundSide { None = 0, Left = 1, Right = 2 };

    static constexpr float BASE_WIDTH = 208.0f;
    static constexpr std::array<float, 5> SEGMENT_WIDTHS = {33, 33, 68, 33, 33};
    static constexpr std::array<float, 4> GAPS = {2, 2, 2, 2};
    static inline const QColor COLOR_RED = QColor(141, 42, 42, 255);
    static inline const QColor COLOR_ORANGE = QColor(140, 89, 52, 255);
    static inline const QColor COLOR_GREEN = QColor(19, 135, 50, 255);
    static inline const std::array<QColor, 5> SEGMENT_COLORS = {COLOR_RED, COLOR_ORANGE, COLOR_GREEN, COLOR_ORANGE,
                                                                COLOR_RED};
    static constexpr std::array<RoundSide, 5> SEGMENT_ROUND = {RoundSide::Left, RoundSide::None, RoundSide::None,
                                                               RoundSide::None, RoundSide::Right};

    BubbleTrack();

    void OnGenerateVisualContent(platform::ui::Painter2D& painter) const;
    static void DrawSegment(platform::ui::Painter2D& painter, double x, double y, double w, double h, RoundSide side,
                            const QColor& color);

    static void RegisterMarkup();
};
