#pragma once
// The vector painter that self-drawing elements use, over an antialiased QPainter.
// Coordinates are the element's own pixels with y pointing down. Angles are degrees; 0 points
// along +x and positive angles turn clockwise on screen.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace platform::ui {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Bevel, Round };
enum class ArcDirection { Clockwise, CounterClockwise };
enum class FillRule { NonZero, OddEven };

class Painter2D {
public:
    explicit Painter2D(QPainter& painter);

    QColor FillColor = Qt::white;
    QColor StrokeColor = Qt::black;
    float LineWidth = 1.0f;
    LineCap Cap = LineCap::Butt;
    LineJoin Join = LineJoin::Miter;
    float MiterLimit = 10.0f;

    void BeginPath();
    void ClosePath();
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    // A circular arc around center from startDeg to endDeg; starts a line from the current point.
    void Arc(QPointF center, float radius, float startDeg, float endDeg, ArcDirection direction = ArcDirection::Clockwise);
    // The arc of the given radius tangent to the lines current->p1 and p1->p2 (like a canvas arcTo).
    void ArcTo(QPointF p1, QPointF p2, float radius);
    void BezierCurveTo(QPointF c1, QPointF c2, QPointF p);
    void QuadraticCurveTo(QPointF c, QPointF p);
    void Fill(FillRule rule = FillRule::NonZero);
    void Stroke();

    // Text: size in px of a line of text, and drawing it with its top-left at pos.
    static QSizeF MeasureText(const QString& text, float fontSize, const QFont& base = QFont());
    void DrawText(const QString& text, QPointF topLeft, float fontSize, const QColor& color);

    const QPainterPath& Path() const { return _path; }
    QPainter& Raw() { return _painter; }

private:
    QPainter& _painter;
    QPainterPath _path;
};

}  // namespace platform::ui
