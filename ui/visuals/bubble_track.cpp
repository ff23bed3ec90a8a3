/*
 * Paints a row of coloured segments from the tables in the header, left to right, each as its own
 * filled path. Only widths and gaps scale with the content box; the height is taken whole.
 */
#include "ui/visuals/bubble_track.h"

#include <algorithm>

#include "platform/qt/markup.h"

using namespace platform::ui;

BubbleTrack::BubbleTrack() {
    SetPickingMode(PickingMode::Ignore);
    SetPaintCallback([this](Painter2D& p) { OnGenerateVisualContent(p); });
}

void BubbleTrack::OnGenerateVisualContent(Painter2D& p) const {
    const QRectF box = ContentRect();
    if (box.width() <= 0 || box.height() <= 0) return;
    // The segments and gaps add up to the base width: 4 × 33 + 68 + 4 × 2 = 208. A box 416 wide
    // gives scale 2, so 66, 136 and gaps of 4.
    const double scale = box.width() / BASE_WIDTH;
    p.LineWidth = 0;
    double x = box.left();
    for (size_t i = 0; i < SEGMENT_WIDTHS.size(); ++i) {
        const double w = scale * SEGMENT_WIDTHS[i];
        DrawSegment(p, x, box.top(), w, box.height(), SEGMENT_ROUND[i], SEGMENT_COLORS[i]);
        x += w;
        // There is one gap fewer than segments, so none follows the last.
        if (i < GAPS.size()) x += scale * GAPS[i];
    }
}

void BubbleTrack::DrawSegment(Painter2D& p, double x, double y, double w, double h, RoundSide side,
                              const QColor& color) {
    if (w <= 0 || h <= 0) return;
    // Half the height gives a full half-circle end; half the width is the cap for narrow segments.
    const double r = side == RoundSide::None ? 0.0 : std::min(h / 2.0, w / 2.0);
    p.FillColor = color;
    p.BeginPath();
    switch (side) {
        case RoundSide::None:
            p.MoveTo(QPointF(x, y));
            p.LineTo(QPointF(x + w, y));
            p.LineTo(QPointF(x + w, y + h));
            p.LineTo(QPointF(x, y + h));
            break;
        case RoundSide::Left:
            p.MoveTo(QPointF(x + w, y));
            p.LineTo(QPointF(x + w, y + h));
            p.LineTo(QPointF(x + r, y + h));
            // With y pointing down, 90 is the bottom and 270 the top. Clockwise passes the left
            // side; the right end runs the other way between the same angles. ClosePath then adds
            // the top edge.
            p.Arc(QPointF(x + r, y + h - r), static_cast<float>(r), 90, 270, ArcDirection::Clockwise);
            break;
        case RoundSide::Right:
            p.MoveTo(QPointF(x, y));
            p.LineTo(QPointF(x, y + h));
            p.LineTo(QPointF(x + w - r, y + h));
            p.Arc(QPointF(x + w - r, y + h - r), static_cast<float>(r), 90, 270, ArcDirection::CounterClockwise);
            break;
    }
    p.ClosePath();
    p.Fill(FillRule::NonZero);
}

void BubbleTrack::RegisterMarkup() { Markup::Register<BubbleTrack>("BubbleTrack"); }
