#pragma once
// A chart dot: a circle filled white, then the same circle stroked in the series colour. Drawing
// thousands of them as paths costs about 14 us each on the raster engine, so on raster devices
// the chart stamps raster copies instead: the same dot, painted once per quarter-pixel offset,
// composited at its place. The stamped dot lies within 1/8 px of its exact centre.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <array>

#include "platform/qt/painter2d.h"

// The dot as paths: a full circle filled (non-zero), then the circle again as a new path, stroked.
void DrawChartDot(platform::ui::Painter2D& painter, QPointF centre, float radius);

class ChartDotStamp {
public:
    static constexpr int PHASES = 4;

    // Stamps stand in for paths only on a raster device at scale 1 under at most a whole-pixel
    // translation; anything else (a recording, a rotated element, a high-density screen) draws paths.
    static bool Usable(platform::ui::Painter2D& painter);

    // Renders the copies when the look changed since the last call.
    void Prepare(const QColor& fill, const QColor& stroke, float radius, float strokeWidth);
    void Stamp(QPainter& painter, QPointF centre) const;

private:
    QColor _fill;
    QColor _stroke;
    float _radius = -1;
    float _strokeWidth = -1;
    int _pad = 0;
    std::array<QImage, PHASES * PHASES> _images;
};
