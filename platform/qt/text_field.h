#pragma once
// A one-line text input. Every text field carries the class "text-field"; its editor is a
// QLineEdit inside it (style it with `.text-field QLineEdit`). A change of the text by the user or
// by SetValue raises ChangeEvent<QString>; SetValueWithoutNotify does not.
#include <QLineEdit>

#include "platform/qt/element.h"
#include "platform/qt/value_element.h"

namespace platform::ui {

class TextField : public Element, public INotifyValueChanged<QString> {
public:
    static constexpr const char* USS_CLASS_NAME = "text-field";

    TextField();

    QString Value() const override { return _input->text(); }
    void SetValue(const QString& value);
    void SetValueWithoutNotify(const QString& value) override;
    void Focus();
    void Blur();
    bool HasFocus() const { return _input->hasFocus(); }
    QLineEdit* Input() const { return _input; }

    void LayoutChildren() override;

protected:
    QSizeF MeasureContent(float availableWidth, float availableHeight) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RaiseChange(const QString& previous, const QString& next);

    QLineEdit* _input;
    QString _lastValue;
    bool _silent = false;
};

}  // namespace platform::ui
