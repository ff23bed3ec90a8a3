#pragma once
// A round icon button with an optional caption under it, a colour and a size as modifier classes,
// and a looping icon animation for busy states. It loads no sheet: its containers style it.
#include <QString>
#include <functional>

#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

class RoundButton : public platform::ui::Element {
public:
    enum class Color : int { Green = 0, Blue = 1, Orange = 2, Red = 3, Transparent = 4 };
    enum class Size : int { S = 0, M = 1, L = 2, _102 = 3 };

    static constexpr const char* StyleRoundButton = "round-button";
    static constexpr const char* StyleButton = "round-button__button";
    static constexpr const char* StyleButtonIcon = "round-button__button-icon";
    static constexpr const char* StyleButtonLabel = "round-button__label";
    static constexpr const char* StyleColor = "round-button--color-";
    static constexpr const char* StyleSize = "round-button--size-";
    static constexpr const char* StyleButtonIconRotation = "round-button__button-icon--rotation";

    static QString ColorName(Color color);
    static QString SizeName(Size size);

    RoundButton(std::function<void()> onClick, const QString& text, const QString& className, Color color, Size size,
                bool enabled, const QString& iconPath, platform::ui::Element* childButton = nullptr);
    // For markup: red, size M, a click that only logs.
    RoundButton();

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Starts or stops the looping turn-and-pulse of the icon.
    void SetRotation(bool rotate);
    void ChangeIcon(const QString& iconPath);
    // One turn of the icon, without the pulse.
    void RotateIcon();
    void SetChildButton(platform::ui::Element* element);

    platform::ui::Button* InnerButton() const { return _button; }
    platform::ui::Element* Icon() const { return _icon; }
    platform::ui::Label* Caption() const { return _label; }
    bool IsRotating() const { return _rotation != nullptr; }

private:
    platform::Task<void> StartRotation(bool once, float angle, float scaleMultiplier);
    void StopRotation();

    platform::ui::Button* _button = nullptr;
    platform::ui::Element* _icon = nullptr;
    platform::ui::Label* _label = nullptr;
    bool _enabled = true;
    platform::ui::ScheduledItemPtr _rotation;
};
