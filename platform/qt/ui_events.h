#pragma once
// Events of the element tree. An event has a target; dispatch runs the trickle-down listeners
// from the root to the target's parent, then the target's own listeners, then (for events that
// bubble) the bubble listeners from the target's parent up to the root.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/qt/style_types.h"

namespace platform::ui {

class Element;
class Panel;

enum class PropagationPhase { TrickleDown, AtTarget, BubbleUp };

struct EventBase {
    virtual ~EventBase() = default;
    virtual bool Bubbles() const { return true; }

    Element* Target = nullptr;
    Element* CurrentTarget = nullptr;
    PropagationPhase Phase = PropagationPhase::AtTarget;

    void StopPropagation() { _stopped = true; }
    bool IsPropagationStopped() const { return _stopped; }

private:
    bool _stopped = false;
};

struct PointerEventBase : EventBase {
    QPointF Position;       // in panel coordinates
    QPointF LocalPosition;  // in the current target's coordinates
    int PointerId = 0;
    int Button = 0;  // 0 = primary
};

struct PointerDownEvent : PointerEventBase {};
struct PointerMoveEvent : PointerEventBase {};
struct PointerUpEvent : PointerEventBase {};
struct PointerCancelEvent : PointerEventBase {};
// A press and release of the primary button inside the same element.
struct ClickEvent : PointerEventBase {};

struct FocusInEvent : EventBase {};
struct FocusOutEvent : EventBase {};

template <class T>
struct ChangeEvent : EventBase {
    T PreviousValue{};
    T NewValue{};
};

struct GeometryChangedEvent : EventBase {
    bool Bubbles() const override { return false; }
    QRectF OldRect;
    QRectF NewRect;
};

struct AttachToPanelEvent : EventBase {
    bool Bubbles() const override { return false; }
    Panel* Destination = nullptr;
};

struct DetachFromPanelEvent : EventBase {
    bool Bubbles() const override { return false; }
    Panel* Origin = nullptr;
};

// The element's custom style properties ("--name") changed after its sheets were read again.
struct CustomStyleResolvedEvent : EventBase {
    bool Bubbles() const override { return false; }
};

struct TransitionEndEvent : EventBase {
    std::vector<StyleProp> Properties;
    int ElapsedMs = 0;
    bool AffectsProperty(StyleProp p) const {
        for (auto q : Properties) {
            if (q == p) return true;
        }
        return false;
    }
};

}  // namespace platform::ui
