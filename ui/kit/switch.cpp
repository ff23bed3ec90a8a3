/*
 * A two-state switch that flips on a click and shows its state through a style class. A click
 * updates the value and the class first, then runs the call-back, then sends a change event.
 * Setting the value from code changes only the value and the class.
 */
#include "ui/kit/switch.h"

#include <stdexcept>

#include "core/log.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"

namespace {
QString SizeName(Switch::Size size) {
    switch (size) {
        case Switch::Size::Small: return "small";
        case Switch::Size::Medium: return "medium";
        case Switch::Size::Large: return "large";
    }
    return "large";
}
}  // namespace

Switch::Switch(bool value, std::function<void(bool)> onSwitchValue, const QString& icon, Size size, const QString& style)
    : _onSwitchValue(std::move(onSwitchValue)) {
    // Checked once here, so the click handler can call it without a test.
    if (!_onSwitchValue) throw std::invalid_argument("Switch needs a call-back");
    if (auto sheet = platform::ui::StyleSheet::Load(style)) AddStyleSheet(sheet);
    // Large is the base look and gets no size class.
    if (size != Size::Large) AddToClassList("switch--size-" + SizeName(size));
    AddToClassList(StyleSwitch);
    _indicator = new platform::ui::Element();
    _indicator->AddToClassList(StyleSwitchIndicator);
    // Lets clicks on the indicator reach the switch itself.
    _indicator->SetPickingMode(platform::ui::PickingMode::Ignore);
    if (!icon.isEmpty()) _indicator->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(icon));
    HierarchyAdd(_indicator);
    setCursor(Qt::PointingHandCursor);
    RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent&) {
        _value = !_value;
        UpdateClass();
        // The call-back may delete the switch, for example by closing its screen. The weak pointer
        // then turns null and no event is sent.
        QPointer<Switch> self(this);
        _onSwitchValue(_value);
        if (!self) return;
        platform::ui::ChangeEvent<bool> ev;
        ev.PreviousValue = !_value;
        ev.NewValue = _value;
        SendEvent(ev);
    });
    // The starting value is set without running the call-back.
    _value = value;
    UpdateClass();
}

Switch::Switch()
    : Switch(true, [](bool v) { Libraries::Log::Info("ui.kit.switch", std::string("Switch value to: ") + (v ? "True" : "False")); }) {}

void Switch::SetValue(bool value) {
    _value = value;
    UpdateClass();
}

void Switch::UpdateClass() { EnableInClassList(StyleSwitchChecked, _value); }
