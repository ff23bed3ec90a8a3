/*
 * Turns resource names into paths in the compiled-in tree and reads style sheets, texts and
 * pictures from there, answering a missing file with an empty result. Textures are cached by name
 * once loaded, while style sheets and texts are read anew on each call. A vector texture keeps its
 * SVG bytes and is parsed again whenever it is drawn, so it stays sharp at any size; a bitmap is
 * scaled from its one image.
 */
#include "platform/qt/resources.h"

#include <QFile>
#include <QHash>
#include <QSvgRenderer>
#include <cmath>
#include <atomic>

namespace platform::ui {

namespace {
std::atomic<int> g_styleSheetLoads{0};

std::optional<QByteArray> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QString StripLeadingSlash(QString path) {
    while (path.startsWith('/')) path.remove(0, 1);
    return path;
}
}  // namespace

std::shared_ptr<const Texture> Texture::FromSvg(const QByteArray& svg, QString path) {
    // This renderer only checks the data and supplies the default size; Draw and Render make their
    // own from the stored bytes.
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return nullptr;
    auto t = std::make_shared<Texture>();
    t->_svg = svg;
    t->_size = renderer.defaultSize();
    t->_path = std::move(path);
    return t;
}

std::shared_ptr<const Texture> Texture::FromImage(QImage image, QString path) {
    if (image.isNull()) return nullptr;
    auto t = std::make_shared<Texture>();
    // The size has to be read before the image is moved away.
    t->_size = image.size();
    t->_image = std::move(image);
    t->_path = std::move(path);
    return t;
}

void Texture::Draw(QPainter& painter, const QRectF& target, const QColor& tint) const {
    if (target.isEmpty() || _size.isEmpty()) return;
    // A 100x50 picture in a 40x40 target becomes 40x20, placed 10 below the target's top.
    QSizeF fitted = _size.scaled(target.size(), Qt::KeepAspectRatio);
    QRectF dest(QPointF(target.center().x() - fitted.width() / 2, target.center().y() - fitted.height() / 2), fitted);
    if (!tint.isValid() && IsVector()) {
        QSvgRenderer renderer(_svg);
        renderer.render(&painter, dest);
        return;
    }
    // Tinted or bitmap: go through an image at device resolution.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& t = painter.worldTransform();
    // The length of the transformed x axis is the zoom, also under rotation. Zoom 2 on a 1.5 ratio
    // screen gives 3, so 20 units are rendered as 60 pixels. A zoom below 1 counts as 1.
    const qreal scale = std::max(std::hypot(t.m11(), t.m12()), 1.0) * dpr;
    QSize px(std::max(1, static_cast<int>(std::ceil(dest.width() * scale))),
             std::max(1, static_cast<int>(std::ceil(dest.height() * scale))));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(dest, Render(px, tint));
    painter.restore();
}

QImage Texture::Render(QSize size, const QColor& tint) const {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is returned.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (IsVector()) {
            QSvgRenderer renderer(_svg);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        } else {
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), _image);
        }
        if (tint.isValid()) {
            // SourceIn replaces the colour and multiplies the tint's alpha by the alpha already
            // there, so the transparent surroundings stay transparent and soft edges stay soft.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(img.rect(), tint);
        }
    }
    return img;
}

std::optional<QString> Resources::LoadStyleSheetText(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    QString n = StripLeadingSlash(name);
    // Both "NumPadStyle" and "styles/NumPadStyle" lead to the same file; the prefix is 7
    // characters long.
    if (n.startsWith("styles/")) n = n.mid(7);
    auto bytes = ReadFile(":/styles/" + n + ".qss");
    if (!bytes) return std::nullopt;
    // Counts successful reads only; a missing sheet leaves the number as it was.
    ++g_styleSheetLoads;
    return QString::fromUtf8(*bytes);
}

std::shared_ptr<const Texture> Resources::LoadTexture(const QString& path) {
    if (path.isEmpty()) return nullptr;
    // Textures are immutable and shared; a missing one is looked up again next time (cheap).
    static QHash<QString, std::shared_ptr<const Texture>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it.value();
    const QString p = StripLeadingSlash(path);
    std::shared_ptr<const Texture> texture;
    // An SVG takes precedence over bitmaps. If it exists but cannot be parsed the result is null,
    // and no bitmap is tried.
    if (auto svg = ReadFile(":/images/" + p + ".svg")) {
        texture = Texture::FromSvg(*svg, path);
    } else {
        for (const char* ext : {".png", ".jpg"}) {
            QImage image(":/images/" + p + ext);
            if (!image.isNull()) {
                texture = Texture::FromImage(std::move(image), path);
                break;
            }
        }
    }
    // The key is the path as given, so "/a" and "a" are two entries with a texture each.
    if (texture) cache.insert(path, texture);
    return texture;
}

std::optional<QString> Resources::LoadText(const QString& path) {
    auto bytes = ReadFile(":/" + StripLeadingSlash(path));
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

// Wants the full path with folder and extension, as LoadText does, not the short name that
// LoadTexture takes.
bool Resources::Exists(const QString& path) { return QFile::exists(":/" + StripLeadingSlash(path)); }

int Resources::StyleSheetLoadCount() { return g_styleSheetLoads.load(); }

}  // namespace platform::ui
