/*
 * Draws a battery from nested elements and shows the charge as the filler's width plus a level
 * class on the root. Charge changes pass through SetChargeRate, which skips equal values and
 * otherwise restyles everything.
 */
#include "ui/visuals/battery_icon.h"

#include <algorithm>

#include "platform/qt/markup.h"

using namespace platform::ui;

BatteryIcon::BatteryIcon(float chargeRate, const QString& styleRes) : CustomElement(styleRes) {
    AddToClassList("battery-icon");
    // Must come before the charge is set, which writes to the filler.
    SetupCorpus();
    SetChargeRate(chargeRate);
}

void BatteryIcon::SetupCorpus() {
    _body = new Element();
    _body->AddToClassList("battery-icon__body");
    _filler = new Element();
    _filler->AddToClassList("battery-icon__filler");
    _body->Add(_filler);
    auto* head = new Element();
    head->AddToClassList("battery-icon__head");
    Add(_body);
    Add(head);
}

void BatteryIcon::SetChargeRate(float chargeRate) {
    if (chargeRate == _chargeRate) return;
    _chargeRate = chargeRate;
    UpdateChargeRate();
}

void BatteryIcon::SetEnabled(bool enabled) {
    _enabled = enabled;
    if (!enabled) _filler->Style().SetWidth(Length::Percent(0));
}

void BatteryIcon::UpdateChargeRate() {
    // The limits belong to the higher level: 0.8 is high, 0.25 is medium. A charge of 0.5 is
    // medium with a filler of 41.5 %.
    const char* level = _chargeRate >= 0.8f    ? "battery-icon--high"
                        : _chargeRate >= 0.25f ? "battery-icon--medium"
                                               : "battery-icon--low";
    // Drops the previous level, but also every other class on the root, so the base class is added
    // again.
    ClearClassList();
    AddToClassList("battery-icon");
    AddToClassList(level);
    // An unknown charge (-1) shows an empty battery rather than a negative width.
    _filler->Style().SetWidth(Length::Percent(std::max(0.0f, _chargeRate) * FULL_FILLER_PERCENT));
}

void BatteryIcon::RegisterMarkup() { Markup::Register<BatteryIcon>("BatteryIcon"); }
