/*
 * Draws a dot as a filled and outlined circle, or copies a ready-made image of one. Prepare
 * renders an image for each subpixel offset and must run before Stamp, which picks the nearest
 * offset.
 */
#include "ui/visuals/chart_dot_stamp.h"

#include <QPaintEngine>
#include <cmath>

void DrawChartDot(platform::ui::Painter2D& painter, QPointF centre, float radius) {
    painter.BeginPath();
    painter.Arc(centre, radius, 0, 360);
    painter.Fill(platform::ui::FillRule::NonZero);
    painter.BeginPath();
    painter.Arc(centre, radius, 0, 360);
    painter.Stroke();
}

bool ChartDotStamp::Usable(platform::ui::Painter2D& painter) {
    QPainter& p = painter.Raw();
    const QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !p.device()) return false;
    if (p.device()->devicePixelRatio() != 1) return false;
    const QTransform& t = p.transform();
    // Scaling or rotation would resample the images, and a fractional shift would blur them, so
    // only whole-pixel translations pass.
    if (t.type() > QTransform::TxTranslate) return false;
    return t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

void ChartDotStamp::Prepare(const QColor& fill, const QColor& stroke, float radius, float strokeWidth) {
    if (fill == _fill && stroke == _stroke && radius == _radius && strokeWidth == _strokeWidth) return;
    _fill = fill;
    _stroke = stroke;
    _radius = radius;
    _strokeWidth = strokeWidth;
    // Leaves room for half the outline and one spare pixel. Radius 3 with stroke 1 gives 5, so the
    // image is 12 pixels wide.
    _pad = static_cast<int>(std::ceil(radius + strokeWidth / 2 + 1));
    const int size = 2 * _pad + 2;
    for (int fy = 0; fy < PHASES; ++fy) {
        for (int fx = 0; fx < PHASES; ++fx) {
            QImage& image = _images[static_cast<size_t>(fy * PHASES + fx)];
            image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter qp(&image);
            platform::ui::Painter2D painter(qp);
            painter.FillColor = fill;
            painter.StrokeColor = stroke;
            painter.LineWidth = strokeWidth;
            painter.Cap = platform::ui::LineCap::Round;
            painter.Join = platform::ui::LineJoin::Round;
            const double step = 1.0 / PHASES;
            DrawChartDot(painter, QPointF(_pad + fx * step, _pad + fy * step), radius);
        }
    }
}

void ChartDotStamp::Stamp(QPainter& painter, QPointF centre) const {
    const QTransform& t = painter.transform();
    const long qx = std::lround((centre.x() + t.dx()) * PHASES);
    const long qy = std::lround((centre.y() + t.dy()) * PHASES);
    // The mask needs PHASES to be a power of two and keeps the phase non-negative left of zero.
    // With four phases, -0.25 becomes -1, hence phase 3 of pixel -1.
    const long fx = qx & (PHASES - 1);
    const long fy = qy & (PHASES - 1);
    const long bx = (qx - fx) / PHASES;
    const long by = (qy - fy) / PHASES;
    const QImage& image = _images[static_cast<size_t>(fy * PHASES + fx)];
    // The painter adds its translation again, so it is subtracted here and the image lands on
    // whole pixels.
    painter.drawImage(QPointF(static_cast<double>(bx - _pad) - t.dx(), static_cast<double>(by - _pad) - t.dy()), image);
}
