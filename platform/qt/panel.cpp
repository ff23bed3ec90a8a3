#include "platform/qt/panel.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/core/frame_loop.h"

namespace platform::ui {

Panel::Panel() {
    _panel = this;
    _styledWhileAttached = false;
}

Panel::~Panel() {
    // The children go after the panel's own part: none of them may ask it for a layout then.
    for (Element* e : findChildren<Element*>()) e->_panel = nullptr;
    _panel = nullptr;
    if (_frameSubscription) {
        auto unsubscribe = std::move(_frameSubscription);
        _frameSubscription = nullptr;
        unsubscribe();
    }
}

void Panel::EnsureFrameSubscription() {
    if (_frameSubscription) return;
    // Lays out only when something changed: a clean panel does not keep the loop awake.
    if (auto* loop = FrameLoop::TryCurrent()) _frameSubscription = loop->OnFrame([this] { LayoutNow(); }, [this] { return _dirty; });
}

void Panel::RequestLayout() {
    const bool wasDirty = _dirty;
    _dirty = true;
    EnsureFrameSubscription();
    if (!wasDirty) {
        if (auto* loop = FrameLoop::TryCurrent()) loop->Wake();
    }
}

void Panel::LayoutNow() {
    if (!_dirty || _inLayout) return;
    _inLayout = true;
    // Style changes made by a layout step (none expected) wait for the next pass.
    _dirty = false;
    ResolveStyle();
    SetLayoutRect(QRectF(QPointF(0, 0), QSizeF(size())));
    LayoutChildren();
    // Qt widgets inside elements (scroll areas, line edits) finish their own layout now, not
    // whenever the event loop comes round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _inLayout = false;
    auto changes = std::move(_geometryChanges);
    _geometryChanges.clear();
    for (auto& c : changes) {
        if (!c.Target) continue;
        GeometryChangedEvent ev;
        ev.OldRect = c.OldRect;
        ev.NewRect = c.NewRect;
        c.Target->SendEvent(ev);
    }
}

void Panel::RecordGeometryChange(Element* e, const QRectF& oldRect, const QRectF& newRect) {
    for (auto& c : _geometryChanges) {
        if (c.Target == e) {
            c.NewRect = newRect;
            return;
        }
    }
    _geometryChanges.push_back({e, oldRect, newRect});
}

void Panel::AddDirtyPart(const QRect& part) {
    _dirtyPart = _dirtyPart.united(part);
    // Each part widens the one rectangle; what Qt gathers is the last, widest one.
    update(_dirtyPart);
}

void Panel::paintEvent(QPaintEvent* e) {
    // The parts asked for so far are being painted now; the next ones start a new rectangle.
    _dirtyPart = QRect();
    Element::paintEvent(e);
}

bool Panel::event(QEvent* e) {
    const bool r = Element::event(e);
    if (e->type() == QEvent::Resize) {
        _dirty = true;
        LayoutNow();
    }
    return r;
}

}  // namespace platform::ui
