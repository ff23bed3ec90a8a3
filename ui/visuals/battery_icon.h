#pragma once
// A battery outline whose filler grows with the charge (a full battery fills 83 % of the body)
// and whose level class marks a high, medium or low charge; the look is the "BatteryIcon" sheet.
#include <QString>

#include "ui/kit/custom_element.h"

class BatteryIcon : public CustomElement {
public:
    static constexpr const char* StyleResource = "BatteryIcon";
    static constexpr float FULL_FILLER_PERCENT = 83.0f;

    BatteryIcon() : BatteryIcon(1.0f, StyleResource) {}
    BatteryIcon(float chargeRate, const QString& styleRes);

    float ChargeRate() const { return _chargeRate; }
    // 0 to 1; -1 while unknown. An unchanged value (exact) does nothing.
    void SetChargeRate(float chargeRate);
    bool Enabled() const { return _enabled; }
    // Off empties the filler; on shows nothing new until the charge changes.
    void SetEnabled(bool enabled);

    platform::ui::Element* Body() const { return _body; }
    platform::ui::Element* Filler() const { return _filler; }

    static void RegisterMarkup();

private:
    void SetupCorpus();
    void UpdateChargeRate();

    platform::ui::Element* _body = nullptr;
    platform::ui::Element* _filler = nullptr;
    float _chargeRate = 0;
    bool _enabled = false;
};
