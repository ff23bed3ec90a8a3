#pragma once
// A crosshair: an outer disc, an inner disc and two bars across the whole square, centred in the
// content box and snapped to device pixels.
#include <QColor>

#include "platform/qt/element.h"
#include "platform/qt/painter2d.h"

class CrosshairIcon : public platform::ui::Element {
public:
    static constexpr float VIEW_BOX = 80.0f;
    static constexpr float K_STROKE = 80.0f / 27.0f;
    static constexpr float K_INNER_RADIUS = 80.0f * 7.0f / 54.0f;
    static inline const QColor DEFAULT_OUTER = QColor(66, 66, 66, 255);
    static inline const QColor DEFAULT_INNER = QColor(38, 38, 38, 255);

    CrosshairIcon();

    float Size() const { return _size; }
    void SetSize(float size);
    const QColor& OuterColor() const { return _outerColor; }
    void SetOuterColor(const QColor& color);
    const QColor& InnerColor() const { return _innerColor; }
    void SetInnerColor(const QColor& color);

    void OnGenerateVisualContent(platform::ui::Painter2D& painter) const;

    static void RegisterMarkup();

private:
    float PixelsPerPoint() const;

    float _size = 80;
    QColor _outerColor = DEFAULT_OUTER;
    QColor _innerColor = DEFAULT_INNER;
};
