// Events: listeners, dispatch through the trickle-down and bubble-up phases, pointer input
// (including presses passed through elements that ignore picking), and the Qt events an element
// answers.
#include <QChildEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>

#include "platform/qt/element.h"
#include "platform/qt/panel.h"

namespace platform::ui {

// The returned function holds weak pointers only, so it may outlive the element and may be called
// twice: once the list or the entry is gone it does nothing.
Unsubscribe Element::AddListener(std::type_index type, bool trickle, ListenerFn fn) {
    auto entry = std::make_shared<Listener>(Listener{type, trickle, std::move(fn)});
    _listeners->push_back(entry);
    std::weak_ptr<std::vector<std::shared_ptr<Listener>>> weakList = _listeners;
    std::weak_ptr<Listener> weakEntry = entry;
    return [weakList, weakEntry] {
        auto list = weakList.lock();
        auto e = weakEntry.lock();
        if (!list || !e) return;
        // Erasing alone would not stop a dispatch in progress, which walks its own copy of the
        // list; the flag makes it skip this entry.
        e->Removed = true;
        std::erase(*list, e);
    };
}

bool Element::HasListener(std::type_index type, bool trickle) const {
    return std::any_of(_listeners->begin(), _listeners->end(), [&](const std::shared_ptr<Listener>& l) {
        return !l->Removed && l->Type == type && l->Trickle == trickle;
    });
}

void Element::SendEvent(EventBase& event) { DispatchTo(this, event); }

// The path is fixed before the first handler runs, so moving elements meanwhile does not change
// who hears the event. The QPointers turn null for elements that a handler deletes, and those are
// skipped.
void Element::DispatchTo(Element* target, EventBase& event) {
    std::vector<QPointer<Element>> path;
    for (Element* e = target; e; e = e->Parent()) path.emplace_back(e);
    event.Target = target;
    auto invoke = [&event](Element* e, bool trickle) {
        if (!e) return;
        event.CurrentTarget = e;
        // Positions arrive in panel coordinates; the local one is worked out anew for each element
        // on the path.
        if (auto* pe = dynamic_cast<PointerEventBase*>(&event)) pe->LocalPosition = e->WorldToLocal(pe->Position);
        // Handlers may add or remove listeners while they run, so the loop walks a copy. A
        // listener added now waits until this element is next invoked.
        auto snapshot = *e->_listeners;
        // The match is on the exact dynamic type, which the static_cast in RegisterCallback relies
        // on: a handler registered for a base event class is not called for derived events.
        const std::type_index type(typeid(event));
        for (auto& l : snapshot) {
            if (l->Removed || l->Type != type || l->Trickle != trickle) continue;
            l->Fn(event);
        }
    };
    event.Phase = PropagationPhase::TrickleDown;
    // Runs from the root down and stops before the target. With the path button, row, panel, i
    // takes 2 and then 1, so the panel hears it before the row.
    for (size_t i = path.size(); i-- > 1;) {
        invoke(path[i], true);
        if (event.IsPropagationStopped()) return;
    }
    event.Phase = PropagationPhase::AtTarget;
    // The target's trickle-down listeners run before its ordinary ones, both in the AtTarget
    // phase. A stop takes effect between these passes, not between listeners of the same pass.
    invoke(path[0], true);
    if (event.IsPropagationStopped()) return;
    invoke(path[0], false);
    if (event.IsPropagationStopped() || !event.Bubbles()) return;
    event.Phase = PropagationPhase::BubbleUp;
    for (size_t i = 1; i < path.size(); ++i) {
        invoke(path[i], false);
        if (event.IsPropagationStopped()) return;
    }
}

void Element::SetPickingMode(PickingMode mode) {
    // Qt's transparency for the mouse would take the children out too: an ignoring element
    // passes on the presses that land on itself instead (ForwardPointer).
    _picking = mode;
}

// Each ignoring element that is hit is made transparent for the mouse, and the search repeats
// until something else turns up. childAt returns the deepest widget, so a child that takes presses
// is found before its ignoring parent.
QWidget* Element::PressTargetAt(QWidget* window, QPoint windowPos) {
    if (!window) return nullptr;
    std::vector<QWidget*> passed;
    QWidget* hit = window->childAt(windowPos);
    while (auto* e = dynamic_cast<Element*>(hit)) {
        if (e->_picking != PickingMode::Ignore || e->testAttribute(Qt::WA_TransparentForMouseEvents)) break;
        e->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        passed.push_back(e);
        hit = window->childAt(windowPos);
    }
    // Only widgets switched here are switched back; the attribute must not stay set, since it
    // would also shut out their children.
    for (QWidget* w : passed) w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return hit;
}

bool Element::ForwardPointer(QMouseEvent* me) {
    QWidget* win = window();
    const QPointF at = QPointF(mapTo(win, QPoint(0, 0))) + me->position();
    QPointer<QWidget> target;
    switch (me->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            QWidget* beneath = PressTargetAt(win, at.toPoint());
            target = beneath ? beneath : win;
            _forwardTarget = target;
            break;
        }
        case QEvent::MouseMove: target = _forwardTarget; break;
        case QEvent::MouseButtonRelease:
            target = _forwardTarget;
            // buttons() no longer includes the button just released. If left and right are down
            // and right goes up, left remains and the target is kept for the rest of the press.
            if (me->buttons() == Qt::NoButton) _forwardTarget = nullptr;
            break;
        default: break;
    }
    // The target may have been deleted since the press, or be this element when it is itself the
    // window; sending to itself would recurse without end.
    if (target && target != this) {
        // mapFrom gets whole pixels and the remainder is added back: 10.6 becomes 11 and -0.4, so
        // the fraction survives.
        QMouseEvent forwarded(me->type(), target->mapFrom(win, at.toPoint()) + (at - at.toPoint()), me->scenePosition(),
                              me->globalPosition(), me->button(), me->buttons(), me->modifiers(), me->pointingDevice());
        QCoreApplication::sendEvent(target, &forwarded);
    }
    me->accept();
    return true;
}

bool Element::HandlePointer(QEvent* e) {
    auto* me = static_cast<QMouseEvent*>(e);
    QPointer<Element> self(this);
    const QPointF local = me->position();
    const QPointF world = _panel ? QPointF(mapTo(_panel, local.toPoint())) + (local - local.toPoint()) : local;
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Returning false hands other buttons to QWidget's own handling.
            if (me->button() != Qt::LeftButton) return false;
            _pressed = true;
            PointerDownEvent ev;
            ev.Position = world;
            SendEvent(ev);
            break;
        }
        case QEvent::MouseMove: {
            PointerMoveEvent ev;
            ev.Position = world;
            SendEvent(ev);
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (me->button() != Qt::LeftButton) return false;
            const bool wasPressed = _pressed;
            // Cleared before the handlers run, so a release without a new press cannot click
            // again.
            _pressed = false;
            PointerUpEvent ev;
            ev.Position = world;
            SendEvent(ev);
            // A handler may have deleted this element, so no member may be touched before this
            // check.
            if (!self) return true;
            // A click needs the press and the release on this element, with the pointer still
            // inside its box. It is not sent if a pointer-up handler has disabled the element.
            if (wasPressed && rect().contains(local.toPoint()) && isEnabled()) {
                ClickEvent click;
                click.Position = world;
                SendEvent(click);
            }
            break;
        }
        default: return false;
    }
    // Accepting keeps Qt from passing the event on to the parent widget, where ancestors that
    // already heard it through the bubble phase would get it again.
    if (self) e->accept();
    return true;
}

bool Element::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Tested before the enabled state, so a disabled element that ignores picking still
            // passes its presses on.
            if (_picking == PickingMode::Ignore) return ForwardPointer(static_cast<QMouseEvent*>(e));
            if (!isEnabled()) return QWidget::event(e);
            if (HandlePointer(e)) return true;
            break;
        case QEvent::ParentChange: {
            const bool r = QWidget::event(e);
            OnHierarchyChanged();
            return r;
        }
        case QEvent::ChildRemoved:
            // The child may be in the middle of its destruction, with only its QObject part left,
            // so it is handed over as a plain QObject pointer.
            ForgetChild(static_cast<QChildEvent*>(e)->child());
            break;
        case QEvent::StyleChange: {
            // Qt's own polish may have set our properties; a marked element is read in full later.
            const bool r = QWidget::event(e);
            // Uses the values already read: polishing from here could raise another StyleChange.
            ResolveValues();
            return r;
        }
        case QEvent::Show: {
            const bool r = QWidget::event(e);
            ResolveStyle();
            return r;
        }
        case QEvent::EnabledChange: {
            // `:disabled` rules may set our own properties too.
            const bool r = QWidget::event(e);
            // Set before the sheets are read again, so that selectors on this property match the
            // new state.
            setProperty("aoDisabled", !isEnabled());
            RepolishSelfWhenNeeded();
            return r;
        }
        case QEvent::FocusIn: {
            FocusInEvent ev;
            SendEvent(ev);
            break;
        }
        case QEvent::FocusOut: {
            FocusOutEvent ev;
            SendEvent(ev);
            break;
        }
        default: break;
    }
    return QWidget::event(e);
}

}  // namespace platform::ui
