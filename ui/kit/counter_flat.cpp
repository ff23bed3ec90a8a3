/*
 * Builds a minus and a plus button with a caption and turns each press into events, without
 * keeping a number. A press first raises the event of its own button, then OnChanged with the
 * direction, so a listener can follow one button or both through a single handler. The caption and
 * the enabled flag are stored here and passed on to the child elements whenever they are set.
 */
#include "ui/kit/counter_flat.h"

#include "ui/kit/element_tools.h"

#include "platform/qt/image.h"
#include "platform/qt/markup.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Length;

namespace {
platform::ui::Button* ControlButton(const char* extraClass, const char* sprite, std::function<void()> onClick) {
    auto* b = new platform::ui::Button(std::move(onClick));
    b->AddToClassList(CounterFlat::StyleControls);
    b->AddToClassList(extraClass);
    auto* image = new platform::ui::Image();
    image->SetTexture(platform::ui::Resources::LoadTexture(sprite));
    image->AddToClassList(CounterFlat::StyleControlsIcon);
    // Presses on the icon fall through to the button beneath it.
    image->SetPickingMode(platform::ui::PickingMode::Ignore);
    b->HierarchyAdd(image);
    return b;
}
}  // namespace

CounterFlat::CounterFlat(std::function<void()> onPlusClick, std::function<void()> onMinusClick, const QString& caption,
                         const QString& className, const QString& style) {
    if (auto sheet = platform::ui::StyleSheet::Load(style)) AddStyleSheet(sheet);
    // Set on the element itself because the sheet is shared with the other counter; these sizes
    // apply here only.
    Style().SetWidth(Length::Px(195));
    Style().SetPaddingLeft(Length::Px(7));
    Style().SetPaddingRight(Length::Px(7));
    Style().SetJustifyContent(platform::ui::Justify::SpaceBetween);
    AddToClassList(StyleCounter);
    if (!className.isEmpty()) AddToClassList(className);
    _caption = caption;
    if (onPlusClick) OnPlus.Subscribe(std::move(onPlusClick));
    if (onMinusClick) OnMinus.Subscribe(std::move(onMinusClick));

    _increment = ControlButton(StyleIncrement, "buttons/plus-icon", [this] {
        if (OnPlus.Count() > 0) OnPlus.Invoke();
        // Follows the button's own event, so OnPlus subscribers have already run when OnChanged
        // reports +1. The minus button keeps the same order with -1.
        OnChanged.Invoke(1);
    });
    _decrement = ControlButton(StyleDecrement, "buttons/minus-icon", [this] {
        if (OnMinus.Count() > 0) OnMinus.Invoke();
        OnChanged.Invoke(-1);
    });
    HierarchyAdd(_decrement);
    HierarchyAdd(_increment);
    // Called directly, since SetCaption would return early on the text already stored above.
    ApplyCaption();
    SetEnabled(_enabled);
}

CounterFlat::CounterFlat() : CounterFlat(nullptr, nullptr, "") {}

// Dereferences both buttons, so the constructor calls it only after creating them.
void CounterFlat::SetEnabled(bool enabled) {
    _enabled = enabled;
    _increment->SetEnabled(enabled);
    _decrement->SetEnabled(enabled);
}

void CounterFlat::SetCaption(const QString& caption) {
    if (caption == _caption) return;
    _caption = caption;
    ApplyCaption();
}

void CounterFlat::ApplyCaption() { ElementTools::SyncOptionalLabel(this, _nameLabel, _caption, StyleName); }

void CounterFlat::RegisterMarkup() {
    platform::ui::Markup::Register<CounterFlat>("CounterFlat", [](CounterFlat& c, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.Bool("enabled")) c.SetEnabled(*v);
        if (auto v = a.String("caption")) c.SetCaption(*v);
    });
}
