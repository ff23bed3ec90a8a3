/*
 * Gives a text field and a label the same caption block and makes both available to markup. Each
 * constructor calls LabeledCaption::Build on itself and keeps the returned label, through which
 * the caption is later read and changed.
 */
#include "ui/kit/labeled_fields.h"

#include "platform/qt/markup.h"

using platform::ui::Element;
using platform::ui::Label;

namespace LabeledCaption {
Label* Build(Element* owner) {
    owner->AddToClassList(StyleLabeledValue);
    auto* block = new Element();
    block->AddToClassList(StyleFieldLabel);
    // Clicks on the block's own area go through to what lies beneath it.
    block->SetPickingMode(platform::ui::PickingMode::Ignore);
    // Shown until SetLabelText replaces it.
    auto* caption = new Label("???");
    caption->AddToClassList("labeled-value__label-text");
    auto* left = new Element();
    left->AddToClassList("labeled-value__label-text-left-corner");
    auto* right = new Element();
    right->AddToClassList("labeled-value__label-text-right-corner");
    block->HierarchyAdd(caption);
    block->HierarchyAdd(left);
    block->HierarchyAdd(right);
    owner->HierarchyAdd(block);
    return caption;
}
}  // namespace LabeledCaption

// The base class is complete by the time members are initialised, so this can already take
// children.
LabeledTextField::LabeledTextField() : _labelText(LabeledCaption::Build(this)) {}

LabeledValue::LabeledValue() : _labelText(LabeledCaption::Build(this)) {}

void LabeledTextField::RegisterMarkup() {
    platform::ui::Markup::Register<LabeledTextField>(
        "LabeledTextField", [](LabeledTextField& f, const platform::ui::MarkupAttributes& a) {
            if (auto v = a.String("label-text")) f.SetLabelText(*v);
            if (auto v = a.String("text")) f.SetTextValue(*v);
        });
}

void LabeledValue::RegisterMarkup() {
    platform::ui::Markup::Register<LabeledValue>("LabeledValue", [](LabeledValue& f, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.String("text")) f.SetText(*v);
        if (auto v = a.String("label-text")) f.SetLabelText(*v);
    });
}
