#pragma once
// An element that shows a picture fitted into its content box (aspect ratio kept).
#include "platform/qt/element.h"
#include "platform/qt/resources.h"

namespace platform::ui {

class Image : public Element {
public:
    Image() = default;

    void SetTexture(TexturePtr texture);
    const TexturePtr& GetTexture() const { return _texture; }

protected:
    QSizeF MeasureContent(float availableWidth, float availableHeight) override;
    void PaintContent(QPainter& painter, const QRectF& contentRect) override;

private:
    TexturePtr _texture;
};

}  // namespace platform::ui
