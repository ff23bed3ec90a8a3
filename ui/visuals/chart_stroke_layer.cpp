/*
 * Strokes the painter's current path by way of a cached image. Stroke() compares path and pen with
 * those of the stored layer, replays the path into a transparent image when they differ, and then
 * draws the image through the raw painter. A false return means nothing was drawn and the caller
 * has to stroke the path itself.
 */
#include "ui/visuals/chart_stroke_layer.h"

#include <QPainter>
#include <cmath>

#include "ui/visuals/chart_dot_stamp.h"

bool ChartStrokeLayer::Stroke(platform::ui::Painter2D& painter) {
    if (!ChartDotStamp::Usable(painter)) return false;
    const QPainterPath& path = painter.Path();
    if (path.isEmpty()) return true;
    QPainter& raw = painter.Raw();
    const QPointF shift(raw.transform().dx(), raw.transform().dy());
    const bool same = _valid && _colour == painter.StrokeColor && _width == painter.LineWidth && _cap == painter.Cap &&
                      _join == painter.Join && _miterLimit == painter.MiterLimit && _path == path;
    if (!same) {
        // Room for caps and joins around the path's box (miter joins can reach further).
        const double margin = painter.LineWidth * (painter.Join == platform::ui::LineJoin::Miter ? painter.MiterLimit : 1.0) + 2;
        // A width of 2 with miter limit 10 gives a margin of 22; other joins give 4.
        const QRectF box = path.boundingRect().adjusted(-margin, -margin, margin, margin).translated(shift);
        // Whole pixels outwards: a box from 10.3 to 50.2 gets origin 10 and width 51 - 10 = 41.
        const QPoint origin(static_cast<int>(std::floor(box.left())), static_cast<int>(std::floor(box.top())));
        const QSize size(static_cast<int>(std::ceil(box.right())) - origin.x(), static_cast<int>(std::ceil(box.bottom())) - origin.y());
        // Leaving here touches neither the image nor the stored path and pen, so the two still
        // match.
        if (size.width() <= 0 || size.height() <= 0 || size.width() > 8192 || size.height() > 8192) return false;
        if (_image.size() != size) _image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        _image.fill(Qt::transparent);
        {
            QPainter qp(&_image);
            // Device pixel origin becomes the image's (0, 0).
            qp.translate(shift - QPointF(origin));
            platform::ui::Painter2D layer(qp);
            layer.StrokeColor = painter.StrokeColor;
            layer.LineWidth = painter.LineWidth;
            layer.Cap = painter.Cap;
            layer.Join = painter.Join;
            layer.MiterLimit = painter.MiterLimit;
            layer.BeginPath();
            for (int i = 0; i < path.elementCount(); ++i) {
                const QPainterPath::Element e = path.elementAt(i);
                if (e.isMoveTo()) {
                    layer.MoveTo(e);
                } else if (e.isLineTo()) {
                    layer.LineTo(e);
                } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                    layer.BezierCurveTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                    // A cubic takes three elements; the two just read must not be replayed.
                    i += 2;
                }
            }
            layer.Stroke();
        }
        _path = path;
        _colour = painter.StrokeColor;
        _width = painter.LineWidth;
        _cap = painter.Cap;
        _join = painter.Join;
        _miterLimit = painter.MiterLimit;
        _origin = origin;
        _valid = true;
        ++_renders;
    }
    raw.drawImage(QPointF(_origin) - shift, _image);
    return true;
}
