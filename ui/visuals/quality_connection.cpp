/*
 * Paints signal bars as vertical round-capped strokes, scaled from a fixed square view to the
 * content box. SetLevel caps the level and asks for a repaint only when it changes.
 */
#include "ui/visuals/quality_connection.h"

#include <algorithm>

#include "platform/qt/markup.h"

using namespace platform::ui;

QualityConnection::QualityConnection() {
    SetPickingMode(PickingMode::Ignore);
    Style().SetWidth(Length::Px(VIEW_SIZE));
    Style().SetHeight(Length::Px(VIEW_SIZE));
    SetPaintCallback([this](Painter2D& p) { OnGenerateVisualContent(p); });
}

void QualityConnection::SetLevel(unsigned level) {
    level = std::min(level, MAX_LEVEL);
    if (level == _level) return;
    _level = level;
    MarkDirtyRepaint();
}

void QualityConnection::OnGenerateVisualContent(Painter2D& p) const {
    const QRectF box = ContentRect();
    const double w = box.width();
    const double h = box.height();
    if (w <= 0 || h <= 0) return;
    const double sx = w / VIEW_SIZE;
    const double sy = h / VIEW_SIZE;
    // Thickness follows the horizontal scale alone, while bar heights follow the vertical one.
    const double stroke = sx * BAR_WIDTH;
    if (stroke <= 0) return;
    p.LineWidth = static_cast<float>(stroke);
    p.Cap = LineCap::Round;
    p.Join = LineJoin::Round;
    for (size_t i = 0; i < BAR_X.size(); ++i) {
        const double y1 = box.bottom() - stroke / 2.0;
        // Each end is pulled in by half a stroke because the round cap adds it back: at natural
        // size the 4.64 bar is a line of 1.248 plus two caps of 1.696.
        const double y0 = box.bottom() - sy * BAR_HEIGHTS[i] + stroke / 2.0;
        // In a flat box a short bar can be lower than its stroke is thick; it is then left out.
        if (y1 <= y0) continue;
        const double x = box.left() + sx * (BAR_X[i] + BAR_WIDTH / 2.0);
        p.StrokeColor = i < _level ? COLOR_ACTIVE : COLOR_INACTIVE;
        p.BeginPath();
        p.MoveTo(QPointF(x, y0));
        p.LineTo(QPointF(x, y1));
        p.Stroke();
    }
}

void QualityConnection::RegisterMarkup() {
    Markup::Register<QualityConnection>("QualityConnection", [](QualityConnection& q, const MarkupAttributes& a) {
        if (auto v = a.UInt("level")) q.SetLevel(*v);
    });
}
