/*
 * Shared drawing helpers for rings: attribute parsing, arc bounds and images of shapes that are
 * tinted and blitted instead of being filled each time. Ensure or EnsureShapes renders each shape
 * once in white, so that the alpha channel holds its coverage. Draw and DrawWedge then turn that
 * coverage into a colour and blit it, so one of the Ensure calls must come first, with the same
 * centre. Tinted copies are kept only for colours that last from one drawing to the next; other
 * colours are tinted into scratch images. Pixels are premultiplied throughout.
 */
#include "ui/visuals/ring_common.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/core/frame_loop.h"

namespace visuals {

double FrameSeconds() {
    auto* loop = platform::FrameLoop::TryCurrent();
    // Without a frame loop the time stands at 0. Otherwise 1500 ms gives 1.5.
    return loop ? static_cast<double>(loop->NowMs()) / 1000.0 : 0.0;
}

std::optional<std::string> StringAttribute(const platform::ui::MarkupAttributes& attrs, const char* name) {
    auto v = attrs.String(name);
    if (!v) return std::nullopt;
    return v->toStdString();
}

std::optional<Color> ColorAttribute(const platform::ui::MarkupAttributes& attrs, const char* name) {
    auto v = StringAttribute(attrs, name);
    if (!v) return std::nullopt;
    auto parsed = Libraries::ColorUtils::TryParseHtmlString(*v);
    // A second try for hex digits written without the sign: "FF8800" is read as "#FF8800". Empty
    // text and text that already has the sign are not tried again.
    if (!parsed && !v->empty() && (*v)[0] != '#') parsed = Libraries::ColorUtils::TryParseHtmlString("#" + *v);
    return parsed;
}

// Angles run clockwise from 3 o'clock, as y points down, and the box is relative to the ring's
// centre. For 45 degrees, a sweep of 90 and radii 10 and 20, the end points span x from -14.1 to
// 14.1 and y from 7.1 to 14.1; the outer extreme at 90 degrees then lowers the bottom edge to 20.
QRectF ArcBounds(double fromDeg, double sweepDeg, double innerRadius, double outerRadius) {
    constexpr double DEG = 3.14159265358979323846 / 180.0;
    const double inner = std::min(innerRadius, outerRadius);
    const double outer = std::max(innerRadius, outerRadius);
    if (sweepDeg >= 360.0) return QRectF(-outer, -outer, 2 * outer, 2 * outer);
    double left = 0, top = 0, right = 0, bottom = 0;
    // The first point replaces the zeros; otherwise the centre would be part of every box.
    bool first = true;
    auto add = [&](QPointF p) {
        left = first ? p.x() : std::min(left, p.x());
        right = first ? p.x() : std::max(right, p.x());
        top = first ? p.y() : std::min(top, p.y());
        bottom = first ? p.y() : std::max(bottom, p.y());
        first = false;
    };
    for (double a : {fromDeg, fromDeg + sweepDeg}) {
        const QPointF d(std::cos(a * DEG), std::sin(a * DEG));
        add(d * inner);
        add(d * outer);
    }
    // The outer arc's extremes at 3, 6, 9 and 12 o'clock that the arc passes.
    for (double a = std::ceil(fromDeg / 90.0) * 90.0; a <= fromDeg + sweepDeg; a += 90.0) {
        add(QPointF(std::cos(a * DEG), std::sin(a * DEG)) * outer);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRect TickSprites::VisibleRect(QPainter& painter) {
    // A widget's repaint comes as the engine's clip to the part being repainted (in device
    // pixels), not as a clip set on the painter.
    QRect visible;
    if (QPaintEngine* engine = painter.paintEngine()) {
        const QRegion part = engine->systemClip();
        bool invertible = false;
        const QTransform back = painter.deviceTransform().inverted(&invertible);
        // Mapped back into the painter's own coordinates and widened by one pixel against
        // rounding. If the transform can't be inverted, the clip is ignored.
        if (!part.isEmpty() && invertible) visible = back.mapRect(QRectF(part.boundingRect())).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (painter.hasClipping()) {
        const QRect own = painter.clipBoundingRect().toAlignedRect();
        visible = visible.isNull() ? own : visible.intersected(own);
    }
    // A null rectangle means that no limit is known; the callers then draw everything.
    return visible;
}

bool TickSprites::IsRaster(QPainter& painter) {
    // Images made at one pixel per unit only fit an unscaled raster target; anything else
    // (a recorder, print, a scaled or turned element, a high-density screen) gets vector drawing.
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return false;
    if (painter.device() == nullptr || painter.device()->devicePixelRatioF() != 1.0) return false;
    // Qt orders the transform types by complexity, so this admits only no transform or a plain
    // shift.
    return painter.worldTransform().type() <= QTransform::TxTranslate;
}

void TickSprites::Ensure(const std::vector<QPointF>& inner, const std::vector<QPointF>& outer, float width, QPointF center,
                         uint64_t version) {
    // The part of the centre below a whole pixel is rendered into the images: 100.25 leaves 0.25,
    // and -0.25 leaves 0.75 because floor goes down to -1.
    const QPointF fraction(center.x() - std::floor(center.x()), center.y() - std::floor(center.y()));
    // Moving the centre by whole pixels keeps the images. The points are not compared, so a caller
    // that changes them must pass another version. Both point lists need the same length.
    if (version == _version && width == _width && fraction == _fraction && _sprites.size() == inner.size()) return;
    _version = version;
    _width = width;
    _fraction = fraction;
    _sprites.resize(inner.size());
    const double half = width / 2.0;
    for (size_t i = 0; i < inner.size(); ++i) {
        const QPointF a = inner[i] + fraction;
        const QPointF b = outer[i] + fraction;
        const QLineF line(a, b);
        const double len = line.length();
        // A tick of no length keeps this flat shape, which has no area to fill, and so avoids the
        // division by zero below.
        QPointF quad[4] = {a, b, b, a};
        if (len > 0) {
            // The line's normal, scaled to half the width. A tick from (0, -10) to (0, -20) with
            // width 4 gives (2, 0), so its sides lie at x = 2 and x = -2.
            const QPointF n(-(line.dy() / len) * half, (line.dx() / len) * half);
            quad[0] = a + n;
            quad[1] = b + n;
            quad[2] = b - n;
            quad[3] = a - n;
        }
        QPainterPath path;
        path.moveTo(quad[0]);
        for (int k = 1; k < 4; ++k) path.lineTo(quad[k]);
        path.closeSubpath();
        RenderSprite(i, path);
    }
    FinishBuild();
}

void TickSprites::RenderSprite(size_t index, const QPainterPath& shape) {
    const QRectF bounds = shape.boundingRect();
    // Leaves a spare pixel on each side for the soft edge. A shape from 2.3 to 5.7 gets a box
    // starting at 1 and 4 + 3 = 7 pixels wide, which ends at 8.
    const QRect box(static_cast<int>(std::floor(bounds.left())) - 1, static_cast<int>(std::floor(bounds.top())) - 1,
                    static_cast<int>(std::ceil(bounds.width())) + 3, static_cast<int>(std::ceil(bounds.height())) + 3);
    Sprite& sprite = _sprites[index];
    sprite.Box = box;
    sprite.Image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    sprite.Image.fill(Qt::transparent);
    QPainter p(&sprite.Image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(-box.left(), -box.top());
    // White at full strength leaves the antialiased coverage in the alpha channel, which is all
    // that tinting reads.
    p.fillPath(shape, Qt::white);
    p.end();
    // Holds up to two fully covered runs per row as start and end, the end not included; 0, 0 is
    // an empty run. Alphas of 0, 128, 255, 255, 90 give {2, 4, 0, 0}. Any further run is simply
    // tinted pixel by pixel.
    sprite.Solid.assign(static_cast<size_t>(box.height()), {0, 0, 0, 0});
    for (int y = 0; y < box.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(sprite.Image.constScanLine(y));
        std::array<int, 4>& runs = sprite.Solid[static_cast<size_t>(y)];
        int found = 0;
        for (int x = 0; x < box.width() && found < 2;) {
            if (qAlpha(row[x]) != 255) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < box.width() && qAlpha(row[x]) == 255) ++x;
            runs[static_cast<size_t>(2 * found)] = start;
            runs[static_cast<size_t>(2 * found + 1)] = x;
            ++found;
        }
    }
}

// Writes out[from] up to but not including out[to]. The solid runs are filled at once and the rest
// goes through the table; as table[255] is the colour itself, the runs save time without changing
// the result.
void TickSprites::TintRow(const QRgb* coverage, QRgb* out, int from, int to, const std::array<int, 4>& solid,
                          const QRgb* table, QRgb color) {
    int x = from;
    for (size_t k = 0; k < 4; k += 2) {
        // Cuts the run to the part still to be written, so a range starting or ending inside a run
        // works too.
        const int s0 = std::max(solid[k], x), s1 = std::min(solid[k + 1], to);
        if (s0 >= s1) continue;
        for (; x < s0; ++x) out[x] = table[qAlpha(coverage[x])];
        std::fill(out + s0, out + s1, color);
        x = s1;
    }
    for (; x < to; ++x) out[x] = table[qAlpha(coverage[x])];
}

// Drops every image made from the old sprites. The tinted copies would otherwise show the old
// shapes, as their lookup compares only colours.
void TickSprites::FinishBuild() {
    _scratch.assign(_sprites.size(), QImage());
    _wedgeTintKey.clear();
    _wedgeTint.clear();
    _tinted.clear();
    _thisDrawColors.reserve(16);
    _lastDrawColors.reserve(16);
}

void TickSprites::EnsureShapes(const std::vector<QPainterPath>& shapes, QPointF center, uint64_t version) {
    const QPointF fraction(center.x() - std::floor(center.x()), center.y() - std::floor(center.y()));
    // Shares _version with Ensure, so an instance used with both needs numbers that never coincide
    // between them.
    if (version == _version && fraction == _fraction && _sprites.size() == shapes.size()) return;
    _version = version;
    _fraction = fraction;
    _sprites.resize(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) RenderSprite(i, shapes[i].translated(fraction));
    FinishBuild();
}

// Expects a premultiplied colour and an output image of the sprite's size, and overwrites every
// pixel of it.
void TickSprites::Tint(const Sprite& sprite, QRgb c, QImage& out) {
    // One colour per coverage level, worked out once: the loop over the pixels only looks up.
    const uint r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
    QRgb table[256];
    table[0] = 0;
    for (uint k = 1; k < 255; ++k) {
        // Adding 127 rounds to the nearest value: a channel of 200 at coverage 128 gives (25600 +
        // 127) / 255 = 100.
        table[k] = qRgba((r * k + 127) / 255, (g * k + 127) / 255, (b * k + 127) / 255, (a * k + 127) / 255);
    }
    table[255] = c;
    const int w = sprite.Image.width(), h = sprite.Image.height();
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(sprite.Image.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        TintRow(src, dst, 0, w, sprite.Solid[static_cast<size_t>(y)], table, c);
    }
}

TickSprites::Tinted* TickSprites::CachedFor(QRgb key) {
    for (auto& t : _tinted) {
        if (t.Key == key) return &t;
    }
    // Only a colour that stayed since the last drawing earns tinted copies.
    if (std::find(_lastDrawColors.begin(), _lastDrawColors.end(), key) == _lastDrawColors.end()) return nullptr;
    if (_tinted.size() >= MAX_CACHED_COLORS) {
        // At the limit, the colour drawn longest ago gives up its place.
        auto oldest = std::min_element(_tinted.begin(), _tinted.end(),
                                       [](const Tinted& a, const Tinted& b) { return a.LastDraw < b.LastDraw; });
        _tinted.erase(oldest);
    }
    // The images start out null and are tinted when a tick first needs them. The returned pointer
    // holds only until the next call, which may add or erase entries.
    _tinted.push_back(Tinted{key, _draws, std::vector<QImage>(_sprites.size())});
    return &_tinted.back();
}

void TickSprites::Draw(QPainter& target, QPointF center, const int* ticks, size_t count, const QColor& color) {
    // Lookups use the plain colour, while the pixels need the premultiplied one.
    const QRgb key = color.rgba64().toArgb32();
    const QRgb premultiplied = qPremultiply(key);
    if (std::find(_thisDrawColors.begin(), _thisDrawColors.end(), key) == _thisDrawColors.end()) _thisDrawColors.push_back(key);
    Tinted* cached = CachedFor(key);
    if (cached) cached->LastDraw = _draws;
    // Only the whole-pixel part of the centre is used for placing; the fraction is already in the
    // images.
    const QPoint base(static_cast<int>(std::floor(center.x())), static_cast<int>(std::floor(center.y())));
    // The images land on whole pixels unscaled: smooth transformation would only send each blit
    // down the raster engine's slow general path (and its thread pool) for the same pixels.
    const bool smooth = target.testRenderHint(QPainter::SmoothPixmapTransform);
    if (smooth) target.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect visible = VisibleRect(target);
    for (size_t i = 0; i < count; ++i) {
        // Indices outside the ring are skipped without notice.
        if (ticks[i] < 0 || static_cast<size_t>(ticks[i]) >= _sprites.size()) continue;
        const auto t = static_cast<size_t>(ticks[i]);
        const Sprite& sprite = _sprites[t];
        const QPoint at = base + sprite.Box.topLeft();
        // A tick outside the part being repainted is neither tinted nor blitted.
        if (!visible.isNull() && !visible.intersects(QRect(at, sprite.Box.size()))) continue;
        if (cached) {
            QImage& image = cached->Images[t];
            if (image.isNull()) {
                image = QImage(sprite.Image.size(), QImage::Format_ARGB32_Premultiplied);
                Tint(sprite, premultiplied, image);
            }
            target.drawImage(at, image);
        } else {
            // A colour in motion: tinted into this sprite's own scratch image, kept across frames.
            QImage& scratch = _scratch[t];
            // Needs no clearing, since Tint overwrites the whole image.
            if (scratch.size() != sprite.Image.size()) scratch = QImage(sprite.Image.size(), QImage::Format_ARGB32_Premultiplied);
            Tint(sprite, premultiplied, scratch);
            target.drawImage(at, scratch);
        }
    }
    if (smooth) target.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Expects a premultiplied colour and room for 256 entries; entry k is the colour at coverage k /
// 255.
void FillCoverageTable(QRgb c, QRgb* table) {
    const uint r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
    auto mul = [](uint v, uint k) {
        const uint t = v * k;
        // Divides by 255 using shifts. For 200 at 128: 25600 + 100 + 128 = 25828, and shifting by
        // 8 gives 100.
        return (t + (t >> 8) + 0x80) >> 8;
    };
    table[0] = 0;
    for (uint k = 1; k < 255; ++k) table[k] = qRgba(mul(r, k), mul(g, k), mul(b, k), mul(a, k));
    table[255] = c;
}

namespace {

// The part of a unit pixel on the positive side of a straight edge, from the signed distance of
// the pixel's centre to the edge and the edge's unit normal (the exact box coverage).
double EdgeCoverage(double distance, double nx, double ny) {
    // Coverage depends only on how steep the edge is, not on which way it faces, so the signs are
    // dropped.
    const double a = std::max(std::abs(nx), std::abs(ny));
    const double b = std::min(std::abs(nx), std::abs(ny));
    const double half = (a + b) / 2.0;
    if (distance >= half) return 1.0;
    if (distance <= -half) return 0.0;
    const double flat = (a - b) / 2.0;
    // Here the edge crosses two opposite sides of the pixel and coverage grows evenly: an upright
    // edge at distance 0.25 covers 0.5 + 0.25 = 0.75. An upright or level edge always ends here or
    // earlier, so the division by b below never meets zero.
    if (std::abs(distance) <= flat) return 0.5 + distance / a;
    // Here the edge cuts off one corner triangle. A diagonal edge at distance 0.354 leaves a
    // corner of 0.354 and an area of 0.125, so coverage is 0.875.
    const double corner = half - std::abs(distance);
    const double area = corner * corner / (2.0 * a * b);
    return distance > 0 ? 1.0 - area : area;
}

}  // namespace

// Draws the part of one sprite that lies between two rays from the centre, with angles as in
// ArcBounds. The bounds are relative to the centre and must enclose the wedge, because pixels
// beyond them are not drawn.
void TickSprites::DrawWedge(QPainter& target, QPointF center, int index, const QColor& color, double fromDeg,
                            double sweepDeg, const QRectF& bounds) {
    if (index < 0 || static_cast<size_t>(index) >= _sprites.size() || sweepDeg <= 0) return;
    const auto t = static_cast<size_t>(index);
    const Sprite& sprite = _sprites[t];
    const QPoint base(static_cast<int>(std::floor(center.x())), static_cast<int>(std::floor(center.y())));
    const QPointF fraction = center - QPointF(base);
    // Only the pixels the wedge can reach, inside the sprite.
    const QRect reach = QRect(static_cast<int>(std::floor(bounds.left() + fraction.x())) - 1,
                              static_cast<int>(std::floor(bounds.top() + fraction.y())) - 1,
                              static_cast<int>(std::ceil(bounds.width())) + 3, static_cast<int>(std::ceil(bounds.height())) + 3)
                            .intersected(sprite.Box);
    // Only the part being repainted is worked out.
    const QRect visible = VisibleRect(target);
    // The visible part is in painter coordinates, so it is shifted to be relative to the centre's
    // whole pixel, like the sprite boxes.
    const QRect seen = visible.isNull() ? reach : reach.intersected(visible.translated(-base));
    if (seen.isEmpty()) return;
    QImage& scratch = _scratch[t];
    if (scratch.size() != sprite.Image.size()) scratch = QImage(sprite.Image.size(), QImage::Format_ARGB32_Premultiplied);
    constexpr double DEG = 3.14159265358979323846 / 180.0;
    const double a0 = fromDeg * DEG, a1 = (fromDeg + std::min(sweepDeg, 360.0)) * DEG;
    // Inside the first edge: clockwise of the ray at a0; inside the second: anticlockwise of a1.
    const double n0x = -std::sin(a0), n0y = std::cos(a0);
    const double n1x = std::sin(a1), n1y = -std::cos(a1);
    // Below 180 degrees a point must be inside both edges; from 180 on, inside either one is
    // enough. A sweep of 270 treated the first way would keep only a quarter.
    const bool both = sweepDeg < 180.0;
    // The colour and the coverage are combined as the raster engine does for a filled shape.
    const QRgb c = qPremultiply(color.rgba64()).toArgb32();
    QRgb table[256];
    FillCoverageTable(c, table);
    // The sprite in this colour, kept while the colour stays: the parts wholly inside the wedge
    // are copied from it.
    if (_wedgeTintKey.size() != _sprites.size()) {
        // FinishBuild empties these lists, so new sprites always start without a tinted copy.
        _wedgeTintKey.assign(_sprites.size(), 0);
        _wedgeTint.assign(_sprites.size(), QImage());
    }
    const QRgb key = color.rgba64().toArgb32();
    if (std::find(_thisDrawColors.begin(), _thisDrawColors.end(), key) == _thisDrawColors.end()) _thisDrawColors.push_back(key);
    QImage& tinted = _wedgeTint[t];
    bool haveTinted = !tinted.isNull() && _wedgeTintKey[t] == c;
    // As in CachedFor, only a colour seen in the last drawing earns a whole tinted sprite.
    // Otherwise just the pixels needed are tinted, row by row.
    if (!haveTinted && std::find(_lastDrawColors.begin(), _lastDrawColors.end(), key) != _lastDrawColors.end()) {
        if (tinted.size() != sprite.Image.size()) tinted = QImage(sprite.Image.size(), QImage::Format_ARGB32_Premultiplied);
        const int w = sprite.Image.width(), h = sprite.Image.height();
        for (int y = 0; y < h; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(sprite.Image.constScanLine(y));
            QRgb* dst = reinterpret_cast<QRgb*>(tinted.scanLine(y));
            TintRow(src, dst, 0, w, sprite.Solid[static_cast<size_t>(y)], table, c);
        }
        _wedgeTintKey[t] = c;
        haveTinted = true;
    }
    // From here on x and y count from the sprite's own corner, and right is one past the last
    // pixel.
    const QRect local = seen.translated(-sprite.Box.topLeft());
    const int left = local.left(), right = local.right() + 1;
    // Along a row each edge is wholly outside, then cut (within three quarters of a pixel), then
    // wholly inside, or the other way round; only the cut pixels need their coverage worked out.
    struct Band {
        int Lo, Hi;          // the cut pixels: [Lo, Hi]
        int Before, After;  // 0 outside, 1 inside, 2 cut
        int At(int x) const { return x < Lo ? Before : x > Hi ? After : 2; }
    };
    auto band = [&](double start, double step) {
        // An edge parallel to the row keeps one distance all along it, so the row has a single
        // state. Lo = right makes At return it for every pixel, and dividing by the step is
        // avoided.
        if (std::abs(step) < 1e-12) {
            const int state = start >= 0.75 ? 1 : start <= -0.75 ? 0 : 2;
            return Band{right, left - 1, state, state};
        }
        // The pixel offsets at which the distance reaches -0.75 and 0.75. With start -3 and step 1
        // these are 2.25 and 3.75, so pixels 2 to 4 count as cut, those before as outside and
        // those after as inside.
        double from = (-0.75 - start) / step, to = (0.75 - start) / step;
        if (from > to) std::swap(from, to);
        // A tiny step can give enormous offsets; clamping while still in double keeps the
        // conversion to int in range.
        const double lo = std::clamp(std::floor(from), -1.0, static_cast<double>(right - left));
        const double hi = std::clamp(std::ceil(to), -1.0, static_cast<double>(right - left));
        return Band{left + static_cast<int>(lo), left + static_cast<int>(hi), step > 0 ? 0 : 1, step > 0 ? 1 : 0};
    };
    for (int y = local.top(); y <= local.bottom(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(sprite.Image.constScanLine(y));
        const QRgb* ready = haveTinted ? reinterpret_cast<const QRgb*>(tinted.constScanLine(y)) : nullptr;
        QRgb* dst = reinterpret_cast<QRgb*>(scratch.scanLine(y));
        // The pixel's middle, hence the 0.5, measured from the exact centre of the ring.
        const double py = sprite.Box.top() + y + 0.5 - fraction.y();
        const double px0 = sprite.Box.left() + left + 0.5 - fraction.x();
        const double start0 = px0 * n0x + py * n0y;
        const double start1 = px0 * n1x + py * n1y;
        const Band b0 = band(start0, n0x), b1 = band(start1, n1x);
        // The two bands split the row into at most five stretches. Neither edge changes state
        // within a stretch, so testing its first pixel is enough.
        int cuts[6] = {left, b0.Lo, b0.Hi + 1, b1.Lo, b1.Hi + 1, right};
        for (int& x : cuts) x = std::clamp(x, left, right);
        std::sort(cuts, cuts + 6);
        for (int k = 0; k < 5; ++k) {
            const int from = cuts[k], to = cuts[k + 1];
            if (from >= to) continue;
            const int s0 = b0.At(from), s1 = b1.At(from);
            const bool outside = both ? (s0 == 0 || s1 == 0) : (s0 == 0 && s1 == 0);
            const bool inside = both ? (s0 == 1 && s1 == 1) : (s0 == 1 || s1 == 1);
            if (outside) {
                // The scratch image still holds earlier pixels, and the whole rectangle is
                // blitted, so the outside has to be cleared.
                std::fill(dst + from, dst + to, 0u);
            } else if (inside && ready) {
                std::copy(ready + from, ready + to, dst + from);
            } else if (inside) {
                TintRow(src, dst, from, to, sprite.Solid[static_cast<size_t>(y)], table, c);
            } else {
                for (int x = from; x < to; ++x) {
                    const uint shape = qAlpha(src[x]);
                    const double d0 = start0 + n0x * (x - left), d1 = start1 + n1x * (x - left);
                    const double c0 = d0 >= 0.75 ? 1.0 : d0 <= -0.75 ? 0.0 : EdgeCoverage(d0, n0x, n0y);
                    const double c1 = d1 >= 0.75 ? 1.0 : d1 <= -0.75 ? 0.0 : EdgeCoverage(d1, n1x, n1y);
                    // The product keeps what both edges cover; the other form joins the two
                    // without counting the overlap twice. Two halves give 0.25 and 0.75.
                    const double wedge = both ? c0 * c1 : c0 + c1 - c0 * c1;
                    const uint coverage = wedge <= 0.0 ? 0u : wedge >= 1.0 ? shape : static_cast<uint>(std::lround(shape * wedge));
                    dst[x] = table[coverage];
                }
            }
        }
    }
    const bool smooth = target.testRenderHint(QPainter::SmoothPixmapTransform);
    if (smooth) target.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Blits only the rectangle just written, as the rest of the scratch image may be left from an
    // earlier call.
    target.drawImage(base + seen.topLeft(), scratch, local);
    if (smooth) target.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void ShapeStamp::Blit(QPainter& target, QPoint base, const QColor& color) {
    // The premultiplied colour and the coverage product of the raster engine's solid fill.
    const QRgb c = qPremultiply(color.rgba64()).toArgb32();
    // Only the colour is compared, so whoever replaces the mask must also reset _tinted to null
    // for the new shape to show.
    if (_tinted.isNull() || _tintKey != c) {
        if (_tinted.size() != _mask.size()) _tinted = QImage(_mask.size(), QImage::Format_ARGB32_Premultiplied);
        QRgb table[256];
        FillCoverageTable(c, table);
        for (int y = 0; y < _mask.height(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(_mask.constScanLine(y));
            QRgb* dst = reinterpret_cast<QRgb*>(_tinted.scanLine(y));
            for (int x = 0; x < _mask.width(); ++x) dst[x] = table[qAlpha(src[x])];
        }
        _tintKey = c;
    }
    const bool smooth = target.testRenderHint(QPainter::SmoothPixmapTransform);
    if (smooth) target.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The box holds the mask's offset from the base point, which is given in whole pixels.
    target.drawImage(base + _box.topLeft(), _tinted);
    if (smooth) target.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

}  // namespace visuals
