#pragma once
// A unit's status card: a triangle in the unit's colour, the unit's short name, its link-quality
// bars and its battery, kept current by a reaction on the unit model. A card built as
// UNCONNECTED also switches between the ok and unconnected looks as the unit connects and
// disconnects; a card built with another status keeps its status class.
#include <QString>
#include <memory>

#include "device/units/device.h"
#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/visuals/battery_icon.h"
#include "ui/visuals/device_status.h"
#include "ui/visuals/quality_connection.h"
#include "ui/visuals/triangle.h"

class DeviceMonitor : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "DeviceMonitor";

    // A card of a stand-alone placeholder unit (type Aos).
    DeviceMonitor();
    // Throws std::out_of_range naming "status" for a value outside DeviceStatus.
    DeviceMonitor(DeviceStatus status, const QString& name, Models::Device& device, bool preloadStyles);
    ~DeviceMonitor() override;

    // Stops the reaction (also when the card goes away).
    void UnBindModel();

    ::Triangle* Icon() const { return _icon; }
    platform::ui::Label* NameLabel() const { return _name; }
    QualityConnection* Quality() const { return _quality; }
    BatteryIcon* Battery() const { return _battery; }

    static void RegisterMarkup();

private:
    void Build(const QString& name, bool preloadStyles);
    void BindModel();

    DeviceStatus _status;
    Models::Device* _device;
    // Owned only by the parameterless card.
    std::unique_ptr<Models::Device> _ownDevice;
    // Holds the reaction of a unit model without a lifetime of its own.
    platform::Lifetime _ownLifetime;
    platform::Unsubscribe _unBind;
    ::Triangle* _icon = nullptr;
    platform::ui::Label* _name = nullptr;
    QualityConnection* _quality = nullptr;
    BatteryIcon* _battery = nullptr;
};
