#include "ui/visuals/ring_common.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/core/frame_loop.h"

namespace visuals {

double FrameSeconds() {
    auto* loop = platform::FrameLoop::TryCurrent();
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
    if (!parsed && !v->empty() && (*v)[0] != '#') parsed = Libraries::ColorUtils::TryParseHtmlString("#" + *v);
    return parsed;
}

bool TickSprites::IsRaster(QPainter& painter) {
    // Images made at one pixel per unit only fit an unscaled raster target; anything else
    // (a recorder, print, a scaled or turned element, a high-density screen) gets vector drawing.
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return false;
    if (painter.device() == nullptr || painter.device()->devicePixelRatioF() != 1.0) return false;
    return painter.worldTransform().type() <= QTransform::TxTranslate;
}

void TickSprites::Ensure(const std::vector<QPointF>& inner, const std::vector<QPointF>& outer, float width, QPointF center,
                         uint64_t version) {
    const QPointF fraction(center.x() - std::floor(center.x()), center.y() - std::floor(center.y()));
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
        QPointF quad[4] = {a, b, b, a};
        if (len > 0) {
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
    const QRect box(static_cast<int>(std::floor(bounds.left())) - 1, static_cast<int>(std::floor(bounds.top())) - 1,
                    static_cast<int>(std::ceil(bounds.width())) + 3, static_cast<int>(std::ceil(bounds.height())) + 3);
    Sprite& sprite = _sprites[index];
    sprite.Box = box;
    sprite.Image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    sprite.Image.fill(Qt::transparent);
    QPainter p(&sprite.Image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(-box.left(), -box.top());
    p.fillPath(shape, Qt::white);
}

void TickSprites::FinishBuild() {
    QSize largest(1, 1);
    for (const auto& sprite : _sprites) largest = largest.expandedTo(sprite.Box.size());
    _scratch = QImage(largest, QImage::Format_ARGB32_Premultiplied);
    _tinted.clear();
    _thisDrawColors.reserve(16);
    _lastDrawColors.reserve(16);
}

void TickSprites::EnsureShapes(const std::vector<QPainterPath>& shapes, QPointF center, uint64_t version) {
    const QPointF fraction(center.x() - std::floor(center.x()), center.y() - std::floor(center.y()));
    if (version == _version && fraction == _fraction && _sprites.size() == shapes.size()) return;
    _version = version;
    _fraction = fraction;
    _sprites.resize(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) RenderSprite(i, shapes[i].translated(fraction));
    FinishBuild();
}

void TickSprites::Tint(const QImage& sprite, QRgb c, QImage& out) {
    const int w = sprite.width(), h = sprite.height();
    const uint r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(sprite.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint coverage = qAlpha(src[x]);
            dst[x] = qRgba((r * coverage + 127) / 255, (g * coverage + 127) / 255, (b * coverage + 127) / 255,
                           (a * coverage + 127) / 255);
        }
    }
}

TickSprites::Tinted* TickSprites::CachedFor(QRgb key) {
    for (auto& t : _tinted) {
        if (t.Key == key) return &t;
    }
    // Only a colour that stayed since the last drawing earns tinted copies.
    if (std::find(_lastDrawColors.begin(), _lastDrawColors.end(), key) == _lastDrawColors.end()) return nullptr;
    if (_tinted.size() >= MAX_CACHED_COLORS) {
        auto oldest = std::min_element(_tinted.begin(), _tinted.end(),
                                       [](const Tinted& a, const Tinted& b) { return a.LastDraw < b.LastDraw; });
        _tinted.erase(oldest);
    }
    _tinted.push_back(Tinted{key, _draws, std::vector<QImage>(_sprites.size())});
    return &_tinted.back();
}

void TickSprites::Draw(QPainter& target, QPointF center, const int* ticks, size_t count, const QColor& color) {
    const QRgb key = color.rgba64().toArgb32();
    const QRgb premultiplied = qPremultiply(key);
    if (std::find(_thisDrawColors.begin(), _thisDrawColors.end(), key) == _thisDrawColors.end()) _thisDrawColors.push_back(key);
    Tinted* cached = CachedFor(key);
    if (cached) cached->LastDraw = _draws;
    const QPointF base(std::floor(center.x()), std::floor(center.y()));
    for (size_t i = 0; i < count; ++i) {
        if (ticks[i] < 0 || static_cast<size_t>(ticks[i]) >= _sprites.size()) continue;
        const auto t = static_cast<size_t>(ticks[i]);
        const Sprite& sprite = _sprites[t];
        const QPointF at = base + QPointF(sprite.Box.topLeft());
        if (cached) {
            QImage& image = cached->Images[t];
            if (image.isNull()) {
                image = QImage(sprite.Image.size(), QImage::Format_ARGB32_Premultiplied);
                Tint(sprite.Image, premultiplied, image);
            }
            target.drawImage(at, image);
        } else {
            Tint(sprite.Image, premultiplied, _scratch);
            target.drawImage(at, _scratch, QRectF(QPointF(0, 0), QSizeF(sprite.Image.size())));
        }
    }
}

}  // namespace visuals
