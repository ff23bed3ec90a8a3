/*
 * Collects path segments in one QPainterPath and paints them onto the caller's QPainter when Fill
 * or Stroke is called. Both leave the path as it is, so one outline can be filled and then
 * stroked; BeginPath is what starts afresh. Colours, line width, cap and join are read at the
 * moment of painting, so they may change while the path is being built. Text goes straight to the
 * painter and leaves the path alone.
 */
#include "platform/qt/painter2d.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPen>
#include <cmath>

namespace platform::ui {

namespace {
constexpr double PI = 3.14159265358979323846;
double Rad(double deg) { return deg * PI / 180.0; }
}  // namespace

Painter2D::Painter2D(QPainter& painter) : _painter(painter) {
    _painter.setRenderHint(QPainter::Antialiasing, true);
    _painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void Painter2D::BeginPath() { _path = QPainterPath(); }

void Painter2D::ClosePath() { _path.closeSubpath(); }

void Painter2D::MoveTo(QPointF p) { _path.moveTo(p); }

void Painter2D::LineTo(QPointF p) {
    // A line needs a current point, so on an empty path the first call only sets it and draws
    // nothing. QPainterPath by itself would begin at (0, 0).
    if (_path.elementCount() == 0) {
        _path.moveTo(p);
        return;
    }
    _path.lineTo(p);
}

void Painter2D::Arc(QPointF center, float radius, float startDeg, float endDeg, ArcDirection direction) {
    double sweep = endDeg - startDeg;
    // Sweep the short way round in the asked direction, full circles allowed.
    if (direction == ArcDirection::Clockwise) {
        // From 350 to 10 the sweep is -340 and becomes 20. An end 360 or more past the start is
        // cut to one full turn.
        if (sweep < 0) sweep = std::fmod(sweep, 360.0) + 360.0;
        if (endDeg - startDeg >= 360.0) sweep = 360.0;
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, 360.0) - 360.0;
        if (startDeg - endDeg >= 360.0) sweep = -360.0;
    }
    const QPointF start(center.x() + radius * std::cos(Rad(startDeg)), center.y() + radius * std::sin(Rad(startDeg)));
    if (_path.elementCount() == 0) {
        _path.moveTo(start);
    } else {
        _path.lineTo(start);
    }
    // Qt measures angles counter-clockwise on screen.
    const QRectF box(center.x() - radius, center.y() - radius, 2.0 * radius, 2.0 * radius);
    _path.arcTo(box, -startDeg, -sweep);
}

void Painter2D::ArcTo(QPointF p1, QPointF p2, float radius) {
    if (_path.elementCount() == 0) _path.moveTo(p1);
    const QPointF p0 = _path.currentPosition();
    const QLineF a(p1, p0);
    const QLineF b(p1, p2);
    const double angle = Rad(a.angleTo(b));
    const double half = (angle > PI ? 2 * PI - angle : angle) / 2.0;
    // A leg of no length has no direction, and a corner folded back on itself has a half angle of
    // 0, which would put the tangent points at infinity; both become a plain line to p1. A call on
    // an empty path ends here too, since p0 is then p1.
    if (radius <= 0 || std::abs(std::sin(half)) < 1e-9 || a.length() < 1e-9 || b.length() < 1e-9) {
        _path.lineTo(p1);
        return;
    }
    // With p0 (0,0), p1 (10,0), p2 (10,10) and radius 4 the half angle is 45 degrees: the tangent
    // points lie 4 from p1, at (6,0) and (10,4), the centre is (6,4), and the arc runs clockwise
    // from -90 to 0.
    const double dist = radius / std::tan(half);
    const QPointF ua = (p0 - p1) / a.length();
    const QPointF ub = (p2 - p1) / b.length();
    const QPointF t0 = p1 + ua * dist;
    const QPointF t1 = p1 + ub * dist;
    const QPointF bis = (ua + ub) / std::hypot((ua + ub).x(), (ua + ub).y());
    const QPointF c = p1 + bis * (radius / std::sin(half));
    const double startDeg = std::atan2(t0.y() - c.y(), t0.x() - c.x()) * 180.0 / PI;
    const double endDeg = std::atan2(t1.y() - c.y(), t1.x() - c.x()) * 180.0 / PI;
    // The arc turns the way the corner turns.
    const double cross = ua.x() * ub.y() - ua.y() * ub.x();
    _path.lineTo(t0);
    Arc(c, radius, static_cast<float>(startDeg), static_cast<float>(endDeg),
        cross > 0 ? ArcDirection::CounterClockwise : ArcDirection::Clockwise);
}

void Painter2D::BezierCurveTo(QPointF c1, QPointF c2, QPointF p) {
    if (_path.elementCount() == 0) _path.moveTo(c1);
    _path.cubicTo(c1, c2, p);
}

void Painter2D::QuadraticCurveTo(QPointF c, QPointF p) {
    if (_path.elementCount() == 0) _path.moveTo(c);
    _path.quadTo(c, p);
}

void Painter2D::Fill(FillRule rule) {
    _path.setFillRule(rule == FillRule::NonZero ? Qt::WindingFill : Qt::OddEvenFill);
    _painter.fillPath(_path, FillColor);
}

void Painter2D::Stroke() {
    QPen pen(StrokeColor);
    pen.setWidthF(LineWidth);
    pen.setCapStyle(Cap == LineCap::Butt ? Qt::FlatCap : Cap == LineCap::Round ? Qt::RoundCap : Qt::SquareCap);
    pen.setJoinStyle(Join == LineJoin::Miter ? Qt::MiterJoin : Join == LineJoin::Bevel ? Qt::BevelJoin : Qt::RoundJoin);
    pen.setMiterLimit(MiterLimit);
    _painter.strokePath(_path, pen);
}

QSizeF Painter2D::MeasureText(const QString& text, float fontSize, const QFont& base) {
    QFont f = base;
    // Qt takes whole pixel sizes above 0 only, so 0.3 rounds to 0 and is raised to 1. DrawText
    // rounds the same way, but on the painter's own font: the measure fits the drawing only if
    // base is that font.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
    QFontMetricsF fm(f);
    return {fm.horizontalAdvance(text), fm.height()};
}

void Painter2D::DrawText(const QString& text, QPointF topLeft, float fontSize, const QColor& color) {
    QFont f = _painter.font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
    _painter.save();
    _painter.setFont(f);
    _painter.setPen(color);
    QFontMetricsF fm(f);
    // Qt places text by its baseline, so the ascent moves the given top edge down to it.
    _painter.drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), text);
    _painter.restore();
}

}  // namespace platform::ui
