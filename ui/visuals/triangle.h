#pragma once
// A filled triangle with rounded corners whose tip points down, drawn from a 24 x 24 design path
// scaled to the content box: the marker of the angle indicators and the unit mark of the monitors.
#include <QColor>

#include "platform/qt/element.h"
#include "platform/qt/painter2d.h"

class Triangle : public platform::ui::Element {
public:
    static inline const QColor DEFAULT_FILL = QColor::fromRgbF(0.6f, 1.0f, 0.3529412f, 1.0f);

    Triangle() : Triangle(16, 16) {}
    Triangle(float width, float height);

    const QColor& Fill() const { return _fill; }
    // Ignores a colour equal within the colour tolerance; otherwise repaints.
    void SetFill(const QColor& fill);

    // Draws into the content box.
    void OnGenerate(platform::ui::Painter2D& painter) const;
    // The same shape into any box (for an owner that draws the triangle itself).
    static void DrawInto(platform::ui::Painter2D& painter, const QRectF& box, const QColor& fill);
    // Off: the element keeps its box and fill but draws nothing (its owner draws it).
    void SetDrawn(bool drawn);

    static void RegisterMarkup();

private:
    QColor _fill = DEFAULT_FILL;
    bool _drawn = true;
};
