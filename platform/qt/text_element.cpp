/*
 * Measures and paints the text of elements. Plain text goes through font metrics and drawText,
 * while text that looks like markup is laid out in a QTextDocument built afresh for each call.
 * Both paths read the same WhiteSpace property and rich-text test, so the size measured
 * corresponds to what is painted. Setters that change the content invalidate the layout before
 * asking for a repaint. Button adds a click event and a pressed state on top.
 */
#include "platform/qt/text_element.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

namespace platform::ui {

TextElement::TextElement(QString text) : _text(std::move(text)) {}

void TextElement::SetText(const QString& text) {
    if (text == _text) return;
    _text = text;
    InvalidateLayout();
    update();
}

void TextElement::SetEnableRichText(bool enable) {
    if (enable == _richText) return;
    _richText = enable;
    InvalidateLayout();
    update();
}

// Text without '<' stays plain even when rich text is enabled, so an entity such as "&amp;" on its
// own is shown literally.
bool TextElement::IsRich() const { return _richText && _text.contains('<') && Qt::mightBeRichText(_text); }

int TextElement::AlignmentFlags() const {
    switch (static_cast<TextAlign>(DisplayedEnum(StyleProp::TextAlign, 0))) {
        case TextAlign::UpperLeft: return Qt::AlignLeft | Qt::AlignTop;
        case TextAlign::UpperCenter: return Qt::AlignHCenter | Qt::AlignTop;
        case TextAlign::UpperRight: return Qt::AlignRight | Qt::AlignTop;
        case TextAlign::MiddleLeft: return Qt::AlignLeft | Qt::AlignVCenter;
        case TextAlign::MiddleCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
        case TextAlign::MiddleRight: return Qt::AlignRight | Qt::AlignVCenter;
        case TextAlign::LowerLeft: return Qt::AlignLeft | Qt::AlignBottom;
        case TextAlign::LowerCenter: return Qt::AlignHCenter | Qt::AlignBottom;
        case TextAlign::LowerRight: return Qt::AlignRight | Qt::AlignBottom;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// Empty text still measures one line high with no width, so an element doesn't collapse vertically
// when its text is cleared.
QSizeF TextElement::MeasureContent(float availableWidth, float) {
    if (_text.isEmpty()) return {0, QFontMetricsF(font()).height()};
    // An infinite or NaN width means there is no limit to wrap against, so the text is then
    // measured unwrapped.
    const bool wrap = DisplayedEnum(StyleProp::WhiteSpace, 0) == static_cast<int>(WhiteSpace::Normal) &&
                      std::isfinite(availableWidth);
    if (IsRich()) {
        QTextDocument doc;
        doc.setDefaultFont(font());
        doc.setDocumentMargin(0);
        doc.setHtml(_text);
        if (wrap) doc.setTextWidth(availableWidth);
        // Sizes are rounded up, for example 41.2 to 42, so that the box is not a fraction too
        // narrow for its text.
        return {std::ceil(wrap ? doc.size().width() : doc.idealWidth()), std::ceil(doc.size().height())};
    }
    QFontMetricsF fm(font());
    // 1e6 serves as an unbounded extent: without wrapping, only line breaks in the text itself
    // start a new line.
    const qreal width = wrap ? availableWidth : 1e6;
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), (wrap ? Qt::TextWordWrap : 0) | Qt::AlignLeft, _text);
    return {std::ceil(r.width()), std::ceil(r.height())};
}

void TextElement::PaintContent(QPainter& painter, const QRectF& contentRect) {
    if (_text.isEmpty()) return;
    const QColor color = palette().color(foregroundRole());
    const bool wrap = DisplayedEnum(StyleProp::WhiteSpace, 0) == static_cast<int>(WhiteSpace::Normal);
    const int align = AlignmentFlags();
    painter.save();
    painter.setFont(font());
    if (IsRich()) {
        QTextDocument doc;
        doc.setDefaultFont(font());
        doc.setDocumentMargin(0);
        doc.setHtml(_text);
        // A text width of -1 turns wrapping off in QTextDocument.
        doc.setTextWidth(wrap ? contentRect.width() : -1);
        const QSizeF size = doc.size();
        qreal x = contentRect.left();
        qreal y = contentRect.top();
        // The document is moved as one block, since drawing it takes no alignment flags. With a
        // content width of 200 and an ideal width of 120, centring adds 40 and right alignment
        // adds 80.
        if (align & Qt::AlignHCenter) x += (contentRect.width() - doc.idealWidth()) / 2;
        if (align & Qt::AlignRight) x += contentRect.width() - doc.idealWidth();
        if (align & Qt::AlignVCenter) y += (contentRect.height() - size.height()) / 2;
        if (align & Qt::AlignBottom) y += contentRect.height() - size.height();
        painter.translate(x, y);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The document layout takes its default text colour from this palette and not from the
        // painter's pen; colours set in the markup still win.
        ctx.palette.setColor(QPalette::Text, color);
        doc.documentLayout()->draw(&painter, ctx);
    } else {
        painter.setPen(color);
        painter.drawText(contentRect, align | (wrap ? Qt::TextWordWrap : 0), _text);
    }
    painter.restore();
}

Button::Button(std::function<void()> clicked, QString text) : TextElement(std::move(text)) {
    if (clicked) _clicked.Subscribe(std::move(clicked));
    setCursor(Qt::PointingHandCursor);
    // The enabled state is checked at the moment of the click, so disabling a button needs no
    // unsubscribing.
    RegisterCallback<ClickEvent>([this](ClickEvent&) {
        if (isEnabled()) _clicked.Invoke();
    });
    RegisterCallback<PointerDownEvent>([this](PointerDownEvent&) { SetPressed(true); });
    RegisterCallback<PointerUpEvent>([this](PointerUpEvent&) { SetPressed(false); });
}

// The state is mirrored into a dynamic property for style sheets to select on. Qt does not
// re-evaluate such selectors when a property changes, hence the repolish, and the early return
// avoids it when nothing changed.
void Button::SetPressed(bool pressed) {
    if (pressed == _pressedState) return;
    _pressedState = pressed;
    setProperty("aoPressed", pressed);
    RepolishTree();
}

}  // namespace platform::ui
