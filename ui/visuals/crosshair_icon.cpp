/*
 * Paints a crosshair as two filled discs and two crossing bars, scaled to the shorter side of the
 * content box. The setters store a value and ask for a repaint only when it changes; painting then
 * reads the stored colours, while the size reaches it through the laid-out content box. Snapping
 * uses the panel's pixel ratio.
 */
#include "ui/visuals/crosshair_icon.h"

#include <algorithm>
#include <cmath>

#include "platform/qt/markup.h"
#include "platform/qt/panel.h"
#include "ui/visuals/unit_visuals_math.h"

using namespace platform::ui;

CrosshairIcon::CrosshairIcon() {
    SetPickingMode(PickingMode::Ignore);
    // Set directly, as SetSize() returns early for the value _size already holds.
    Style().SetWidth(Length::Px(_size));
    Style().SetHeight(Length::Px(_size));
    SetPaintCallback([this](Painter2D& p) { OnGenerateVisualContent(p); });
}

void CrosshairIcon::SetSize(float size) {
    if (Visuals::ApproximatelyEqual(_size, size)) return;
    _size = size;
    Style().SetWidth(Length::Px(size));
    Style().SetHeight(Length::Px(size));
    MarkDirtyRepaint();
}

void CrosshairIcon::SetOuterColor(const QColor& color) {
    if (_outerColor == color) return;
    _outerColor = color;
    MarkDirtyRepaint();
}

void CrosshairIcon::SetInnerColor(const QColor& color) {
    if (_innerColor == color) return;
    _innerColor = color;
    MarkDirtyRepaint();
}

float CrosshairIcon::PixelsPerPoint() const {
    if (auto* panel = GetPanel()) return static_cast<float>(panel->devicePixelRatioF());
    // Outside a panel one unit counts as one pixel.
    return 1.0f;
}

void CrosshairIcon::OnGenerateVisualContent(Painter2D& p) const {
    const QRectF box = ContentRect();
    const double m = std::min(box.width(), box.height());
    // An empty or collapsed box draws nothing.
    if (m <= 0.01) return;
    const double ppp = PixelsPerPoint();
    // Halves round to even, so that the centre and the bars land on the same device pixels.
    auto snap = [ppp](double v) { return std::nearbyint(v * ppp) / ppp; };
    const double left = box.left() + (box.width() - m) / 2.0;
    const double top = box.top() + (box.height() - m) / 2.0;
    const double cx = snap(left + m / 2.0);
    const double cy = snap(top + m / 2.0);
    const double outer = snap(m / 2.0);
    // With m = 80 at ratio 1, 10.37 snaps to 10 and the bar thickness below, 2.96, to 3.
    const double inner = snap(m * 7.0 / 54.0);
    const double t = snap(m / 27.0);
    const QPointF c(cx, cy);

    p.LineWidth = 0;
    p.FillColor = _outerColor;
    p.BeginPath();
    p.Arc(c, static_cast<float>(outer), 0, 360);
    p.ClosePath();
    p.Fill(FillRule::NonZero);

    p.FillColor = _innerColor;
    p.BeginPath();
    p.Arc(c, static_cast<float>(inner), 0, 360);
    p.ClosePath();
    p.Fill(FillRule::NonZero);
    auto rect = [&p](double x0, double y0, double x1, double y1) {
        p.MoveTo(QPointF(x0, y0));
        p.LineTo(QPointF(x1, y0));
        p.LineTo(QPointF(x1, y1));
        p.LineTo(QPointF(x0, y1));
        p.ClosePath();
    };
    // For an 80 square at the origin with t = 3 this bar spans x 38.5 to 41.5 and y 0 to 80.
    // NonZero keeps the crossing of the bars filled.
    rect(cx - t / 2.0, snap(top), cx + t / 2.0, snap(top + m));
    rect(snap(left), cy - t / 2.0, snap(left + m), cy + t / 2.0);
    p.Fill(FillRule::NonZero);
}

void CrosshairIcon::RegisterMarkup() {
    Markup::Register<CrosshairIcon>("CrosshairIcon", [](CrosshairIcon& c, const MarkupAttributes& a) {
        if (auto v = a.Float("size")) c.SetSize(*v);
        if (auto v = a.String("outer-color")) {
            // Text that QColor cannot parse leaves the current colour.
            if (QColor col = QColor::fromString(*v); col.isValid()) c.SetOuterColor(col);
        }
        if (auto v = a.String("inner-color")) {
            if (QColor col = QColor::fromString(*v); col.isValid()) c.SetInnerColor(col);
        }
    });
}
