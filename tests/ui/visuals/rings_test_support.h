#pragma once
// What the ring tests share: a ring element in a shown panel, drawing through the recorder, and
// counting the tick strokes by colour.
#include <QColor>
#include <map>
#include <vector>

#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/paint_recorder.h"

namespace ui_test {

// Ticks of one recorded drawing by colour (#AARRGGBB): a tick goes out as one quad of a filled
// batch (butt caps) or as one stroked line (round caps).
inline int TickCount(const PaintOp& op) {
    if (!op.Filled) return 1;
    int n = 0;
    for (int i = 0; i < op.Path.elementCount(); ++i) n += op.Path.elementAt(i).isMoveTo() ? 1 : 0;
    return n;
}
inline std::map<QString, int> StrokesByColor(const std::vector<PaintOp>& ops) {
    std::map<QString, int> out;
    for (const auto& op : ops) {
        const QColor c = op.Filled ? op.FillColor : op.StrokeColor;
        out[c.name(QColor::HexArgb)] += TickCount(op);
    }
    return out;
}
// The quads of the recorded batches in drawing order, as (bounds) of each tick.
inline std::vector<QRectF> TickBounds(const std::vector<PaintOp>& ops) {
    std::vector<QRectF> out;
    for (const auto& op : ops) {
        const auto polygons = op.Path.toSubpathPolygons();
        for (const auto& poly : polygons) out.push_back(poly.boundingRect());
    }
    return out;
}

inline QString Argb(float r, float g, float b, float a) { return QColor::fromRgbF(r, g, b, a).name(QColor::HexArgb); }

}  // namespace ui_test
