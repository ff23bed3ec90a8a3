/*
 * Creates the two unit models and hands out references to them, so Initialize has to run before an
 * accessor or a reset is used. The models are reset in place and not replaced, which keeps those
 * references valid across connections.
 */
#include "device/units/devices.h"

#include <stdexcept>

Libraries::ModelInstance<Devices> Devices::_instance;

void Devices::Initialize() {
    if (!GuardSingleton(_instance)) return;
    // A repeated call on the same facade must not build new models over those already handed out.
    if (_instance.Get() == this) return;
    _instance.Set(this);
    _aos = std::make_unique<Models::Device>(&Lifetime(), AoDeviceType::Aos);
    _aom = std::make_unique<Models::Device>(&Lifetime(), AoDeviceType::Aom);
}

Models::Device& Devices::AOS() const {
    if (!_aos) throw std::logic_error("Devices: unit models are created by Initialize");
    return *_aos;
}

Models::Device& Devices::AOM() const {
    if (!_aom) throw std::logic_error("Devices: unit models are created by Initialize");
    return *_aom;
}

Models::Device& Devices::GetDevice(AoDeviceType type) const { return type == AoDeviceType::Aom ? AOM() : AOS(); }

void Devices::ClearUnitsMainInfo() {
    for (Models::Device* unit : {&AOM(), &AOS()}) {
        unit->SetBattery(-1.0f);
        unit->SetAddress(std::string());
        unit->SetFirmware(std::string());
        unit->SetFirmwareMajor(6);
        unit->SetIsConnected(false);
        unit->SetConnectionQuality(DeviceLink::BluetoothConnectionQulaity::None);
    }
}
