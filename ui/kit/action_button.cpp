/*
 * Builds a button from an outer element carrying the style classes, an inner clickable button with
 * an icon, and a caption that exists only while there is text. Setters compare with the stored
 * value and then refresh just the part concerned. Icon rotation is held in _rotation, which is
 * null while nothing turns, and coroutines start it and end a single turn. The progress bar is a
 * separate element that fits itself to the inner button when attached.
 */
#include "ui/kit/action_button.h"

#include <algorithm>

#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/qt/resources.h"
#include "ui/kit/element_tools.h"

using platform::ui::Element;
using platform::ui::Length;
using platform::ui::StyleProp;

namespace {
constexpr const char* LOG = "ui.kit.action_button";
}

QString ActionButton::ColorName(Color color) {
    switch (color) {
        case Color::Blue: return "Blue";
        case Color::Green: return "Green";
        case Color::Red: return "Red";
        case Color::Black: return "Black";
        case Color::Orange: return "Orange";
        case Color::Transparent: return "Transparent";
    }
    // Reached only by a value outside the enum, which is then styled as blue.
    return "Blue";
}

ActionButton::ActionButton(std::function<void()> clicked, QString text, Color color, bool enabled, QString className,
                           QString iconName, QString iconPath, platform::ui::TexturePtr iconSprite, bool iconRotated)
    : _text(std::move(text)),
      _iconName(std::move(iconName)),
      _iconPath(std::move(iconPath)),
      _iconSprite(std::move(iconSprite)),
      _color(color),
      _isRotatable(iconRotated) {
    // Build reads the text, icon and colour members, so they are set in the initializer list;
    // SetEnabled needs the inner button that Build creates.
    Build(std::move(clicked));
    if (!className.isEmpty()) AddToClassList(className);
    if (!enabled) SetEnabled(false);
}

ActionButton::ActionButton() { Build({}); }

void ActionButton::Build(std::function<void()> clicked) {
    AddToClassList(StyleButton);
    AddToClassList(StyleColorPrefix + ColorName(_color));
    _button = new platform::ui::Button(std::move(clicked));
    _button->AddToClassList(StyleInnerButton);
    HierarchyAdd(_button);
    _icon = new platform::ui::Image();
    // Both fields point to the same element: UpdateIcon sets the picture through this one, and the
    // rotation turns the other.
    _iconImage = _icon;
    _icon->AddToClassList(StyleIcon);
    if (_isRotatable) _icon->AddToClassList(StyleIconRotationEnabled);
    _button->HierarchyAdd(_icon);
    UpdateIcon();
    UpdateCaption();
}

void ActionButton::SetEnabled(bool enabled) {
    _enabled = enabled;
    // The outer element gets the style class, while the inner button is what actually stops taking
    // clicks.
    EnableInClassList(Disabled, !enabled);
    _button->SetEnabled(enabled);
}

void ActionButton::SetText(const QString& text) {
    if (text == _text) return;
    _text = text;
    UpdateCaption();
}

void ActionButton::SetTextIcon(const QString& textIcon) {
    if (textIcon == _textIcon) return;
    _textIcon = textIcon;
    _button->SetText(_textIcon);
}

void ActionButton::SetIconName(const QString& iconName) {
    if (iconName == _iconName) return;
    _iconName = iconName;
    // UpdateIcon prefers the sprite, so a new name would have no effect while one is still held.
    _iconSprite = nullptr;
    UpdateIcon();
}

void ActionButton::ChangeColor(Color color) {
    if (color == _color) return;
    // The old class name is made from the old _color, so the field may change only after this.
    RemoveFromClassList(StyleColorPrefix + ColorName(_color));
    AddToClassList(StyleColorPrefix + ColorName(color));
    _color = color;
}

void ActionButton::UpdateIcon() {
    if (!_iconImage) return;
    platform::ui::TexturePtr picture = _iconSprite;
    // Path and name are joined as they are, so the path has to bring its own closing slash. With
    // neither sprite nor name, a null texture is set and clears the earlier picture.
    if (!picture && !_iconName.isEmpty()) picture = platform::ui::Resources::LoadTexture(_iconPath + _iconName);
    _iconImage->SetTexture(picture);
}

void ActionButton::UpdateCaption() {
    if (!_text.isEmpty()) {
        if (_label) {
            _label->SetText(_text);
        } else {
            _label = new platform::ui::Label(_text);
            _label->AddToClassList(StyleLabel);
            HierarchyAdd(_label);
        }
        return;
    }
    if (_label) {
        // The label leaves the tree before it is deleted, and the null pointer lets a later text
        // create a new one.
        _label->RemoveFromHierarchy();
        delete _label;
        _label = nullptr;
    }
}

void ActionButton::ToggleRotation(bool shouldRotate) {
    if (!_icon) {
        Libraries::Log::Warning(LOG, "Icon is not set to make rotation");
        return;
    }
    // Only starting needs a rotatable icon; a request to stop goes through in either case.
    if (!_isRotatable && shouldRotate) {
        Libraries::Log::Warning(LOG, "Icon rotation is disabled for this ActionButton");
        return;
    }
    if (shouldRotate) {
        // Runs until ToggleRotation(false), as the first argument asks for no automatic stop.
        platform::Forget(StartRotation(false, -360.0f, 1.06f), "ActionButton rotation");
    } else {
        StopRotation();
    }
}

void ActionButton::RotateIcon() {
    if (!_icon) {
        Libraries::Log::Warning(LOG, "Icon is not set to make rotation");
        return;
    }
    if (!_isRotatable) {
        Libraries::Log::Warning(LOG, "Icon rotation is disabled for this ActionButton");
        return;
    }
    // A single turn, which StartRotation ends by itself after its delay.
    platform::Forget(StartRotation(true, -360.0f, 0.0f), "ActionButton rotation");
}

platform::Task<void> ActionButton::StartRotation(bool once, float angle, float scaleMultiplier) {
    // A rotation in progress is kept, and a second request does not restart it.
    if (_rotation) co_return;
    const auto durations = _icon->Resolved().TransitionDurationsMs();
    // The timing follows the icon's first transition duration from the style: 600 ms passes 500 to
    // StartIconTurns and stops a single turn after 450 ms.
    const int d = durations.empty() ? 0 : durations.front();
    _rotation = ElementTools::StartIconTurns(_icon, angle, scaleMultiplier, d - 100);
    if (!once) co_return;
    // The button can be deleted during the delay, so it is reached only through the guarded
    // pointer afterwards.
    QPointer<ActionButton> self(this);
    co_await platform::Delay(d - 150);
    if (self) self->StopRotation();
}

void ActionButton::StopRotation() {
    if (!_rotation) return;
    // The scale is put back to 1 so the icon does not keep a size from the middle of the turn.
    _icon->Style().SetScale({1, 1});
    _rotation->Pause();
    // Null marks the icon as still, which lets StartRotation run again.
    _rotation = nullptr;
}

void ActionButton::SetProgressBar(ProgressBar* progressBar) { progressBar->Attach(_button); }

// ---- progress bar ----

ActionButton::ProgressBar::ProgressBar() : _progressFill(new Element()) {
    // The bar lies over the button's area, and ignoring picks lets clicks reach the button.
    SetPickingMode(platform::ui::PickingMode::Ignore);
    Style().SetWidth(Length::Percent(100));
    Style().SetHeight(Length::Percent(100));
    Style().SetPosition(platform::ui::Position::Absolute);
    Style().SetLeft(Length::Px(0));
    Style().SetTop(Length::Px(0));
    // Cuts off the part of the fill that is pushed out to the left.
    Style().SetOverflow(platform::ui::Overflow::Hidden);

    _progressFill->SetPickingMode(platform::ui::PickingMode::Ignore);
    _progressFill->Style().SetWidth(Length::Percent(100));
    _progressFill->Style().SetHeight(Length::Percent(100));
    _progressFill->Style().SetBackgroundColor(QColor(0, 151, 114));
    // With this transition a new progress value glides into place over 200 ms instead of jumping.
    _progressFill->Style().SetTransitions({{"translate", 200, 0, QEasingCurve::InOutCubic}});
    _progressFill->Style().SetTranslate({Length::Percent(-100), Length::Percent(0)});
    HierarchyAdd(_progressFill);
}

void ActionButton::ProgressBar::SetProgress(float progress) {
    _progress = std::clamp(progress, 0.0f, 1.0f);
    // The fill keeps its full width and is shifted: 0.25 gives -75%, so a quarter shows, and 1
    // gives 0%.
    _progressFill->Style().SetTranslate({Length::Percent(_progress * 100.0f - 100.0f), Length::Percent(0)});
}

void ActionButton::ProgressBar::Attach(Element* button) {
    // As the first child, the bar is drawn beneath the icon.
    button->HierarchyInsert(0, this);
    // Size, borders and radii are read once here, so the button needs its final layout before the
    // bar is attached.
    const auto resolved = button->Resolved();
    Style().SetWidth(Length::Px(resolved.LayoutWidth()));
    Style().SetHeight(Length::Px(resolved.LayoutHeight()));
    // Absolute children are placed from the inner edge of the border; with a 2 px border, -2
    // brings the bar out to the outer edge.
    Style().SetTop(Length::Px(-resolved.BorderWidth(StyleProp::BorderTopWidth)));
    Style().SetLeft(Length::Px(-resolved.BorderWidth(StyleProp::BorderLeftWidth)));
    // The bar clips its fill, so matching radii keep the fill inside the button's rounded corners.
    Style().SetBorderRadius(resolved.BorderRadius(StyleProp::BorderTopLeftRadius), resolved.BorderRadius(StyleProp::BorderTopRightRadius),
                            resolved.BorderRadius(StyleProp::BorderBottomRightRadius),
                            resolved.BorderRadius(StyleProp::BorderBottomLeftRadius));
}

// ---- markup ----

void ActionButton::RegisterMarkup() {
    // An absent attribute leaves the button's current value. The others go through the public
    // setters, so the classes, icon and caption follow.
    platform::ui::Markup::Register<ActionButton>("ActionButton", [](ActionButton& b, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.Bool("enabled")) b.SetEnabled(*v);
        if (auto v = a.String("text")) b.SetText(*v);
        if (auto v = a.String("text-icon")) b.SetTextIcon(*v);
        if (auto v = a.String("icon-name")) b.SetIconName(*v);
        if (auto v = a.Enum<Color>("color", {{"Blue", Color::Blue},
                                             {"Green", Color::Green},
                                             {"Red", Color::Red},
                                             {"Black", Color::Black},
                                             {"Orange", Color::Orange},
                                             {"Transparent", Color::Transparent}});
            v && *v != b.ButtonColor()) {
            b.ChangeColor(*v);
        }
    });
}
