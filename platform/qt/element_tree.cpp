// Hierarchy: children in order, the panel an element is attached to, and elements drawn in the
// panel's overlay layer.
#include <algorithm>

#include "platform/qt/element.h"
#include "platform/qt/element_internal.h"
#include "platform/qt/panel.h"

namespace platform::ui {

using element_internal::ForEachElementBelow;

void element_internal::ForEachElementBelow(QWidget* w, const std::function<void(Element*)>& fn) {
    const auto kids = w->children();
    for (QObject* o : kids) {
        auto* cw = qobject_cast<QWidget*>(o);
        if (!cw) continue;
        if (auto* e = qobject_cast<Element*>(cw)) {
            fn(e);
        } else {
            ForEachElementBelow(cw, fn);
        }
    }
}

void Element::Add(Element* child) { ContentContainer()->HierarchyAdd(child); }

void Element::Insert(int index, Element* child) { ContentContainer()->HierarchyInsert(index, child); }

void Element::HierarchyAdd(Element* child) { HierarchyInsert(static_cast<int>(_children.size()), child); }

void Element::HierarchyInsert(int index, Element* child) {
    if (!child || child == this) return;
    if (auto* old = child->Parent(); old && old != this) old->ForgetChild(child);
    std::erase(_children, child);
    index = std::clamp(index, 0, static_cast<int>(_children.size()));
    _children.insert(_children.begin() + index, child);
    if (child->_overlay) {
        child->_logicalParent = this;
        QWidget* host = _panel ? static_cast<QWidget*>(_panel) : static_cast<QWidget*>(this);
        if (child->parentWidget() != host) child->setParent(host);
        child->raise();
        child->ShowAsDisplayed();
        InvalidateLayout();
        return;
    }
    if (child->parentWidget() != this) {
        child->setParent(this);  // ParentChange: panel and style follow
    }
    // Stacking follows the child order: later children paint above earlier ones.
    if (index + 1 < static_cast<int>(_children.size())) {
        child->stackUnder(_children[static_cast<size_t>(index) + 1]);
    } else {
        child->raise();
    }
    child->ShowAsDisplayed();
    InvalidateLayout();
}

void Element::ShowAsDisplayed() {
    const bool shown = DisplayedEnum(StyleProp::Display, 0) != static_cast<int>(Display::None);
    // A child that is not hidden shows with its parent already. Telling it again would have Qt
    // polish it and size it to its measure now, before it is attached, and polish it again at
    // every later move.
    if (shown && !isHidden()) return;
    setVisible(shown);
}

void Element::AdoptHostedChild(Element* child) {
    if (std::find(_children.begin(), _children.end(), child) == _children.end()) _children.push_back(child);
}

void Element::Remove(Element* child) {
    if (!child) return;
    auto* container = ContentContainer();
    const auto& list = container->_children;
    if (std::find(list.begin(), list.end(), child) == list.end()) return;
    child->RemoveFromHierarchy();
}

void Element::RemoveFromHierarchy() {
    if (!parentWidget()) return;
    if (auto* p = Parent()) {
        p->ForgetChild(this);
        p->InvalidateLayout();
    }
    _logicalParent = nullptr;
    setParent(nullptr);
}

void Element::Clear() {
    auto* container = ContentContainer();
    auto kids = container->_children;
    for (Element* k : kids) {
        k->RemoveFromHierarchy();
        // Later: the child may be the one whose event is being handled right now.
        k->deleteLater();
    }
}

void Element::ForgetChild(QObject* child) {
    const auto before = _children.size();
    std::erase_if(_children, [child](Element* e) { return static_cast<QObject*>(e) == child; });
    if (_children.size() != before) InvalidateLayout();
}

int Element::ChildCount() const { return static_cast<int>(const_cast<Element*>(this)->ContentContainer()->_children.size()); }

Element* Element::ChildAt(int index) const {
    const auto& list = const_cast<Element*>(this)->ContentContainer()->_children;
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)];
}

std::vector<Element*> Element::Children() const { return const_cast<Element*>(this)->ContentContainer()->_children; }

int Element::IndexOf(const Element* child) const {
    const auto& list = const_cast<Element*>(this)->ContentContainer()->_children;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == child) return static_cast<int>(i);
    }
    return -1;
}

Element* Element::Parent() const {
    if (_overlay && _logicalParent) return _logicalParent;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* e = qobject_cast<Element*>(w)) return e;
    }
    return nullptr;
}

bool Element::Matches(const Element* e, const QString& name, const QString& cls) {
    if (!name.isEmpty() && e->objectName() != name) return false;
    if (!cls.isEmpty() && !e->ClassListContains(cls)) return false;
    return true;
}

void Element::Walk(const std::function<bool(Element*)>& visit) {
    if (!visit(this)) return;
    auto kids = _children;
    for (Element* k : kids) k->Walk(visit);
}

void Element::OnHierarchyChanged() {
    Panel* panel = dynamic_cast<Panel*>(this);
    if (!panel && _overlay && _logicalParent) {
        panel = _logicalParent->_panel;
    } else if (!panel) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* e = qobject_cast<Element*>(w)) {
                panel = e->_panel;
                break;
            }
        }
    }
    QPointer<Element> self(this);
    // Under a style sheet Qt hands a reparented widget no palette of its new parent's: one made
    // on its own keeps the light default until the window is shown again, while one there before
    // the show took the window's. Take the parent's now; the repolish puts our own rules over it
    // and Qt passes it on to the widgets below.
    const auto takeParentPalette = [this] {
        if (parentWidget()) setPalette(QPalette());
    };
    if (!panel) {
        SetPanelRecursive(nullptr);
        if (!self) return;
        takeParentPalette();
        // Read when needed: a tree built or taken apart out of a panel is read once, on attach.
        RepolishTree();
        InvalidateLayout();
        return;
    }
    takeParentPalette();
    // Read before the attach events: their handlers measure with the sheets' values.
    PolishTreeNow();
    SetPanelRecursive(panel);
    if (!self) return;
    MarkStyledInPanel();
    InvalidateLayout();
}

void Element::MarkStyledInPanel() {
    // As a polish in the panel would: from now on a change of a value may animate.
    if (IsAttached()) _styledWhileAttached = true;
    ForEachElementBelow(this, [](Element* e) { e->MarkStyledInPanel(); });
}

void Element::SetPanelRecursive(Panel* panel) {
    QPointer<Element> self(this);
    if (_panel != panel) {
        Panel* old = _panel;
        if (old) {
            // Out of the tree nothing animates: transitions jump to their end.
            EndTransitionsAtOnce();
            _panel = nullptr;
            DetachFromPanelEvent ev;
            ev.Origin = old;
            SendEvent(ev);
            if (!self) return;
        }
        // Marked by a handler of an attach event above it: read before its own.
        if (panel) PolishIfPending();
        if (!self) return;
        _panel = panel;
        if (panel) {
            AttachToPanelEvent ev;
            ev.Destination = panel;
            SendEvent(ev);
            if (!self) return;
        }
        OnPanelChanged();
        UpdateFrameSubscription();
        if (_overlay && _logicalParent) PlaceOverlay();
        if (!self) return;
    }
    std::vector<QPointer<Element>> below;
    ForEachElementBelow(this, [&](Element* e) { below.emplace_back(e); });
    for (auto& e : below) {
        if (e) e->SetPanelRecursive(panel);
    }
}

void Element::PlaceOverlay() {
    // In a panel the element sits in the panel's top layer; out of one, under its parent.
    QWidget* host = _panel ? static_cast<QWidget*>(_panel) : static_cast<QWidget*>(_logicalParent.data());
    if (parentWidget() == host) return;
    setParent(host);
    raise();
    ShowAsDisplayed();
    ApplyGeometry();
}

}  // namespace platform::ui
