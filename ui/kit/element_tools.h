#pragma once
// Static helpers shared by the widgets and screens: building elements with classes, the looping
// spinner, waiting for a style transition, text-field placeholders and clicks outside an element.
// Functions that start something return the action that undoes it.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/element_scheduler.h"
#include "platform/qt/text_element.h"
#include "platform/qt/text_field.h"

class ElementTools {
public:
    static constexpr const char* _placeholderClass = "__placeholder";

    // Endless spinner: first run 1000 ms after the call, then every 1600 ms; each run turns the
    // inline rotation by -360 degrees (the sheet's rotate transition animates it) and, unless
    // disableScale, pulses the inline scale between 0.88 and 1.05. The action pauses it.
    static platform::Unsubscribe SetLoopAnimationRotation(platform::ui::Element* element, bool disableScale = false);
    // An icon's turns: every periodMs the inline rotation grows by angle (the sheet's transition
    // animates it) and, with a scaleMultiplier, the scale pulses between it and 0.85. The caller
    // pauses the returned item and resets the scale.
    static platform::ui::ScheduledItemPtr StartIconTurns(platform::ui::Element* icon, float angle,
                                                         float scaleMultiplier, int periodMs);
    // Completes at the next end of a transition on the element itself (not on a descendant).
    static platform::Task<void> WaitForTransitionEnd(platform::ui::Element* element);
    // The placeholder is the field's value while the field is empty and unfocused.
    static void SetPlaceholderTextField(platform::ui::TextField* textField, const QString& placeholder);
    // Calls onClickOut for every click in the element's panel outside the element's box.
    static platform::Unsubscribe AddEventListenerClickOut(platform::ui::Element* element, std::function<void()> onClickOut);

    static platform::ui::Element* CreateElement(const QStringList& classes);
    // Keeps an optional caption label of parent in step with text: made on the first non-empty
    // text, updated after that, removed again when the text becomes empty.
    static void SyncOptionalLabel(platform::ui::Element* parent, platform::ui::Label*& label, const QString& text,
                                  const char* styleClass);
    template <class T>
    static T* CreateElement(T* element, const QStringList& classes) {
        for (const auto& c : classes) element->AddToClassList(c);
        return element;
    }
    static void AddChildToElement(platform::ui::Element* parent, platform::ui::Element* child, const QStringList& childClasses);
    // Through the parent's content container, in order and without classes.
    static void AddChildToElement(platform::ui::Element* parent, const std::vector<platform::ui::Element*>& children);
    static void AddChildrenToElement(platform::ui::Element* parent, const std::vector<platform::ui::Element*>& children,
                                     const std::vector<QStringList>& childrenClasses);
    static platform::ui::Element* CreateNamedElement(const QString& name, const QStringList& classes);
    static platform::ui::Element* CreateNamedElement(const QString& className);
    static void AddToClassesList(platform::ui::Element* element, const QStringList& classes);
    static void CreateSizedBox(platform::ui::Element* parent, float width = 0, float height = 0,
                               platform::ui::LengthUnit unit = platform::ui::LengthUnit::Percent);
    static void AddSizedBoxToElement(platform::ui::Element* element, float width = 0, float height = 0,
                                     platform::ui::LengthUnit unit = platform::ui::LengthUnit::Percent);
};
