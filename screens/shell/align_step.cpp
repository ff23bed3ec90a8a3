/*
 * Pairs a button with an icon that ignores the pointer, so presses reach the button, and keeps the
 * disabled style class in line with the enabled state.
 */
#include "screens/shell/align_step.h"

#include "platform/qt/markup.h"
#include "platform/qt/resources.h"

AlignStep::AlignStep(const QString& iconName, std::function<void()> onClick, bool disabled)
    : platform::ui::Button(std::move(onClick)) {
    AddToClassList(StyleStep);
    _icon = new platform::ui::Image();
    _icon->AddToClassList(StyleStepIcon);
    _icon->SetPickingMode(platform::ui::PickingMode::Ignore);
    HierarchyAdd(_icon);
    // Needs _icon to exist already, since SetIconName writes the texture into it.
    SetIconName(iconName);
    SetEnabled(!disabled);
}

AlignStep::AlignStep() : AlignStep("Setup", {}, false) {}

void AlignStep::SetEnabled(bool enabled) {
    platform::ui::Button::SetEnabled(enabled);
    EnableInClassList(StyleStepDisabled, !enabled);
}

void AlignStep::SetIconName(const QString& iconName) {
    _iconName = iconName;
    _icon->SetTexture(platform::ui::Resources::LoadTexture(iconName));
}

void AlignStep::RegisterMarkup() {
    platform::ui::Markup::Register<AlignStep>("AlignStep", [](AlignStep& step, const platform::ui::MarkupAttributes& a) {
        // Attributes missing from the markup leave the default constructor's icon and enabled
        // state in place.
        if (auto icon = a.String("icon-name")) step.SetIconName(*icon);
        if (auto disabled = a.Bool("disabled")) step.SetEnabled(!*disabled);
    });
}
