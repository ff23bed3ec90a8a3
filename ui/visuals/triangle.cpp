/*
 * The constructor's paint callback leads through OnGenerate to DrawInto, which holds the only copy
 * of the path, so an owner that draws the shape itself gets the same outline. The setters store a
 * value and request a repaint, and the next paint reads it.
 */
#include "ui/visuals/triangle.h"

#include "platform/qt/markup.h"
#include "ui/visuals/unit_visuals_math.h"

using namespace platform::ui;

Triangle::Triangle(float width, float height) {
    SetPaintCallback([this](Painter2D& p) {
        if (_drawn) OnGenerate(p);
    });
    Style().SetWidth(Length::Px(width));
    Style().SetHeight(Length::Px(height));
}

void Triangle::SetFill(const QColor& fill) {
    if (Visuals::ColorsEqual(_fill, fill)) return;
    _fill = fill;
    MarkDirtyRepaint();
}

void Triangle::SetDrawn(bool drawn) {
    if (_drawn == drawn) return;
    _drawn = drawn;
    MarkDirtyRepaint();
}

void Triangle::OnGenerate(Painter2D& p) const { DrawInto(p, ContentRect(), _fill); }

void Triangle::DrawInto(Painter2D& p, const QRectF& box, const QColor& fill) {
    if (box.width() <= 0 || box.height() <= 0) return;
    // Each axis scales on its own, so a box that is not square stretches the shape: 16 x 12 gives
    // 0.667 and 0.5, and the path's start lands about (5.80, 10.49) from the top left.
    const double sx = box.width() / 24.0;
    const double sy = box.height() / 24.0;
    const double x0 = box.left();
    const double y0 = box.top();
    auto at = [&](double x, double y) { return QPointF(x0 + x * sx, y0 + y * sy); };
    p.FillColor = fill;
    p.BeginPath();
    p.MoveTo(at(8.70483, 20.9823));
    p.BezierCurveTo(at(10.2315, 23.7128), at(14.1608, 23.7128), at(15.6875, 20.9823));
    p.LineTo(at(23.862, 6.36195));
    p.BezierCurveTo(at(25.3528, 3.69566), at(23.4254, 0.409876), at(20.3707, 0.409876));
    p.LineTo(at(4.02163, 0.409876));
    // The control point at x = -0.96 lies left of the box, but the curve itself stays inside it.
    p.BezierCurveTo(at(0.966872, 0.409876), at(-0.960481, 3.69567), at(0.5303, 6.36196));
    p.LineTo(at(8.70483, 20.9823));
    p.ClosePath();
    p.Fill(FillRule::NonZero);
}

void Triangle::RegisterMarkup() {
    Markup::Register<Triangle>("Triangle", [](Triangle& t, const MarkupAttributes& a) {
        if (auto v = a.String("fill")) {
            // Text that does not parse as a colour leaves the fill unchanged.
            if (QColor c = QColor::fromString(*v); c.isValid()) t.SetFill(c);
        }
    });
}
