#pragma once
// What the ring tests share: a ring element in a shown panel, drawing through the recorder, and
// counting the tick strokes by colour.
#include <QColor>
#include <map>
#include <vector>

#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/paint_recorder.h"

namespace ui_test {

// Tick strokes of one recorded drawing: how many lines went out in each colour (#AARRGGBB).
inline std::map<QString, int> StrokesByColor(const std::vector<PaintOp>& ops) {
    std::map<QString, int> out;
    for (const auto& op : ops) {
        if (op.Stroked && !op.Filled) ++out[op.StrokeColor.name(QColor::HexArgb)];
    }
    return out;
}

inline QString Argb(float r, float g, float b, float a) { return QColor::fromRgbF(r, g, b, a).name(QColor::HexArgb); }

}  // namespace ui_test
