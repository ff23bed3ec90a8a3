#pragma once
// A number badge on another element (a count of stored results on a side-bar button): it shows
// once its number becomes non-zero, blinks when the number changes while shown, and hides at zero
// unless told not to.
#include <QPointer>
#include <QString>
#include <functional>
#include <type_traits>

#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"

// The untyped part of Badget<T>.
class BadgetBase : public CustomElement {
public:
    static constexpr const char* StyleResource = "Badget";
    static constexpr const char* StyleBadget = "badget";
    static constexpr const char* StyleBadgetActive = "badget--active";
    static constexpr const char* StyleBadgetBlink = "badget--blink";
    static constexpr int BlinkIntervalMs = 200;
    static constexpr int BlinkMs = 1200;

    int Number() const { return _number; }
    void SetNumber(int value);
    platform::ui::Label* NumberLabel() const { return _numberLabel; }

protected:
    BadgetBase(platform::ui::Element* anchor, bool disableZero, const QString& style);
    void Start(int number) { SetNumber(number); }

private:
    void Blink();

    platform::ui::Label* _numberLabel;
    int _number = 0;
    bool _disableZero;
    platform::ui::ScheduledItemPtr _blink;
    platform::ui::ScheduledItemPtr _blinkEnd;
};

// T: the type of the element the badge belongs to.
template <class T = platform::ui::Element>
class Badget : public BadgetBase {
    static_assert(std::is_base_of_v<platform::ui::Element, T>);

public:
    // The badge goes into getAnchor(parent) when that gives an element, otherwise into parent.
    Badget(T* parent, std::function<platform::ui::Element*(T*)> getAnchor = {}, int number = 0, bool disableZero = true,
             const QString& style = StyleResource)
        : BadgetBase(Anchor(parent, getAnchor), disableZero, style), _parent(parent) {
        Start(number);
    }

    // For code that places the badge itself: no parent, not attached.
    Badget() : Badget(nullptr) {}

    T* Parent() const { return _parent; }

private:
    static platform::ui::Element* Anchor(T* parent, const std::function<platform::ui::Element*(T*)>& getAnchor) {
        platform::ui::Element* anchor = getAnchor && parent ? getAnchor(parent) : nullptr;
        return anchor ? anchor : parent;
    }

    QPointer<T> _parent;
};
