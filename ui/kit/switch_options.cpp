/*
 * Lays out text options in equal shares of the width and keeps an indicator under the active one.
 * The options and the call-back are fixed at construction; afterwards only the value changes. Taps
 * and outside callers both go through SetValue, which moves the highlight and the indicator, and
 * the tap handler alone then calls back. An option's position among the list's children is its
 * index.
 */
#include "ui/kit/switch_options.h"

#include <stdexcept>

#include "core/log.h"
#include "platform/qt/markup.h"
#include "platform/qt/text_element.h"

using platform::ui::Element;
using platform::ui::Length;

SwitchOptions::SwitchOptions(const std::vector<QString>& options, std::function<void(uint32_t)> onSwitchValue,
                             uint32_t initialValue, const QString& style)
    : CustomElement(style) {
    // Checked before any child is created; the count is also the divisor for the option width
    // below.
    if (options.empty()) throw std::invalid_argument("SwitchOptions needs at least one option");
    if (!onSwitchValue) throw std::invalid_argument("SwitchOptions needs a call-back");
    AddToClassList(StyleSwitchOptions);
    // Six options get about 16.67 % each; the indicator uses the same width and moves in steps of
    // it.
    _widthOption = 100.0f / static_cast<float>(options.size());

    _list = CreateNamedElement("optionsList", {StyleList});
    for (size_t i = 0; i < options.size(); ++i) {
        auto* option = new Element();
        option->Style().SetWidth(Length::Percent(_widthOption));
        option->AddToClassList(StyleOption);
        auto* label = new platform::ui::Label(options[i]);
        // Lets a press on the text land on the option, which holds the click handler.
        label->SetPickingMode(platform::ui::PickingMode::Ignore);
        option->HierarchyAdd(label);
        const auto index = static_cast<uint32_t>(i);
        option->RegisterCallback<platform::ui::ClickEvent>([this, index, onSwitchValue](platform::ui::ClickEvent&) {
            // The value is set first, so the call-back already sees the new Value().
            SetValue(index);
            onSwitchValue(index);
        });
        option->setCursor(Qt::PointingHandCursor);
        _list->HierarchyAdd(option);
    }
    HierarchyAdd(_list);

    auto* track = CreateNamedElement("track", {StyleTrack});
    _indicator = CreateNamedElement("indicator", {StyleTrackIndicator});
    _indicator->Style().SetWidth(Length::Percent(_widthOption));
    _indicator->Style().SetLeft(Length::Percent(_widthOption * static_cast<float>(initialValue)));
    track->SetPickingMode(platform::ui::PickingMode::Ignore);
    _indicator->SetPickingMode(platform::ui::PickingMode::Ignore);
    track->HierarchyAdd(_indicator);
    HierarchyAdd(track);
    SetValue(initialValue);
}

SwitchOptions::SwitchOptions()
    : SwitchOptions({"Auto", "1", "2", "3", "4", "5"},
                    [](uint32_t v) { Libraries::Log::Info("ui.kit.switch", "Switch value changed to: " + std::to_string(v)); }, 0) {}

void SwitchOptions::SetValue(uint32_t v) {
    const auto& options = _list->HierarchyChildren();
    // An index past the end is ignored and the old value stays; it is not clamped.
    if (v >= options.size()) return;
    // Removing before adding matters when v is already the value: the option then ends up with the
    // class still on.
    if (_value < options.size()) options[_value]->RemoveFromClassList(StyleOptionActive);
    options[v]->AddToClassList(StyleOptionActive);
    _indicator->Style().SetLeft(Length::Percent(_widthOption * static_cast<float>(v)));
    _value = v;
}

void SwitchOptions::RegisterMarkup() { platform::ui::Markup::Register<SwitchOptions>("SwitchOptions"); }
