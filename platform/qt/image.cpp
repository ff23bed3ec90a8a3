/*
 * Gives layout the texture's natural size and draws it with the displayed tint; without a texture
 * it measures zero and paints nothing.
 */
#include "platform/qt/image.h"

namespace platform::ui {

void Image::SetTexture(TexturePtr texture) {
    // The same pointer again costs no layout or repaint.
    if (texture == _texture) return;
    _texture = std::move(texture);
    InvalidateLayout();
    update();
}

QSizeF Image::MeasureContent(float, float) { return _texture ? _texture->NaturalSize() : QSizeF(0, 0); }

void Image::PaintContent(QPainter& painter, const QRectF& contentRect) {
    if (_texture) _texture->Draw(painter, contentRect, DisplayedAs<QColor>(StyleProp::BackgroundImageTint, QColor()));
}

}  // namespace platform::ui
