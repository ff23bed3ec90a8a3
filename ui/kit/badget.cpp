/*
 * Turns number changes into style classes. A change while the badge is inactive adds the active
 * class, and a change while it is active starts a blink run by two scheduled items, one toggling
 * the blink class and one ending it.
 */
#include "ui/kit/badget.h"

#include "platform/core/frame_loop.h"

BadgetBase::BadgetBase(platform::ui::Element* anchor, bool disableZero, const QString& style)
    : CustomElement(style), _numberLabel(new platform::ui::Label()), _disableZero(disableZero) {
    AddToClassList(StyleBadget);
    _numberLabel->AddToClassList("badget__number");
    _numberLabel->SetPickingMode(platform::ui::PickingMode::Ignore);
    SetPickingMode(platform::ui::PickingMode::Ignore);
    HierarchyAdd(_numberLabel);
    if (anchor) anchor->HierarchyAdd(this);
}

void BadgetBase::SetNumber(int value) {
    if (value == _number) return;
    _number = value;
    if (value == 0 && _disableZero) {
        RemoveFromClassList(StyleBadgetActive);
    } else if (ClassListContains(StyleBadgetActive)) {
        Blink();
    } else {
        AddToClassList(StyleBadgetActive);
    }
    _numberLabel->SetText(QString::number(value));
}

void BadgetBase::Blink() {
    // Stops a blink still running, since its end item would otherwise cut the new one short.
    if (_blink) _blink->Pause();
    if (_blinkEnd) _blinkEnd->Pause();
    RemoveFromClassList(StyleBadgetBlink);
    QPointer<BadgetBase> self(this);
    _blink = Schedule().Execute([self] {
        if (self) self->ToggleInClassList(StyleBadgetBlink);
    });
    _blink->Every(BlinkIntervalMs);
    _blinkEnd = Schedule().Execute([self] {
        if (!self) return;
        if (self->_blink) self->_blink->Pause();
        self->_blink = nullptr;
        // Toggling can stop in either phase, so the class is taken off explicitly.
        self->RemoveFromClassList(StyleBadgetBlink);
    });
    _blinkEnd->StartingIn(BlinkMs);
}
