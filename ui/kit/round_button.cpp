/*
 * Builds a round button from a clickable inner button, with an optional icon and child inside it
 * and an optional label beside it, and turns the icon on request. Colour and size are expressed as
 * style classes. _rotation holds the running turn: continuous and single turns both start in
 * StartRotation, and StopRotation ends either.
 */
#include "ui/kit/round_button.h"

#include <QPointer>

#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/qt/resources.h"
#include "ui/kit/element_tools.h"

namespace {
constexpr const char* LOG = "ui.kit.round_button";
}

QString RoundButton::ColorName(Color color) {
    switch (color) {
        case Color::Green: return "Green";
        case Color::Blue: return "Blue";
        case Color::Orange: return "Orange";
        case Color::Red: return "Red";
        case Color::Transparent: return "Transparent";
    }
    // A value that no case handles falls back to green. The text becomes the end of a class name,
    // so changing a spelling here changes the class that style sheets have to match.
    return "Green";
}

QString RoundButton::SizeName(Size size) {
    switch (size) {
        case Size::S: return "S";
        case Size::M: return "M";
        case Size::L: return "L";
        case Size::_102: return "_102";
    }
    return "M";
}

RoundButton::RoundButton(std::function<void()> onClick, const QString& text, const QString& className, Color color,
                         Size size, bool enabled, const QString& iconPath, platform::ui::Element* childButton) {
    AddToClassList(StyleRoundButton);
    if (!className.isEmpty()) AddToClassList(className);
    _button = new platform::ui::Button(std::move(onClick));
    _button->AddToClassList(StyleButton);
    if (!iconPath.isEmpty()) {
        _icon = new platform::ui::Element();
        _icon->AddToClassList(StyleButtonIcon);
        // Taken out of picking so that a click on the icon goes to the button beneath it.
        _icon->SetPickingMode(platform::ui::PickingMode::Ignore);
        _icon->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(iconPath));
        _button->HierarchyAdd(_icon);
    }
    HierarchyAdd(_button);
    if (childButton) _button->HierarchyAdd(childButton);
    if (!text.isEmpty()) {
        _label = new platform::ui::Label(text);
        _label->AddToClassList(StyleButtonLabel);
        // The label joins the outer element, not the button, so SetEnabled, which passes the state
        // to _button alone, does not address it.
        HierarchyAdd(_label);
    }
    AddToClassList(StyleColor + ColorName(color));
    AddToClassList(StyleSize + SizeName(size));
    // Has to follow the creation of _button, which SetEnabled uses without a check.
    SetEnabled(enabled);
}

// This button has no icon, so SetRotation and ChangeIcon only log a warning on it and RotateIcon
// does nothing.
RoundButton::RoundButton()
    : RoundButton([] { Libraries::Log::Info(LOG, "clicked"); }, {}, {}, Color::Red, Size::M, true, {}) {}

void RoundButton::SetEnabled(bool enabled) {
    _enabled = enabled;
    _button->SetEnabled(enabled);
}

void RoundButton::SetRotation(bool rotate) {
    if (!_icon) {
        Libraries::Log::Warning(LOG, "Icon is not set to make rotation");
        return;
    }
    if (rotate) {
        // Asking again while the icon turns changes nothing, because StartRotation returns when
        // _rotation is set.
        platform::Forget(StartRotation(false, -360.0f, 1.06f), "RoundButton rotation");
    } else {
        StopRotation();
    }
}

void RoundButton::ChangeIcon(const QString& iconPath) {
    if (!_icon) {
        Libraries::Log::Warning(LOG, "Icon is not set to change");
        return;
    }
    // Only the picture is replaced; a running turn goes on with the new one.
    _icon->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(iconPath));
}

void RoundButton::RotateIcon() {
    if (!_icon) return;
    platform::Forget(StartRotation(true, -360.0f, 0.0f), "RoundButton rotation");
}

void RoundButton::SetChildButton(platform::ui::Element* element) { _button->HierarchyAdd(element); }

platform::Task<void> RoundButton::StartRotation(bool once, float angle, float scaleMultiplier) {
    // One turn at a time, whichever kind it is. The icon is used unchecked below, so callers test
    // it first.
    if (_rotation) co_return;
    const auto durations = _icon->Resolved().TransitionDurationsMs();
    // Only the first transition duration counts. With 600 ms, StartIconTurns is given 500 and a
    // single turn is stopped after a delay of 450.
    const int period = durations.empty() ? 0 : durations.front();
    _rotation = ElementTools::StartIconTurns(_icon, angle, scaleMultiplier, period - 100);
    _icon->AddToClassList(StyleButtonIconRotation);
    // The task of a continuous turn ends here, while the turn itself runs on until StopRotation.
    if (!once) co_return;
    // The button may be deleted during the delay, so afterwards it is reached only through this
    // pointer, which is then null.
    QPointer<RoundButton> self(this);
    auto item = _rotation;
    co_await platform::Delay(period - 150);
    // A stop and a new start meanwhile belong to someone else.
    if (self && self->_rotation == item) self->StopRotation();
}

void RoundButton::StopRotation() {
    // A set _rotation also implies an icon, since StartRotation has already used it; that is why
    // _icon needs no check here.
    if (!_rotation) return;
    _icon->Style().SetScale({1, 1});
    _rotation->Pause();
    _rotation = nullptr;
    _icon->RemoveFromClassList(StyleButtonIconRotation);
}
