#pragma once
// The owner of the two unit models, which live as long as the app: AOS (stationary) and AOM
// (movable). This is the model side of the unit facade; the unit operations build on it.
#include <cstdint>
#include <memory>

#include "core/model/reactive_model_behaviour.h"
#include "device/units/device.h"

class Devices : public Libraries::ReactiveModelBehaviour {
public:
    static constexpr int32_t OLD_UNITS_MAJOR_VERSION = 4;
    static constexpr int32_t VERSION_WITH_DISTANCE_CHECK = 6;
    // Battery word to battery value (243/32768).
    static constexpr float BATTERY_CHARGE_CONVERTION_FACTOR = 0.007415771484375f;

    static Devices* Instance() { return _instance.Get(); }

    // Creates the unit models once, AOS first; a second facade destroys itself.
    void Initialize() override;

    // Throw std::logic_error before Initialize.
    Models::Device& AOS() const;
    Models::Device& AOM() const;
    // AOM for Aom, AOS for every other type.
    Models::Device& GetDevice(AoDeviceType type) const;

    // Reset for a new connection, AOM before AOS: battery, address, firmware, major version,
    // connected flag and link quality. Readings, corrections, filter and caption stay.
    void ClearUnitsMainInfo();

private:
    static Libraries::ModelInstance<Devices> _instance;
    std::unique_ptr<Models::Device> _aos;
    std::unique_ptr<Models::Device> _aom;

public:
    // Binding paths: "AOM.Battery", "AOS.IsConnected".
    AO_NAMED_FIELDS((AOS, _aos), (AOM, _aom))
};
