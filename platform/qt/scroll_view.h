#pragma once
// A scroll view: its children go into a content container that scrolls inside the view.
#include <QScrollArea>

#include "platform/qt/element.h"

namespace platform::ui {

enum class ScrollViewMode { Vertical, Horizontal, VerticalAndHorizontal };
enum class ScrollerVisibility { Auto, AlwaysVisible, Hidden };

class ScrollView : public Element {
public:
    explicit ScrollView(ScrollViewMode mode = ScrollViewMode::Vertical);

    Element* ContentContainer() override { return _content; }
    void SetHorizontalScrollerVisibility(ScrollerVisibility v);
    void SetVerticalScrollerVisibility(ScrollerVisibility v);
    // Scrolls the least distance that shows the child whole.
    void ScrollTo(Element* child);
    QPoint ScrollOffset() const;
    void SetScrollOffset(QPoint offset);
    QScrollArea* Area() const { return _area; }

    void LayoutChildren() override;

protected:
    // A scroll view gives way when its content is larger than the room it has.
    StyleValue DefaultValue(StyleProp prop) const override {
        if (prop == StyleProp::FlexShrink) return 1.0f;
        return Element::DefaultValue(prop);
    }

private:
    ScrollViewMode _mode;
    QScrollArea* _area;
    Element* _content;
};

}  // namespace platform::ui
