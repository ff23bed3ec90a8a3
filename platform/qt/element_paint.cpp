// Painting: the rounded outline of the box, the sheets' box, background colour and image, the
// content and the paint callback; partial repaints.
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "platform/qt/element.h"
#include "platform/qt/painter2d.h"
#include "platform/qt/panel.h"
#include "platform/qt/resources.h"

namespace platform::ui {

namespace {
// Runs clockwise from the top edge. Qt counts arc angles anticlockwise from three o'clock, so 90
// is the top and a sweep of -90 turns clockwise. Each line ends where the next corner's arc
// begins.
QPainterPath RoundedPath(const QRectF& rect, qreal tl, qreal tr, qreal br, qreal bl) {
    QPainterPath path;
    if (tl <= 0 && tr <= 0 && br <= 0 && bl <= 0) {
        path.addRect(rect);
        return path;
    }
    // No radius exceeds half the shorter side, or neighbouring corners would overlap: in a 40 by
    // 20 box a radius of 15 becomes 10. The inner max keeps the upper bound of clamp() from
    // falling below its lower one when the rect has a negative size.
    const qreal maxR = std::min(rect.width(), rect.height()) / 2;
    auto r = [maxR](qreal v) { return std::clamp(v, 0.0, std::max(0.0, maxR)); };
    path.moveTo(rect.left() + r(tl), rect.top());
    path.lineTo(rect.right() - r(tr), rect.top());
    path.arcTo(QRectF(rect.right() - 2 * r(tr), rect.top(), 2 * r(tr), 2 * r(tr)), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r(br));
    path.arcTo(QRectF(rect.right() - 2 * r(br), rect.bottom() - 2 * r(br), 2 * r(br), 2 * r(br)), 0, -90);
    path.lineTo(rect.left() + r(bl), rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r(bl), 2 * r(bl), 2 * r(bl)), 270, -90);
    path.lineTo(rect.left(), rect.top() + r(tl));
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r(tl), 2 * r(tl)), 180, -90);
    path.closeSubpath();
    return path;
}
}  // namespace

// The border's outer edge. Children also use it, through PaintBox(), as the clip of a parent that
// hides its overflow.
QPainterPath Element::BoxPath(const QRectF& rect) const {
    return RoundedPath(rect, DisplayedAs<float>(StyleProp::BorderTopLeftRadius, 0),
                       DisplayedAs<float>(StyleProp::BorderTopRightRadius, 0),
                       DisplayedAs<float>(StyleProp::BorderBottomRightRadius, 0),
                       DisplayedAs<float>(StyleProp::BorderBottomLeftRadius, 0));
}

QPainterPath Element::PaddingPath() const {
    // The border's inner edge: each radius less the thicker adjoining border.
    const float l = DisplayedAs<float>(StyleProp::BorderLeftWidth, 0), t = DisplayedAs<float>(StyleProp::BorderTopWidth, 0);
    const float r = DisplayedAs<float>(StyleProp::BorderRightWidth, 0), b = DisplayedAs<float>(StyleProp::BorderBottomWidth, 0);
    // A radius of 8 between borders of 1 and 3 leaves 5; a radius of 2 there would go negative and
    // becomes 0, a square corner.
    auto inner = [&](StyleProp corner, float a, float c) {
        return std::max(0.0f, DisplayedAs<float>(corner, 0) - std::max(a, c));
    };
    return RoundedPath(PaddingBox(), inner(StyleProp::BorderTopLeftRadius, t, l), inner(StyleProp::BorderTopRightRadius, t, r),
                       inner(StyleProp::BorderBottomRightRadius, b, r), inner(StyleProp::BorderBottomLeftRadius, b, l));
}

// The callback replaces the earlier one and draws on top of the content; an empty function removes
// it.
void Element::SetPaintCallback(std::function<void(Painter2D&)> paint) {
    _paint = std::move(paint);
    update();
}

void Element::PaintContent(QPainter&, const QRectF&) {}

// PE_Widget is how a QWidget subclass gets the background and border of its style sheet drawn.
void Element::PaintStyledBox(QPainter& painter, const QStyleOption& option, bool) {
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void Element::MarkDirtyRepaint(const QRectF& part) {
    const Scale scale = DisplayedAs<Scale>(StyleProp::Scale, Scale{});
    // Under rotation or scale a local rect no longer matches the pixels it covers, so the whole
    // element is repainted.
    if (DisplayedAs<float>(StyleProp::Rotate, 0) != 0 || scale.X != 1 || scale.Y != 1) {
        update();
        return;
    }
    // One pixel more on every side: a shape's antialiasing reaches into the pixels its edge cuts.
    const QRect r = part.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(rect());
    if (r.isEmpty() || !isVisible()) return;
    // The panel collects parts in its own coordinates, and mapTo() requires it to be an ancestor.
    // The panel itself, and elements not below it in the widget tree, update directly.
    if (_panel && _panel != this && _panel->isAncestorOf(this)) {
        _panel->AddDirtyPart(QRect(mapTo(_panel, r.topLeft()), r.size()));
    } else {
        update(r);
    }
}

void Element::paintEvent(QPaintEvent*) {
    PolishIfPending();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    PaintBox(p);
}

void Element::PaintBox(QPainter& p) {
    const float rotation = DisplayedAs<float>(StyleProp::Rotate, 0);
    const Scale scale = DisplayedAs<Scale>(StyleProp::Scale, Scale{});
    if (rotation != 0 || scale.X != 1 || scale.Y != 1) {
        // Turns and scales around the centre. Qt applies the last call to a point first: the
        // centre moves to the origin, then come scale, rotation and the move back.
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.rotate(rotation);
        p.scale(scale.X, scale.Y);
        p.translate(-c);
    }
    bool clippedToParent = false;
    // Qt clips a child to its parent's rectangle but not to rounded corners, so the parent's
    // outline is set as a clip here. It is shifted into local coordinates: for a child at (10, 5)
    // by (-10, -5).
    if (Element* parent = Parent();
        parent && parent->DisplayedEnum(StyleProp::Overflow, 0) == static_cast<int>(Overflow::Hidden)) {
        const QPointF offset = QPointF(mapTo(parent, QPoint(0, 0)));
        p.setClipPath(parent->BoxPath(QRectF(parent->rect())).translated(-offset), Qt::IntersectClip);
        clippedToParent = true;
    }
    QStyleOption opt;
    opt.initFrom(this);
    PaintStyledBox(p, opt, clippedToParent);
    const QColor bg = DisplayedAs<QColor>(StyleProp::BackgroundColor, QColor());
    // An invalid colour means none was set. The fill stays inside the border because it follows
    // the inner edge.
    if (bg.isValid() && bg.alpha() > 0) p.fillPath(PaddingPath(), bg);
    if (auto image = DisplayedAs<TexturePtr>(StyleProp::BackgroundImage, nullptr)) {
        // Fitted into the content box: padding insets an icon inside a larger touch target.
        image->Draw(p, ContentRect(), DisplayedAs<QColor>(StyleProp::BackgroundImageTint, QColor()));
    }
    PaintContent(p, ContentRect());
    // Drawn last, with the transform and the parent's clip still in force.
    if (_paint) {
        Painter2D painter(p);
        _paint(painter);
    }
}

}  // namespace platform::ui
