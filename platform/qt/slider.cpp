/*
 * Turns pointer positions into a value between two bounds and places the thumb to match. The
 * pointer handlers call DragTo, which goes through SetValue and so raises the change event; each
 * accepted value invalidates the layout, and LayoutChildren moves the thumb.
 */
#include "platform/qt/slider.h"

#include <algorithm>

namespace platform::ui {

Slider::Slider(float lowValue, float highValue) : _low(lowValue), _high(highValue), _value(lowValue), _dragger(new Element()) {
    AddToClassList(USS_CLASS_NAME);
    _dragger->SetName("unity-dragger");
    _dragger->AddToClassList(DraggerClass);
    // Lets a press on the thumb reach the slider's own handlers.
    _dragger->SetPickingMode(PickingMode::Ignore);
    _dragger->Style().SetPosition(Position::Absolute);
    HierarchyAdd(_dragger);
    RegisterCallback<PointerDownEvent>([this](PointerDownEvent& ev) {
        _dragging = true;
        DragTo(ev.Position);
    });
    RegisterCallback<PointerMoveEvent>([this](PointerMoveEvent& ev) {
        if (_dragging) DragTo(ev.Position);
    });
    RegisterCallback<PointerUpEvent>([this](PointerUpEvent& ev) {
        if (!_dragging) return;
        _dragging = false;
        DragTo(ev.Position);
    });
}

// std::clamp needs its lower bound first, so the bounds are sorted; a slider from 10 down to 0
// works too.
float Slider::Clamp(float v) const { return std::clamp(v, std::min(_low, _high), std::max(_low, _high)); }

void Slider::SetLowValue(float v) {
    _low = v;
    // Fits the value to the new bound without an event, even when the value changes.
    SetValueWithoutNotify(_value);
}

void Slider::SetHighValue(float v) {
    _high = v;
    SetValueWithoutNotify(_value);
}

void Slider::SetValue(float v) {
    const float previous = _value;
    SetValueWithoutNotify(v);
    // Compared after clamping, so dragging on past an end raises no further events.
    if (_value == previous) return;
    ChangeEvent<float> ev;
    ev.PreviousValue = previous;
    ev.NewValue = _value;
    SendEvent(ev);
}

void Slider::SetValueWithoutNotify(float v) {
    _value = Clamp(v);
    InvalidateLayout();
}

void Slider::DragTo(QPointF world) {
    const float width = static_cast<float>(LayoutRect().width());
    if (width <= 0) return;
    // The thumb's centre travels between half a thumb from either end.
    const float thumb = static_cast<float>(_dragger->LayoutRect().width());
    // With width 200 and thumb 20 the travel is 180, and a pointer at 100 gives (100 - 10) / 180 =
    // 0.5. The minimum of 1 avoids dividing by zero when the thumb fills the slider.
    const float travel = std::max(1.0f, width - thumb);
    const float t = std::clamp((static_cast<float>(WorldToLocal(world).x()) - thumb / 2) / travel, 0.0f, 1.0f);
    SetValue(_low + (_high - _low) * t);
}

void Slider::LayoutChildren() {
    // The base layout comes first because the thumb's size is read from its result below.
    Element::LayoutChildren();
    const QRectF box = LayoutRect();
    const QRectF d = _dragger->LayoutRect();
    const float span = _high - _low;
    const float t = span == 0 ? 0.0f : std::clamp((_value - _low) / span, 0.0f, 1.0f);
    // Inside the slider's box: a child widget beyond it would be cut off.
    const qreal x = t * std::max<qreal>(0, box.width() - d.width());
    const qreal y = (box.height() - d.height()) / 2;
    _dragger->SetLayoutRect(QRectF(x, y, d.width(), d.height()));
}

}  // namespace platform::ui
