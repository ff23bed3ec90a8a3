#pragma once
// A text field and a read-only value that carry a small caption set into their frame: the
// caption label between two corner pieces that the document's sheet draws. Neither loads a sheet.
#include <QString>

#include "platform/qt/text_element.h"
#include "platform/qt/text_field.h"

namespace LabeledCaption {
constexpr const char* StyleLabeledValue = "labeled-value";
constexpr const char* StyleFieldLabel = "labeled-value__label";
// Builds the caption block as the last child of owner; answers the caption label.
platform::ui::Label* Build(platform::ui::Element* owner);
}  // namespace LabeledCaption

class LabeledTextField : public platform::ui::TextField {
public:
    static constexpr const char* StyleLabeledValue = LabeledCaption::StyleLabeledValue;
    static constexpr const char* StyleFieldLabel = LabeledCaption::StyleFieldLabel;

    LabeledTextField();

    QString LabelText() const { return _labelText->Text(); }
    void SetLabelText(const QString& text) { _labelText->SetText(text); }
    QString TextValue() const { return Value(); }
    void SetTextValue(const QString& text) { SetValue(text); }

    static void RegisterMarkup();

private:
    platform::ui::Label* _labelText;
};

class LabeledValue : public platform::ui::Label {
public:
    static constexpr const char* StyleLabeledValue = LabeledCaption::StyleLabeledValue;
    static constexpr const char* StyleFieldLabel = LabeledCaption::StyleFieldLabel;

    LabeledValue();

    QString LabelText() const { return _labelText->Text(); }
    void SetLabelText(const QString& text) { _labelText->SetText(text); }

    static void RegisterMarkup();

private:
    platform::ui::Label* _labelText;
};
