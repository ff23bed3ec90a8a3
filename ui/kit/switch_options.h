#pragma once
// A segmented list of text options of equal width with a sliding indicator under them. A tap
// sets the value and calls back, also for the active option.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/kit/custom_element.h"

class SwitchOptions : public CustomElement {
public:
    static constexpr const char* StyleResource = "SwitchOptions";
    static constexpr const char* StyleSwitchOptions = "switch-options";
    static constexpr const char* StyleList = "switch-options-list";
    static constexpr const char* StyleOption = "switch-options-list__option";
    static constexpr const char* StyleOptionActive = "switch-options-list__option--active";
    static constexpr const char* StyleTrack = "switch-options-track";
    static constexpr const char* StyleTrackIndicator = "switch-options-track__indicator";

    SwitchOptions(const std::vector<QString>& options, std::function<void(uint32_t)> onSwitchValue, uint32_t initialValue,
                  const QString& style = StyleResource);
    // For markup: "Auto", "1" to "5", a call-back that logs, index 0.
    SwitchOptions();

    uint32_t Value() const { return _value; }
    void SetValue(uint32_t v);

    platform::ui::Element* List() const { return _list; }
    platform::ui::Element* Indicator() const { return _indicator; }
    float WidthOption() const { return _widthOption; }

    static void RegisterMarkup();

private:
    platform::ui::Element* _list = nullptr;
    platform::ui::Element* _indicator = nullptr;
    float _widthOption = 100;
    uint32_t _value = 0;
};
