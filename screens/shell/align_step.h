#pragma once
// One step of the step bar: an icon button.
#include <QString>
#include <functional>

#include "platform/qt/image.h"
#include "platform/qt/text_element.h"

class AlignStep : public platform::ui::Button {
public:
    static constexpr const char* StyleStep = "step";
    static constexpr const char* StyleStepIcon = "step-icon";
    // Also a class: sheets restyle the icon only on a class change of its step.
    static constexpr const char* StyleStepDisabled = "step--disabled";

    AlignStep(const QString& iconName, std::function<void()> onClick, bool disabled);
    // For markup: the "Setup" icon, no action, enabled.
    AlignStep();

    void SetEnabled(bool enabled);
    const QString& IconName() const { return _iconName; }
    void SetIconName(const QString& iconName);
    platform::ui::Image* Icon() const { return _icon; }

    static void RegisterMarkup();

private:
    platform::ui::Image* _icon;
    QString _iconName;
};
