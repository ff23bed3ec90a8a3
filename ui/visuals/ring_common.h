#pragma once
// Helpers shared by the vector-drawn rings: colours, the float comparison of property setters,
// rounding, the frame clock in seconds, markup colour attributes and one preallocated stroke of
// many tick lines.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <array>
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

// The box around the part of a ring between two radii that starts at the drawing angle fromDeg
// (0 at 3 o'clock, clockwise on screen) and turns sweepDeg clockwise, relative to the centre.
QRectF ArcBounds(double fromDeg, double sweepDeg, double innerRadius, double outerRadius);

// The pixel the raster engine's solid fill gives a premultiplied colour at each coverage level
// (0 to 255), as a table of 256.
void FillCoverageTable(QRgb premultiplied, QRgb* table);

// Antialiased tick images rendered once per ring geometry. On a raster device a tick is drawn
// by blitting its image in the batch's colour: colours that stay (the base, a sector's colour,
// the highlight) keep tinted copies; a colour in the middle of an animation is tinted into a
// scratch image per tick kept across frames. The costly antialiased rasterisation happens only when the
// geometry changes.
class TickSprites {
public:
    static constexpr size_t MAX_CACHED_COLORS = 8;

    // Rebuilds the images when the geometry version, the width or the centre's sub-pixel
    // position changed. Points are tick ends relative to the centre.
    void Ensure(const std::vector<QPointF>& inner, const std::vector<QPointF>& outer, float width, QPointF center,
                uint64_t version);
    // The same for filled shapes (paths relative to the centre), one image per shape.
    void EnsureShapes(const std::vector<QPainterPath>& shapes, QPointF center, uint64_t version);
    void Draw(QPainter& target, QPointF center, const int* ticks, size_t count, const QColor& color);
    // Draws one shape cut to the wedge that starts at the drawing angle fromDeg (0 at 3 o'clock,
    // clockwise on screen) and turns sweepDeg clockwise about the centre; only the part inside
    // `bounds` (relative to the centre) can be seen. The shape's own edges keep their
    // rasterised coverage; the wedge's straight edges are antialiased by the exact area of
    // each pixel they cut.
    void DrawWedge(QPainter& target, QPointF center, int index, const QColor& color, double fromDeg, double sweepDeg,
                   const QRectF& bounds);
    static bool IsRaster(QPainter& painter);
    // The part of the device being repainted, in the painter's coordinates, or a null rectangle
    // when it paints unclipped.
    static QRect VisibleRect(QPainter& painter);

private:
    struct Sprite {
        QImage Image;  // white, premultiplied
        QRect Box;     // relative to the floored centre
        // Per row, up to two runs of wholly covered pixels, [0, 1) and [2, 3): the colour
        // itself there, without a look-up per pixel.
        std::vector<std::array<int, 4>> Solid;
    };
    struct Tinted {
        QRgb Key = 0;
        uint64_t LastDraw = 0;
        std::vector<QImage> Images;  // per tick, made when first needed
    };
    static void Tint(const Sprite& sprite, QRgb premultiplied, QImage& out);
    // One row's pixels [from, to) in the colour of each coverage level (`table`; `color` is
    // its level 255).
    static void TintRow(const QRgb* coverage, QRgb* out, int from, int to, const std::array<int, 4>& solid,
                        const QRgb* table, QRgb color);
    void RenderSprite(size_t index, const QPainterPath& shape);
    void FinishBuild();
    Tinted* CachedFor(QRgb key);

    std::vector<Sprite> _sprites;
    std::vector<Tinted> _tinted;
    std::vector<QImage> _scratch;  // per sprite, for colours in motion
    // Per sprite, tinted as the raster engine fills a shape, for the parts of cut shapes.
    std::vector<QRgb> _wedgeTintKey;
    std::vector<QImage> _wedgeTint;
    std::vector<QRgb> _lastDrawColors;
    std::vector<QRgb> _thisDrawColors;
    uint64_t _draws = 0;
    uint64_t _version = ~0ull;
    float _width = -1;
    QPointF _fraction{-1, -1};

public:
    // Starts one drawing of the ring (colours seen in two drawings in a row are kept tinted).
    void BeginDraw() {
        ++_draws;
        _lastDrawColors.swap(_thisDrawColors);
        _thisDrawColors.clear();
    }
};

// One shape that stays (a track, a frame) kept as its antialiased coverage and blitted in its
// colour: the coverage is what the raster engine gives the shape at that sub-pixel place, and the
// colour is laid on as the engine fills a shape, so the blit gives the very pixels of painting
// the shape directly. Only for unscaled raster targets (see TickSprites::IsRaster).
class ShapeStamp {
public:
    // Paints the shape (relative to `origin`) through `paint` when the key or the origin's
    // sub-pixel place changed since the last stamp, then blits it in `color`.
    template <class Paint>
    void Draw(QPainter& target, QPointF origin, uint64_t key, const QRectF& bounds, const QColor& color, Paint&& paint) {
        const QPointF fraction(origin.x() - std::floor(origin.x()), origin.y() - std::floor(origin.y()));
        if (key != _key || fraction != _fraction || _mask.isNull()) {
            _key = key;
            _fraction = fraction;
            const QRectF shifted = bounds.translated(fraction);
            _box = QRect(static_cast<int>(std::floor(shifted.left())) - 1, static_cast<int>(std::floor(shifted.top())) - 1,
                         static_cast<int>(std::ceil(shifted.width())) + 3, static_cast<int>(std::ceil(shifted.height())) + 3);
            _mask = QImage(_box.size(), QImage::Format_ARGB32_Premultiplied);
            _mask.fill(Qt::transparent);
            QPainter p(&_mask);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(fraction - QPointF(_box.topLeft()));
            paint(p);
            p.end();
            _tintKey = 0;
            _tinted = QImage();
        }
        Blit(target, QPoint(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y()))), color);
    }

private:
    void Blit(QPainter& target, QPoint base, const QColor& color);

    uint64_t _key = ~0ull;
    QPointF _fraction{-1, -1};
    QRect _box;
    QImage _mask;    // white, premultiplied
    QImage _tinted;  // the mask in _tintKey
    QRgb _tintKey = 0;
};

// Strokes lines that were collected into a buffer kept across frames.
class LineBatch {
public:
    void Reserve(size_t n) {
        if (_lines.size() < n) _lines.resize(n);
        if (_ticks.size() < n) _ticks.resize(n);
    }
    void Clear() { _count = 0; }
    void Add(QPointF a, QPointF b, int tick = -1) {
        if (_count >= _lines.size()) _lines.resize(_lines.empty() ? 64 : _lines.size() * 2);
        if (_count >= _ticks.size()) _ticks.resize(_lines.size());
        _ticks[_count] = tick;
        _lines[_count++] = QLineF(a, b);
    }
    // Through the tick images on a raster device, else as vector quads.
    void Stroke(platform::ui::Painter2D& painter, const QColor& color, TickSprites& sprites, QPointF center) {
        if (_count == 0) return;
        if (TickSprites::IsRaster(painter.Raw())) {
            sprites.Draw(painter.Raw(), center, _ticks.data(), _count, color);
            return;
        }
        Stroke(painter, color, static_cast<float>(_lastWidth), Qt::FlatCap);
    }
    void SetWidth(double width) { _lastWidth = width; }
    size_t Count() const { return _count; }
    // Butt-capped lines go out as one filled path of quads (one rasterisation for the whole
    // batch, much cheaper than stroking line by line); other caps are stroked.
    void Stroke(platform::ui::Painter2D& painter, const QColor& color, float width, Qt::PenCapStyle cap) {
        if (_count == 0) return;
        QPainter& raw = painter.Raw();
        if (cap == Qt::FlatCap) {
            _path.clear();
            _path.setFillRule(Qt::WindingFill);
            const double half = width / 2.0;
            for (size_t i = 0; i < _count; ++i) {
                const QLineF& l = _lines[i];
                const double len = l.length();
                if (len <= 0) continue;
                const QPointF n(-(l.dy() / len) * half, (l.dx() / len) * half);
                _path.moveTo(l.p1() + n);
                _path.lineTo(l.p2() + n);
                _path.lineTo(l.p2() - n);
                _path.lineTo(l.p1() - n);
                _path.closeSubpath();
            }
            raw.fillPath(_path, color);
            return;
        }
        _pen.setColor(color);
        _pen.setWidthF(width);
        _pen.setCapStyle(cap);
        raw.setPen(_pen);
        raw.setBrush(Qt::NoBrush);
        raw.drawLines(_lines.data(), static_cast<int>(_count));
    }

private:
    std::vector<QLineF> _lines;
    std::vector<int> _ticks;
    size_t _count = 0;
    double _lastWidth = 1;
    QPen _pen;
    QPainterPath _path;
};

}  // namespace visuals
