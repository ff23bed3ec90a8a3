/*
 * Helpers that animate, build and watch UI elements on behalf of other code. The animations are
 * scheduled steps that read the element's current inline style and write the next value, so the
 * element itself holds the progress. Those that repeat or listen on the panel return a handle, and
 * the caller uses it to end them. The building helpers mostly pass on to CustomElement, so both
 * share one way of adding children and classes.
 */
#include "ui/kit/element_tools.h"

#include <memory>

#include "core/log.h"
#include "platform/core/task.h"
#include "platform/qt/panel.h"
#include "ui/kit/custom_element.h"

using platform::ui::Element;
using platform::ui::Length;
using platform::ui::LengthUnit;

namespace {
// Whether no display: none of its own or of a parent hides the element: a spinner kept hidden
// does not turn (each turn is a transition the frames would draw for nothing).
bool ShownByStyle(const Element* element) {
    // The walk starts at the element itself and goes up to the root, since one hidden ancestor is
    // enough to hide it.
    for (const Element* e = element; e; e = e->Parent()) {
        if (e->Resolved().GetDisplay() == platform::ui::Display::None) return false;
    }
    return true;
}
}  // namespace

platform::Unsubscribe ElementTools::SetLoopAnimationRotation(Element* element, bool disableScale) {
    QPointer<Element> target(element);
    auto item = element->Schedule().Execute([target, disableScale] {
        if (!target || !ShownByStyle(target)) return;
        const float rotation = target->Style().Rotate().value_or(0.0f);
        // The angle keeps falling (0, -360, -720) because each turn needs a new target value;
        // setting the same angle again would leave nothing to animate.
        target->Style().SetRotate(rotation - 360.0f);
        if (!disableScale) {
            const auto scale = target->Style().GetScale().value_or(platform::ui::Scale{1, 1});
            // From a scale of 1 the steps run 0.88, 1.05, 0.88 and so on.
            const float next = scale.X < 1.0f ? 1.05f : 0.88f;
            target->Style().SetScale({next, next});
        }
    });
    item->StartingIn(1000).Every(1600);
    // Pausing leaves the angle and scale at their last values; nothing is reset.
    return [item] { item->Pause(); };
}

// Adds angle on every period until the caller pauses the returned item. Unlike
// SetLoopAnimationRotation, it also keeps stepping while the icon is hidden.
platform::ui::ScheduledItemPtr ElementTools::StartIconTurns(Element* icon, float angle, float scaleMultiplier,
                                                            int periodMs) {
    QPointer<Element> target(icon);
    auto item = icon->Schedule().Execute([target, angle, scaleMultiplier] {
        if (!target) return;
        target->Style().SetRotate(target->Style().Rotate().value_or(0.0f) + angle);
        // Zero turns the scaling off. The pulse needs a multiplier of at least 1: with 1.1 the
        // scale alternates between 0.85 and 1.1, but with 0.9 it goes to 0.85, then 0.9, and stays
        // there.
        if (scaleMultiplier != 0.0f) {
            const auto scale = target->Style().GetScale().value_or(platform::ui::Scale{1, 1});
            const float next = scale.X < 1.0f ? scaleMultiplier : 0.85f;
            target->Style().SetScale({next, next});
        }
    });
    item->Every(periodMs);
    return item;
}

// Completes on the element's next transition end, so a transition must still be due to finish
// after this call; without one the task stays pending. If several properties animate, the first to
// end completes it.
platform::Task<void> ElementTools::WaitForTransitionEnd(Element* element) {
    platform::TaskCompletionSource<void> done;
    // The callback has to remove itself, but its handle exists only once RegisterCallback has
    // returned, so both share a slot that is filled afterwards.
    auto undo = std::make_shared<platform::Unsubscribe>();
    *undo = element->RegisterCallback<platform::ui::TransitionEndEvent>(
        [element, done, undo](platform::ui::TransitionEndEvent& ev) mutable {
            // Ends of transitions on other elements, such as children, can arrive here too and
            // must not complete the wait.
            if (ev.Target != element) return;
            auto self = std::move(*undo);
            *undo = nullptr;
            if (self) self();
            done.TrySetResult();
        });
    return done.Task();
}

// The placeholder is stored as the field's real value and marked by a class. While that class is
// set, Value() returns the placeholder, so readers must check the class before taking the text as
// input.
void ElementTools::SetPlaceholderTextField(platform::ui::TextField* textField, const QString& placeholder) {
    const QString placeholderClass = QString(platform::ui::TextField::USS_CLASS_NAME) + _placeholderClass;
    auto showIfEmpty = [textField, placeholder, placeholderClass] {
        if (!textField->Value().isEmpty()) return;
        // Set without notifying, so change listeners do not take the placeholder for typed text.
        textField->SetValueWithoutNotify(placeholder);
        textField->AddToClassList(placeholderClass);
    };
    showIfEmpty();
    textField->RegisterCallback<platform::ui::FocusOutEvent>([showIfEmpty](platform::ui::FocusOutEvent&) { showIfEmpty(); });
    textField->RegisterCallback<platform::ui::FocusInEvent>([textField, placeholderClass](platform::ui::FocusInEvent&) {
        // The class decides, not the text, so typed text that happens to equal the placeholder is
        // kept.
        if (!textField->ClassListContains(placeholderClass)) return;
        textField->SetValue("");
        textField->RemoveFromClassList(placeholderClass);
    });
}

// The element must already be in a panel, because the listener sits there to see clicks that land
// elsewhere. Otherwise the result is a function that does nothing, which the caller can still
// call.
platform::Unsubscribe ElementTools::AddEventListenerClickOut(Element* element, std::function<void()> onClickOut) {
    auto* panel = element->GetPanel();
    if (!panel) {
        Libraries::Log::Warning("ui.kit", "AddEventListenerClickOut: the element is not in a panel");
        return [] {};
    }
    QPointer<Element> target(element);
    return panel->RegisterCallback<platform::ui::ClickEvent>([target, onClickOut = std::move(onClickOut)](platform::ui::ClickEvent& ev) {
        if (!target) return;
        // The box is read at each click, so it follows an element that moves or resizes.
        const QRectF box = target->WorldBound();
        const QPointF p = ev.Position;
        // The right and bottom edges are outside: a box at 10 with width 100 covers 10 up to, but
        // not including, 110. An element of zero size treats every click as outside.
        const bool inside = box.left() <= p.x() && p.x() < box.left() + box.width() && box.top() <= p.y() &&
                            p.y() < box.top() + box.height();
        if (!inside) onClickOut();
    });
}

Element* ElementTools::CreateElement(const QStringList& classes) { return CreateElement(new Element(), classes); }

void ElementTools::AddChildToElement(Element* parent, Element* child, const QStringList& childClasses) {
    CustomElement::AddChildToElement(parent, child, childClasses);
}

void ElementTools::AddChildToElement(Element* parent, const std::vector<Element*>& children) {
    for (auto* child : children) parent->Add(child);
}

void ElementTools::AddChildrenToElement(Element* parent, const std::vector<Element*>& children,
                                        const std::vector<QStringList>& childrenClasses) {
    CustomElement::AddChildrenToElement(parent, children, childrenClasses);
}

Element* ElementTools::CreateNamedElement(const QString& name, const QStringList& classes) {
    return CustomElement::CreateNamedElement(name, classes);
}

Element* ElementTools::CreateNamedElement(const QString& className) { return CustomElement::CreateNamedElement(className); }

void ElementTools::AddToClassesList(Element* element, const QStringList& classes) {
    for (const auto& c : classes) element->AddToClassList(c);
}

void ElementTools::CreateSizedBox(Element* parent, float width, float height, LengthUnit unit) {
    auto* box = new Element();
    box->Style().SetWidth(Length{width, unit});
    box->Style().SetHeight(Length{height, unit});
    parent->HierarchyAdd(box);
}

void ElementTools::AddSizedBoxToElement(Element* element, float width, float height, LengthUnit unit) {
    auto* box = new Element();
    box->Style().SetWidth(Length{width, unit});
    box->Style().SetHeight(Length{height, unit});
    AddChildToElement(element, box, {});
}

// Keeps the label in step with the text: it exists only while the text is not empty. The caller's
// pointer is both input and output, so it must start as null or point to a live label.
void ElementTools::SyncOptionalLabel(platform::ui::Element* parent, platform::ui::Label*& label, const QString& text,
                                     const char* styleClass) {
    if (!text.isEmpty()) {
        if (label) {
            label->SetText(text);
        } else {
            label = new platform::ui::Label(text);
            // The class is added only on creation; a later call with another styleClass does not
            // restyle an existing label.
            label->AddToClassList(styleClass);
            parent->HierarchyAdd(label);
        }
        return;
    }
    if (label) {
        // The label leaves the tree before it is deleted, and the pointer is cleared so the next
        // non-empty text creates a new one. Other copies of the pointer are invalid after this.
        label->RemoveFromHierarchy();
        delete label;
        label = nullptr;
    }
}
