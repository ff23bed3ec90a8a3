#pragma once
// A stroked path kept as a raster layer. A grid or a fitted curve stays the same from frame to
// frame while the readings around it change; stroking a translucent 800 x 400 grid costs about
// 2 ms on the raster engine, compositing its layer about 0.07 ms. The layer is the same stroke
// drawn into a transparent image at the same whole-pixel alignment, so the result is the direct
// stroke's up to rounding.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>

#include "platform/qt/painter2d.h"

class ChartStrokeLayer {
public:
    // Strokes the painter's current path with its stroke settings: from the layer when path and
    // pen are those of the last call, else through a new layer. False, with nothing drawn, when
    // the painter cannot take layers (see ChartDotStamp::Usable); the caller strokes then.
    bool Stroke(platform::ui::Painter2D& painter);
    // How many times the layer was drawn anew.
    int Renders() const { return _renders; }

private:
    QPainterPath _path;
    QColor _colour;
    float _width = -1;
    platform::ui::LineCap _cap = platform::ui::LineCap::Butt;
    platform::ui::LineJoin _join = platform::ui::LineJoin::Miter;
    float _miterLimit = 0;
    QImage _image;
    QPoint _origin;
    bool _valid = false;
    int _renders = 0;
};
