#pragma once
// Helpers shared by the vector-drawn rings: colours, the float comparison of property setters,
// rounding, the frame clock in seconds, markup colour attributes and one preallocated stroke of
// many tick lines.
#include <QColor>
#include <QLineF>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <string>
#include <limits>
#include <optional>
#include <vector>

#include "core/utils/color_utils.h"
#include "platform/qt/markup.h"
#include "platform/qt/painter2d.h"

namespace visuals {

using Libraries::Color;

inline QColor ToQColor(const Color& c) {
    auto ch = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromRgbF(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}
inline Color FromQColor(const QColor& c) {
    return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()),
            static_cast<float>(c.alphaF())};
}

// The setters' test: |a - b| below a relative 1e-6 (or a few of the smallest floats).
inline bool Approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::min() * 8.0f);
    return std::abs(b - a) < tolerance;
}

// Nearest integer, halves to the even neighbour.
inline long RoundHalfEven(double v) { return std::lround(std::nearbyint(v)); }

// Seconds of the frame clock (unscaled; the app's loop runs in real time).
double FrameSeconds();

// A colour attribute ("#RRGGBB", "#RRGGBBAA", a basic name; "#" may be left out).
std::optional<Color> ColorAttribute(const platform::ui::MarkupAttributes& attrs, const char* name);
std::optional<std::string> StringAttribute(const platform::ui::MarkupAttributes& attrs, const char* name);

// Strokes lines that were collected into a buffer kept across frames.
class LineBatch {
public:
    void Reserve(size_t n) {
        if (_lines.size() < n) _lines.resize(n);
    }
    void Clear() { _count = 0; }
    void Add(QPointF a, QPointF b) {
        if (_count >= _lines.size()) _lines.resize(_lines.empty() ? 64 : _lines.size() * 2);
        _lines[_count++] = QLineF(a, b);
    }
    size_t Count() const { return _count; }
    void Stroke(platform::ui::Painter2D& painter, const QColor& color, float width, Qt::PenCapStyle cap) {
        if (_count == 0) return;
        _pen.setColor(color);
        _pen.setWidthF(width);
        _pen.setCapStyle(cap);
        QPainter& raw = painter.Raw();
        raw.setPen(_pen);
        raw.setBrush(Qt::NoBrush);
        raw.drawLines(_lines.data(), static_cast<int>(_count));
    }

private:
    std::vector<QLineF> _lines;
    size_t _count = 0;
    QPen _pen;
};

}  // namespace visuals
