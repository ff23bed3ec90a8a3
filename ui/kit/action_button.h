#pragma once
// The icon button of the app: a picture from the resources, an optional caption under it, one of
// six colours, an enabled state, a continuous spin and a single turn of the icon, and an optional
// progress bar that fills the button from left to right. It loads no sheet of its own; its
// container attaches the "ActionButton" sheet.
#include <QString>
#include <functional>

#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/image.h"
#include "platform/qt/markup.h"
#include "platform/qt/text_element.h"

class ActionButton : public platform::ui::Element {
public:
    enum class Color : int { Blue = 0, Green = 1, Red = 2, Black = 3, Orange = 4, Transparent = 5 };

    static constexpr const char* ButtonIconsResources = "buttons/";
    static constexpr const char* Disabled = "disabled";
    static constexpr const char* StyleButton = "btn-icon";
    static constexpr const char* StyleColorPrefix = "btn-icon--color-";
    static constexpr const char* StyleInnerButton = "btn-icon__button";
    static constexpr const char* StyleIcon = "btn-icon__icon";
    static constexpr const char* StyleIconRotationEnabled = "btn-icon__icon--rotation-enabled";
    static constexpr const char* StyleLabel = "btn-icon__label";

    static QString ColorName(Color color);

    class ProgressBar : public platform::ui::Element {
    public:
        ProgressBar();
        float Progress() const { return _progress; }
        void SetProgress(float progress);
        // Lays the bar into the button as its first child, over the button's border and with its
        // corner radii, as the button is laid out now.
        void Attach(platform::ui::Element* button);
        platform::ui::Element* Fill() const { return _progressFill; }

    private:
        float _progress = 0;
        platform::ui::Element* _progressFill;
    };

    ActionButton(std::function<void()> clicked, QString text = {}, Color color = Color::Blue, bool enabled = true,
                 QString className = {}, QString iconName = {}, QString iconPath = ButtonIconsResources,
                 platform::ui::TexturePtr iconSprite = nullptr, bool iconRotated = false);
    // For markup: blue, enabled, no text, no icon, not rotatable, no click action.
    ActionButton();

    platform::Event<>& Clicked() { return _button->Clicked(); }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    const QString& Text() const { return _text; }
    void SetText(const QString& text);
    void SetTextIcon(const QString& textIcon);
    const QString& IconName() const { return _iconName; }
    void SetIconName(const QString& iconName);
    Color ButtonColor() const { return _color; }
    void SetButtonColor(Color color) { ChangeColor(color); }
    void ChangeColor(Color color);
    void SetRotation(bool rotate) { ToggleRotation(rotate); }
    void RotateIcon();
    void SetProgressBar(ProgressBar* progressBar);

    // For tests and subclasses.
    platform::ui::Button* InnerButton() const { return _button; }
    platform::ui::Image* Icon() const { return _icon; }
    platform::ui::Label* Caption() const { return _label; }
    bool IsSpinning() const { return _rotation != nullptr; }

    static void RegisterMarkup();

private:
    void Build(std::function<void()> clicked);
    void UpdateIcon();
    void UpdateCaption();
    void ToggleRotation(bool shouldRotate);
    platform::Task<void> StartRotation(bool once, float angle, float scaleMultiplier);
    void StopRotation();

    platform::ui::Button* _button = nullptr;
    platform::ui::Image* _icon = nullptr;
    platform::ui::Image* _iconImage = nullptr;
    platform::ui::Label* _label = nullptr;
    bool _enabled = true;
    QString _text;
    QString _textIcon;
    QString _iconName;
    QString _iconPath = ButtonIconsResources;
    platform::ui::TexturePtr _iconSprite;
    Color _color = Color::Blue;
    bool _isRotatable = false;
    platform::ui::ScheduledItemPtr _rotation;
};
