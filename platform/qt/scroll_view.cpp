/*
 * Wraps a QScrollArea around a content element and sizes that element by the project's own layout
 * instead of Qt's. The constructor wires the two together and fixes which axes may scroll;
 * LayoutChildren then places the area, measures the content and gives it its size, from which Qt
 * derives the scroll ranges. Scrolling calls therefore depend on a layout having run.
 */
#include "platform/qt/scroll_view.h"

#include <QScrollBar>

#include "platform/qt/panel.h"
#include <cmath>
#include <limits>

namespace platform::ui {

namespace {
Qt::ScrollBarPolicy Policy(ScrollerVisibility v) {
    switch (v) {
        case ScrollerVisibility::Auto: return Qt::ScrollBarAsNeeded;
        case ScrollerVisibility::AlwaysVisible: return Qt::ScrollBarAlwaysOn;
        case ScrollerVisibility::Hidden: return Qt::ScrollBarAlwaysOff;
    }
    // Reached only by a value outside the enumerators.
    return Qt::ScrollBarAsNeeded;
}
}  // namespace

ScrollView::ScrollView(ScrollViewMode mode) : _mode(mode), _area(new QScrollArea(this)), _content(new Element()) {
    _area->setFrameShape(QFrame::NoFrame);
    // With true, the area would resize the content itself and override the size LayoutChildren
    // gives it.
    _area->setWidgetResizable(false);
    _area->setAutoFillBackground(false);
    _area->viewport()->setAutoFillBackground(false);
    _area->setHorizontalScrollBarPolicy(mode == ScrollViewMode::Vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    _area->setVerticalScrollBarPolicy(mode == ScrollViewMode::Horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    _content->SetName("unity-content-container");
    _content->AddToClassList("scroll-view__content");
    // The area takes ownership of the content and makes it a child of its viewport.
    _area->setWidget(_content);
    // setWidget turns on the content's palette fill (a light grey): the content paints its own
    // background, if its sheet gives it one, and shows the surface behind it otherwise.
    _content->setAutoFillBackground(false);
    _content->SetHostPositioned(true);
    AdoptHostedChild(_content);
    _content->show();
}

void ScrollView::SetHorizontalScrollerVisibility(ScrollerVisibility v) {
    // The axis the mode does not scroll keeps its bar off, whatever is asked for.
    _area->setHorizontalScrollBarPolicy(_mode == ScrollViewMode::Vertical ? Qt::ScrollBarAlwaysOff : Policy(v));
}

void ScrollView::SetVerticalScrollerVisibility(ScrollerVisibility v) {
    _area->setVerticalScrollBarPolicy(_mode == ScrollViewMode::Horizontal ? Qt::ScrollBarAlwaysOff : Policy(v));
}

void ScrollView::ScrollTo(Element* child) {
    if (!child) return;
    // The area goes by the child's current geometry, so a pending layout has to be done first.
    if (auto* panel = GetPanel()) panel->LayoutNow();
    _area->ensureWidgetVisible(child, 0, 0);
}

QPoint ScrollView::ScrollOffset() const {
    return {_area->horizontalScrollBar()->value(), _area->verticalScrollBar()->value()};
}

// The bars clamp to their range: with content 500 high in a viewport of 200, an offset of 400 ends
// at 300.
void ScrollView::SetScrollOffset(QPoint offset) {
    _area->horizontalScrollBar()->setValue(offset.x());
    _area->verticalScrollBar()->setValue(offset.y());
}

void ScrollView::LayoutChildren() {
    const QRectF inner = ContentRect();
    _area->setGeometry(inner.toAlignedRect());
    const QSizeF viewport = QSizeF(_area->maximumViewportSize());
    constexpr float INF = std::numeric_limits<float>::infinity();
    // The content may grow without limit along a scrolling axis and is held to the viewport's size
    // on the other.
    QSizeF available(_mode == ScrollViewMode::Vertical ? viewport.width() : INF,
                     _mode == ScrollViewMode::Horizontal ? viewport.height() : INF);
    QSizeF measured = _content->Measure(available);
    qreal w = _mode == ScrollViewMode::Vertical ? viewport.width() : std::max(viewport.width(), measured.width());
    qreal h = _mode == ScrollViewMode::Horizontal ? viewport.height() : std::max(viewport.height(), measured.height());
    // For a viewport of 300 x 200, content 500 high and a bar 12 wide, the width becomes 288. The
    // content is measured again because a narrower width can make it taller, and the height never
    // falls below the viewport's.
    if (_mode != ScrollViewMode::Horizontal && h > viewport.height() && _mode == ScrollViewMode::Vertical &&
        _area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        // The vertical scroller takes its width from the viewport.
        w = std::max<qreal>(0, viewport.width() - _area->verticalScrollBar()->sizeHint().width());
        measured = _content->Measure(QSizeF(w, INF));
        h = std::max(viewport.height(), measured.height());
    }
    _content->SetLayoutRect(QRectF(0, 0, w, h));
    _content->LayoutChildren();
}

}  // namespace platform::ui
