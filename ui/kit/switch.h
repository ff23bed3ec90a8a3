#pragma once
// The on/off toggle: a tap anywhere flips it and calls back with the new state; Value set changes
// it without a call-back. A tap also raises ChangeEvent<bool>.
#include <QString>
#include <functional>

#include "platform/qt/element.h"
#include "platform/qt/value_element.h"

class Switch : public platform::ui::Element, public platform::ui::INotifyValueChanged<bool> {
public:
    enum class Size : int32_t { Small = 0, Medium = 1, Large = 2 };

    static constexpr const char* StyleResource = "Switch";
    static constexpr const char* StyleSwitch = "switch";
    static constexpr const char* StyleSwitchIndicator = "switch__indicator";
    static constexpr const char* StyleSwitchChecked = "switch--checked";

    Switch(bool value, std::function<void(bool)> onSwitchValue, const QString& icon = {}, Size size = Size::Large,
           const QString& style = StyleResource);
    Switch();

    bool Value() const override { return _value; }
    void SetValue(bool value);
    void SetValueWithoutNotify(const bool& value) override { SetValue(value); }
    platform::ui::Element* Indicator() const { return _indicator; }

private:
    void UpdateClass();

    platform::ui::Element* _indicator = nullptr;
    bool _value = false;
    std::function<void(bool)> _onSwitchValue;
};
