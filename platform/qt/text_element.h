#pragma once
// Elements that show text: TextElement (the base), Label and Button. Text is rich text when it
// looks like markup ("<b>AOS</b> "); font and colour come from the sheets (or inline styles).
#include <QString>
#include <functional>

#include "platform/core/event.h"
#include "platform/qt/element.h"

namespace platform::ui {

class TextElement : public Element {
public:
    explicit TextElement(QString text = {});

    const QString& Text() const { return _text; }
    void SetText(const QString& text);
    void SetEnableRichText(bool enable);
    bool RichTextEnabled() const { return _richText; }
    // The size the text needs when drawn within the given width (wrapping as the sheets say).
    QSizeF TextSize(float availableWidth) { return MeasureContent(availableWidth, 0); }

protected:
    QSizeF MeasureContent(float availableWidth, float availableHeight) override;
    void PaintContent(QPainter& painter, const QRectF& contentRect) override;

private:
    bool IsRich() const;
    int AlignmentFlags() const;

    QString _text;
    bool _richText = true;
};

class Label : public TextElement {
public:
    using TextElement::TextElement;
};

// A clickable element. Clicked fires for a press and release inside it while it is enabled; a
// pressed button carries the pressed state (`:active` in sheets).
class Button : public TextElement {
public:
    explicit Button(std::function<void()> clicked = {}, QString text = {});

    platform::Event<>& Clicked() { return _clicked; }

protected:
    TextAlign DefaultTextAlign() const override { return TextAlign::MiddleCenter; }

private:
    void SetPressed(bool pressed);

    platform::Event<> _clicked;
    bool _pressedState = false;
};

}  // namespace platform::ui
