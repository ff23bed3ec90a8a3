/*
 * Wraps a QLineEdit as an element and translates its signals and focus changes into events of the
 * element tree. Text changes arrive through textChanged, are compared with the last known value
 * and then raised as a ChangeEvent unless the silent flag is set.
 */
#include "platform/qt/text_field.h"

#include <QEvent>
#include <QPointer>

namespace platform::ui {

TextField::TextField() : _input(new QLineEdit(this)) {
    AddToClassList(USS_CLASS_NAME);
    _input->setFrame(false);
    _input->installEventFilter(this);
    setFocusProxy(_input);
    // The signal carries just the new text, so the old one is kept in _lastValue. It is updated
    // even when silent, and before raising, so the next change reports the right previous value.
    QObject::connect(_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString previous = _lastValue;
        _lastValue = text;
        if (!_silent && previous != text) RaiseChange(previous, text);
    });
}

void TextField::SetValue(const QString& value) { _input->setText(value); }

void TextField::SetValueWithoutNotify(const QString& value) {
    // setText emits textChanged synchronously, so the flag only has to cover this call.
    _silent = true;
    _input->setText(value);
    _lastValue = value;
    _silent = false;
}

void TextField::Focus() { _input->setFocus(Qt::OtherFocusReason); }

void TextField::Blur() {
    if (_input->hasFocus()) _input->clearFocus();
}

void TextField::RaiseChange(const QString& previous, const QString& next) {
    ChangeEvent<QString> ev;
    ev.PreviousValue = previous;
    ev.NewValue = next;
    SendEvent(ev);
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _input) {
        if (event->type() == QEvent::FocusIn) {
            FocusInEvent ev;
            SendEvent(ev);
        } else if (event->type() == QEvent::FocusOut) {
            FocusOutEvent ev;
            SendEvent(ev);
        }
    }
    // The event is passed on, so the editor still gets its focus handling.
    return Element::eventFilter(watched, event);
}

QSizeF TextField::MeasureContent(float, float) {
    const QSize hint = _input->sizeHint();
    return {static_cast<qreal>(hint.width()), static_cast<qreal>(hint.height())};
}

void TextField::LayoutChildren() {
    _input->setGeometry(ContentRect().toAlignedRect());
    Element::LayoutChildren();
}

}  // namespace platform::ui
