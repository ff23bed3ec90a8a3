#pragma once
// The application's resources, compiled into the binary with Qt's resource system.
//
// Layout inside the resource tree:
//   :/styles/<Name>.qss       style sheets, named "Name" or "styles/Name"
//   :/images/<path>.svg|.png  textures and sprites, named by path without extension ("buttons/plus-icon")
//   :/<path>                  any other text asset, by its full path
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace platform::ui {

// A picture: vector (SVG) or bitmap. Drawn scaled into a rectangle, optionally tinted.
class Texture {
public:
    static std::shared_ptr<const Texture> FromSvg(const QByteArray& svg, QString path);
    static std::shared_ptr<const Texture> FromImage(QImage image, QString path);

    const QString& Path() const { return _path; }
    QSizeF NaturalSize() const { return _size; }
    bool IsVector() const { return !_svg.isEmpty(); }
    // Draws the whole picture fitted into target keeping its aspect ratio, centred; with a valid
    // tint every opaque pixel takes the tint's colour (alpha kept).
    void Draw(QPainter& painter, const QRectF& target, const QColor& tint = QColor()) const;
    // The picture rendered at a pixel size (for grabs and tests).
    QImage Render(QSize size, const QColor& tint = QColor()) const;

private:
    QByteArray _svg;
    QImage _image;
    QSizeF _size;
    QString _path;
};

class Resources {
public:
    // Text of a style sheet by name ("ModalConfirm", "styles/NumPadStyle"), untranslated.
    static std::optional<QString> LoadStyleSheetText(const QString& name);
    // A texture by resource path without extension; null when none exists.
    static std::shared_ptr<const Texture> LoadTexture(const QString& path);
    // Any text asset by its resource path.
    static std::optional<QString> LoadText(const QString& path);
    static bool Exists(const QString& path);
    // Loads since start (tests check that caches avoid repeated reads).
    static int StyleSheetLoadCount();
};

}  // namespace platform::ui
